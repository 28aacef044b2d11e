// The burial tables of one real chain against neighbour counts taken here:
// with one run every column holds that run's counts, weighted as the
// column's distance from the run's radius says; the network file loads with
// the term's own reader and its reference probabilities are the run's
// count-bin shares.
#include "FamilyTestCorpus.h"

#include "common/ResidueCodes.h"
#include "potentials/ESPEnergy.h"
#include "potentials/NewESPEnergy.h"
#include "scoring/ScoringFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace {

TEST(EspFamily, TablesOfOneChainAgainstCountsTakenHere) {
    FamilyTestCorpus corpus({"2drp1.pdb"});
    std::string weights;
    const std::string log = corpus.derive(deriveEspTables, &weights);
    EXPECT_NE(log.find("esp: 1 chain runs"), std::string::npos) << log;
    EXPECT_EQ(weights.substr(0, 20), "ENERGY_WEIGHT_ESP = ");

    const std::vector<RESIDUE>& res = corpus.chains()[0].residues;
    const int n = static_cast<int>(res.size());
    std::vector<Vector3> trace;
    for (const RESIDUE& r : res) trace.push_back(ScoringFunction::getPosition(*r.findAtom("CA")));
    const double rg = ScoringFunction::CalculateRadius(trace);
    std::vector<int> k(n, 0);
    for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l)
            if (std::abs(j - l) >= 2 && bbqtest::distance(*res[j].findAtom("CA"), *res[l].findAtom("CA")) <= 8.5) ++k[j];
    // Table term: residues 0..n-2; counts by alphabetical code and count.
    std::vector<std::vector<double>> byResidue(20, std::vector<double>(65, 0.0));
    std::vector<double> all(65, 0.0);
    double N = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
        byResidue[kAlphabeticalOrder.code(res[j].name)][k[j]] += 1;
        all[k[j]] += 1;
        N += 1;
    }

    ESPEnergy esp;
    std::ostringstream loading;
    esp.Init(corpus.config("esp_dravin.par"), loading);
    EXPECT_EQ(loading.str().find("warning"), std::string::npos);
    const double centres[27] = {8.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5, 17.5, 18.5, 19.5, 20.5, 21.5, 22.5,
                                23.5, 24.5, 25.5, 26.5, 27.5, 28.5, 29.5, 30.5, 31.5, 32.5, 33.5, 35.5, 38.5};
    for (int col = 0; col < 27; ++col) {
        const double d = std::fabs(rg - centres[col]), h = std::max(1.5, d);
        const double w = std::exp(-0.5 * (d / h) * (d / h));
        for (int a = 0; a < 20; ++a) {
            double Na = 0.0;
            for (double c : byResidue[a]) Na += c;
            for (int count = 1; count <= 25; ++count) {
                const double f = all[count] / N;
                double e = 0.0;
                if (f > 0.0) e = std::max(-3.0, std::min(3.0, -std::log((w * byResidue[a][count] + 20 * f) / (w * Na + 20) / f)));
                ASSERT_NEAR(esp.table().at(a, count, col), e, 5e-4 + 1e-12) << a << " " << count << " " << col;
            }
        }
    }

    // The network file: complete for its layout, labelled synthetic, with
    // the count-bin shares of residues 2..n-3 as references in every column.
    std::ifstream in(corpus.config("new_esp.cfg"));
    std::string header[5];
    for (std::string& line : header) std::getline(in, line);
    EXPECT_EQ(header[4], "synthetic_untrained_weights: 1");
    NewESPEnergy net;
    std::ostringstream netLog;
    const std::vector<std::string> profile(12, "   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5   5");
    net.Init(corpus.config("new_esp.cfg"), profile, netLog);
    EXPECT_EQ(net.NUM_PARAMS, 4050);
    std::vector<double> bins(20, 0.0);
    for (int j = 2; j <= n - 3; ++j) bins[NewESPEnergy::getbin(k[j])] += 1.0 / (n - 4);
    for (int b = 1; b < 20; ++b)
        for (int col : {0, 13, 26}) EXPECT_NEAR(net.p_ref[b * 27 + col], bins[b], 5e-7 + 1e-12) << b << " " << col;
}

}  // namespace
