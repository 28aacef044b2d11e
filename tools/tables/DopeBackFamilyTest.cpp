// The basin-class DOPE tables of two real chains against counts taken here
// by class, read back through the term's own reader (so every record lands
// in the cell and orientation the term looks up).
#include "FamilyTestCorpus.h"
#include "PairPotential.h"
#include "RunWeight.h"

#include "common/ResidueCodes.h"
#include "potentials/dope/DopeBack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// The pair loop below repeats the generator's counting in its own code, but the energies come from
// the same classResolvedEnergies. A mismatch therefore points to counting, writing or reading
// back; the energy arithmetic is checked by hand in the next test.
TEST(DopeBackFamily, TablesOfTwoChainsAgainstClassCountsTakenHere) {
    FamilyTestCorpus corpus({"d1cih_backbone.pdb", "2drp1.pdb"});
    std::string weights;
    const std::string log = corpus.derive(deriveDopeBackTables, &weights);
    EXPECT_NE(log.find("dopeback: 2 chain runs"), std::string::npos) << log;
    // The label with its trailing space is 26 characters, so the atof below starts at the number
    // itself.
    EXPECT_EQ(weights.substr(0, 26), "ENERGY_WEIGHT_DOPE_BACK = ");
    EXPECT_GT(std::atof(weights.c_str() + 26), 0.0);

    // Kinds: residue code (DOPE order) x {CA, CB}.
    const char* atoms[] = {"CA", "CB"};
    std::vector<std::vector<std::vector<double>>> counts(10, std::vector<std::vector<double>>(1600, std::vector<double>(30)));
    const bool sameBasins[10] = {true, false, true, false, false, true, false, false, false, true};
    for (const CorpusChain& c : corpus.chains()) {
        const std::vector<RESIDUE>& res = c.residues;
        for (std::size_t i = 0; i < res.size(); ++i)
            for (std::size_t j = i + 1; j < res.size(); ++j) {
                const ATOM* cj = res[j].findAtom("C");
                bool swapped;
                const int cls = DopeBack::InteractionClass(res[i].ramaBasin, res[j].ramaBasin, swapped);
                // swapped is used only once the class is known to be 0 or more.
                if (!cj || !cj->present() || cls < 0) continue;
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        const ATOM* x = res[i].findAtom(atoms[a]);
                        const ATOM* y = res[j].findAtom(atoms[b]);
                        if (!x || !y || !x->present() || !y->present()) continue;
                        const double d = bbqtest::distance(*x, *y);
                        // Dropping 15.0 and above keeps the bin inside 0 to 29: 14.99 / 0.5 =
                        // 29.98 gives 29.
                        if (d >= 15.0) continue;
                        const int ki = kDopeOrder.code(res[i].name) * 2 + a, kj = kDopeOrder.code(res[j].name) * 2 + b;
                        const int bin = static_cast<int>(d / 0.5);
                        // The class's first residue selects the row. For a helix residue i and a
                        // sheet residue j, class 3 (1-4), the pair is swapped and kj comes first.
                        counts[cls][swapped ? kj * 40 + ki : ki * 40 + kj][bin] += 1;
                        // With equal basins neither residue is first by class, so both orders are
                        // counted; when ki equals kj the one cell gains 2.
                        if (sameBasins[cls]) counts[cls][kj * 40 + ki][bin] += 1;
                    }
            }
    }
    const auto expected = classResolvedEnergies(counts, PairPotentialRecipe());

    std::ostringstream loading;
    DopeBack back;
    asARunBuildsTerms(corpus.config(""), [&] { back.Init("./config/dope-CB-back.cfg", loading); });
    EXPECT_EQ(loading.str().find("warning"), std::string::npos) << loading.str();
    EXPECT_EQ(loading.str().find("Incorrectly"), std::string::npos) << loading.str();
    // Of the 40 kinds only glycine's CB has no records, which leaves 39 on each side: 15210
    // ordered cells.
    EXPECT_EQ(back.table().cellCount(), 10 * 39 * 39);

    // Basins that make each class with the class's first residue first.
    const int basins[10][2] = {{1, 1}, {1, 2}, {2, 2}, {1, 4}, {2, 4}, {4, 4}, {1, 3}, {2, 5}, {4, 6}, {3, 3}};
    const int atomCode[2] = {1, 6};
    // The basins here follow the cell's order, so class 8 asks with the helix residue first
    // although its file records put it second. Classes 7 and 8 use 5 and 6 to show that these
    // basins also count as "other". The lookup takes basins from 0, hence the - 1.
    for (int cls = 0; cls < 10; ++cls)
        for (int k1 = 0; k1 < 40; ++k1)
            for (int k2 = 0; k2 < 40; ++k2) {
                if ((k1 == 2 * 7 + 1) || (k2 == 2 * 7 + 1)) continue;  // glycine has no Cβ
                // The file holds three decimals, so a value read back may be off by half of the
                // last one, 5e-4.
                for (int bin = 0; bin < 30; ++bin)
                    ASSERT_NEAR(back.PairEnergyFromTable(k1 / 2, basins[cls][0] - 1, atomCode[k1 % 2], k2 / 2,
                                                         basins[cls][1] - 1, atomCode[k2 % 2], bin),
                                expected[cls][k1 * 40 + k2][bin], 5e-4 + 1e-12)
                        << "class " << cls << " kinds " << k1 << " " << k2 << " bin " << bin;
            }
}

TEST(PairPotential, ClassResolvedEnergiesWorkedByHand) {
    // Two classes of one kind over three bins; the kind pooled: {0, 20, 80}.
    const std::vector<std::vector<std::vector<double>>> counts = {{{0, 10, 10}}, {{0, 10, 70}}};
    PairPotentialRecipe recipe;
    const auto e = classResolvedEnergies(counts, recipe);
    const double f[3] = {0.0, 0.2, 0.8};
    // With a single kind the pooled prior equals the reference: q1 = 30 / 150 = 0.2 and q2 = 120 /
    // 150 = 0.8.
    const double q1 = (20 + 50 * 0.2) / 150.0, q2 = (80 + 50 * 0.8) / 150.0;
    EXPECT_EQ(e[0][0][0], 3.0);  // never seen: excluded volume
    // (10 + 10) / 70 = 0.286 against 0.2 gives about -0.36.
    EXPECT_NEAR(e[0][0][1], -std::log((10 + 50 * q1) / 70.0 / f[1]), 1e-12);
    EXPECT_NEAR(e[0][0][2], -std::log((10 + 50 * q2) / 70.0 / f[2]), 1e-12);
    EXPECT_NEAR(e[1][0][2], -std::log((70 + 50 * q2) / 130.0 / f[2]), 1e-12);
    // A class never seen takes the pooled kind's energy.
    const auto unseen = classResolvedEnergies({{{0, 10, 70}}, {{0, 0, 0}}}, recipe);
    // With no counts of its own the class is left with its prior alone, 50 q / 50 = q, which gives
    // the pooled energy.
    const auto pooled = relativeEnergies({{0, 10, 70}}, recipe);
    for (int b = 0; b < 3; ++b) EXPECT_NEAR(unseen[1][0][b], pooled[0][b], 1e-12);
}

}  // namespace
