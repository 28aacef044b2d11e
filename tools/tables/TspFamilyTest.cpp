// The torsion grid table of two real chains against the torsion counts
// taken here, smoothed and shrunk as the tool's recipe says, read back
// through the term's own reader.
#include "FamilyTestCorpus.h"
#include "RunWeight.h"

#include "common/ResidueCodes.h"
#include "potentials/TSP1Energy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

TEST(TspFamily, GridsOfTwoChainsAgainstTorsionCountsTakenHere) {
    FamilyTestCorpus corpus({"d1cih_backbone.pdb", "2drp1.pdb"});
    std::string weights;
    // The log comes back as the result, while the weight line the tool prints is collected in
    // weights.
    const std::string log = corpus.derive(deriveTspTables, &weights);
    EXPECT_NE(log.find("tsp: 2 chain runs"), std::string::npos) << log;
    EXPECT_EQ(weights.substr(0, 20), "ENERGY_WEIGHT_TSP = ");

    // Interior residues: those the assembler gave torsions (basin not 0).
    std::vector<std::vector<double>> n(20, std::vector<double>(1296, 0.0));
    for (const CorpusChain& c : corpus.chains())
        for (std::size_t i = 1; i + 1 < c.residues.size(); ++i) {
            const RESIDUE& r = c.residues[i];
            // The loop leaves out the chain ends, so each residue it visits must have torsions;
            // otherwise these counts would cover other residues than the tool's.
            ASSERT_NE(r.ramaBasin, 0) << c.name << " " << i;
            // phi = -63 falls into bin 11 and psi = -42 into bin 13, so the cell is 11 * 36 + 13 =
            // 409.
            auto cell = [](double x) { return x >= 180.0 ? 35 : static_cast<int>(std::floor((x + 180.0) / 10.0)); };
            n[kDopeOrder.code(r.name)][cell(r.phi) * 36 + cell(r.psi)] += 1;
        }
    // The nine weights add up to 1 and the indices wrap around, so smoothing keeps the total and N
    // may be taken from the raw counts.
    auto smooth = [](const std::vector<double>& v) {
        std::vector<double> s(1296, 0.0);
        for (int i = 0; i < 36; ++i)
            for (int j = 0; j < 36; ++j)
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj)
                        s[((i + di + 36) % 36) * 36 + (j + dj + 36) % 36] += (di ? 0.25 : 0.5) * (dj ? 0.25 : 0.5) * v[i * 36 + j];
        return s;
    };
    std::vector<double> all(1296, 0.0);
    for (const auto& v : n)
        for (int x = 0; x < 1296; ++x) all[x] += v[x];
    double N = 0.0;
    for (double v : all) N += v;
    const std::vector<double> pooled = smooth(all);

    TSP1Energy tsp;
    std::ostringstream loading;
    // The settings name their files relative to ./config, so the reader has to run where that path
    // leads to the derived tables.
    asARunBuildsTerms(corpus.config(""), [&] { tsp.Init("./config/tsp1-3A.cfg", loading); });
    EXPECT_EQ(loading.str(), "");
    EXPECT_EQ(tsp.tsp1_mode, 1);
    for (int a = 0; a < 20; ++a) {
        const std::vector<double> s = smooth(n[a]);
        double Na = 0.0;
        for (double v : n[a]) Na += v;
        const double* grid = tsp.grids().grid(a, 0, 0);
        ASSERT_NE(grid, nullptr);
        for (int x = 0; x < 1296; ++x) {
            // A type absent from both chains has s = 0 and Na = 0, which leaves p = q, the pooled
            // map.
            const double q = (pooled[x] + 10.0 / 1296) / (N + 10.0);
            const double p = (s[x] + 100.0 * q) / (Na + 100.0);
            // Half a unit of the third decimal written to the file.
            ASSERT_NEAR(grid[x], std::max(-4.0, std::min(4.0, -std::log(p * 1296))), 5e-4 + 1e-12) << a << " " << x;
        }
    }
}

}  // namespace
