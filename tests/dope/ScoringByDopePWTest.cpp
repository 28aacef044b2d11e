// The pairwise DOPE term: its energy is the engine's, it reports the
// engine's hydrogen-bond count, and a radius above its estimate scores a
// compactness penalty instead.
#include "potentials/dope/ScoringByDopePW.h"

#include "BackboneFixtures.h"
#include "PairwiseTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace backbonefixtures;
using namespace pairwisetest;

// A term initialised with the engine tables of the hairpin's letters.
struct Term {
    dopetest::ScratchDir dir;
    ScoringByDopePW term;

    Term() {
        const std::vector<std::string> tables = denseTables("AVTSGDKE");
        std::string settings;
        for (int t = 0; t < 8; ++t)
            settings += std::string(kStems[t]) +
                        " parameter file = " + dir.write("t" + std::to_string(t) + ".tab", tables[t]) + "\n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(dir.write("pw.cfg", settings)), 1);
        testing::internal::GetCapturedStderr();
    }
    double value(std::vector<RESIDUE>& prot, std::string ss = "", int start = 0) {
        std::string seq = sequenceOf(prot);
        return term.evaluate(seq, ss, prot, start);
    }
};

// Two residues whose Cα lie 1400 and 200 Å (times scale) from the mass
// centre at the origin: rg = 1000 * scale. The Cβ balance the mass centre.
std::vector<RESIDUE> farApart(double scale) {
    return {dopetest::residue("ALA", 0, {{"CA", 1400 * scale, 0, 0}, {"CB", 1400 * scale, 5, 0}}),
            dopetest::residue("SER", 1, {{"CA", -200 * scale, 0, 0}, {"CB", -2600 * scale, -5, 0}})};
}

TEST(ScoringByDopePW, EnergyOfTheEngine) {
    Term t;
    EXPECT_EQ(t.term.mName, "dopePW");
    EXPECT_EQ(t.term.estimated_rg, 1000.0);
    std::vector<RESIDUE> hairpin = twoStrands(true);
    const double e = t.value(hairpin);
    EXPECT_NE(e, 0.0);
    EXPECT_EQ(t.term.mHBEnergy, 6.0);
    // The secondary structure and the start position play no part.
    EXPECT_EQ(t.value(hairpin, "HHHHHHHHHHHH", 7), e);

    dopepw_ac engine;
    std::ostringstream quiet, out;
    engine.init_dopepw(t.dir.path() + "/pw.cfg", quiet, out);
    engine.set_system_for_dopepw(&hairpin, sequenceOf(hairpin));
    engine.pre_dopepw_calc();
    double direct = 0.0;
    engine.calc_dopepw_energy(direct);
    EXPECT_EQ(direct, e);
}

TEST(ScoringByDopePW, RadiusCheck) {
    Term t;
    std::vector<RESIDUE> hairpin = twoStrands(true);
    t.value(hairpin);
    ASSERT_EQ(t.term.mHBEnergy, 6.0);

    // rg = 1000 passes the check: the engine runs (no pairs, no bonds).
    std::vector<RESIDUE> at = farApart(1.0);
    EXPECT_EQ(t.value(at), 0.0);
    EXPECT_EQ(t.term.rg, 1000.0);
    EXPECT_EQ(t.term.mHBEnergy, 0.0);

    t.value(hairpin);
    // Beyond it: the penalty, and the hydrogen-bond count of the last engine run stays.
    std::vector<RESIDUE> beyond = farApart(1.0005);
    const double penalty = t.value(beyond);
    EXPECT_NEAR(t.term.rg, 1000.5, 1e-3);
    EXPECT_GT(t.term.ru, 0.0);
    EXPECT_GT(t.term.br, 0.0);
    EXPECT_EQ(penalty, t.term.rg * (100.0 * t.term.br * t.term.ru));
    EXPECT_EQ(t.term.mHBEnergy, 6.0);
}

}  // namespace
