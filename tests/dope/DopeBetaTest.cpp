// DopeBeta's settings and table, and the β-carbon term: chain-distance
// limits, the Cβ-Cβ focus, the radius check and the burial penalty.
#include "potentials/dope/ScoringByDopeBeta.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

using dopetest::flat;
using dopetest::residue;

struct BetaTerm {
    dopetest::ScratchDir dir;
    ScoringByDopeBeta term;
    std::string log;

    BetaTerm(const std::string& settings, const std::string& table) {
        dir.write("t.par", table);
        const std::string cfg = dir.write("t.cfg", "Parameter file = " + dir.path() + "/t.par\n" + settings);
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(cfg), 1);
        log = testing::internal::GetCapturedStderr();
    }
};

TEST(DopeBeta, SettingsAndTable) {
    BetaTerm s("Number of bins = 60\nMinimize CB_CB only = Yes\nDistance cutoff = 10.0\nPENALTY COEFFICIENT = 2.5\n",
            dopetest::record("ALA", "CA", "ALA", "CA", [](int b) { return b + 1.0; }));
    const DopeBeta& p = s.term.dopeB;
    EXPECT_EQ(p.num_bin, 60);
    EXPECT_EQ(p.table().nBins(), 30);
    EXPECT_FALSE(p.CB_CB_focus);
    EXPECT_FALSE(s.term.CB_CB_focus);
    EXPECT_EQ(s.term.Penalty_coeff, 2.5);
    EXPECT_EQ(s.term.max_chain_dist, 10000);
    EXPECT_EQ(s.term.Burial_max_atcount, 20);
    EXPECT_TRUE(p.add_side_chains);
    // The settings are echoed as read, then the table reports itself.
    EXPECT_EQ(s.log.substr(0, s.log.find("Successfully")),
              "Parameter file=" + s.dir.path() + "/t.par\nNumber of bins=60\nMinimize CB_CB only=Yes\n"
              "Distance cutoff=10.0\nPENALTY COEFFICIENT=2.5\n");
    EXPECT_NE(s.log.find("Successfully read file: " + s.dir.path() + "/t.par with n_bins=30"), std::string::npos);
    // Its own cut-off: 0 from 10 Å although the table has bins to 14.75 Å.
    EXPECT_NEAR(p.calcAtomDOPE("ALA", "CA", "ALA", "CA", 9.75), 20.0, 1e-12);
    EXPECT_EQ(p.calcAtomDOPE("ALA", "CA", "ALA", "CA", 10.0), 0.0);

    // No parameter file: an empty table, every lookup 0; a missing settings
    // file leaves the defaults and echoes nothing, and the table's warning
    // says where its empty name came from.
    {
        DopeBeta none;
        testing::internal::CaptureStderr();
        none.Init(s.dir.path() + "/missing.cfg");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "\"\": warning: cannot open the DOPE table file (the default, since " + s.dir.path() +
                            "/missing.cfg was not read); its pair energies are 0\n");
        EXPECT_EQ(none.calcAtomDOPE("ALA", "CA", "ALA", "CA", 3.0), 0.0);
        EXPECT_EQ(none.dist_cutoff, 15.0);
        EXPECT_EQ(none.min_CB_CB_dist, 1);
    }
    DopeBeta unnamed;
    testing::internal::CaptureStderr();
    unnamed.Init(s.dir.write("bins.cfg", "Number of bins = 30\n"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "\"\": warning: cannot open the DOPE table file (the default, since " + s.dir.path() +
                  "/bins.cfg sets no Parameter file); its pair energies are 0\n"),
              std::string::npos);
    // A cut-off that reaches no bin scores as no table: one line says so.
    for (const char* cutoff : {"-15.0", "0"}) {
        DopeBeta blind;
        std::ostringstream log;
        const std::string cfg = s.dir.write("cut.cfg", std::string("Distance cutoff = ") + cutoff + "\n");
        blind.ReadConfigFile(cfg, log);
        EXPECT_NE(log.str().find(cfg + ": warning: \"Distance cutoff\" " + std::to_string(std::atoi(cutoff)) +
                                 " is not positive; every pair energy is 0\n"),
                  std::string::npos)
            << log.str();
    }
}

// Residue i of a straight chain along x, 3.8 Å apart: CA, CB and O, plus a
// side-chain atom CG that the term never reads.
std::vector<RESIDUE> line(int n, const char* name = "ALA") {
    std::vector<RESIDUE> prot;
    for (int i = 0; i < n; ++i)
        prot.push_back(residue(name, i,
                               {{"CA", 3.8 * i, 0, 0}, {"CB", 3.8 * i, 1.5, 0}, {"O", 3.8 * i, -1.2, 0.5},
                                {"CG", 3.8 * i, 2.5, 0.5}}));
    return prot;
}

TEST(DopeBeta, ChainDistanceLimitsAndSideChainAtoms) {
    // Every CA-CA pair 1 per bin, CG-CG 100: only CA pairs i, i+3 count.
    BetaTerm s("Minimum chain distance = 3\nMaximum chain distance = 3\n",
            flat("ALA", "CA", "ALA", "CA", 1.0) + flat("ALA", "CG", "ALA", "CG", 100.0));
    std::vector<RESIDUE> prot = line(6);
    std::string seq = "AAAAAA", ss = "CCCCCC";
    // Pairs (0,3), (1,4), (2,5) at 11.4 Å; the CA-CA energy is 1 there.
    EXPECT_DOUBLE_EQ(s.term.evaluate(seq, ss, prot, 2), 3.0);
    EXPECT_EQ(s.term.mName, "dopebeta");
}

TEST(DopeBeta, CbCbFocus) {
    // With the focus on and Minimum CB_CB distance 4: attractive energies of
    // pairs closer than 4 along the chain are dropped, repulsive ones kept; from
    // 4 on an attractive CB-CB energy is scaled, other pairs are not.
    const std::string table = flat("ALA", "N", "ALA", "O", -1.0) + flat("ALA", "O", "ALA", "N", -1.0) +
                              flat("ALA", "CB", "ALA", "CB", -1.0) + flat("ALA", "CA", "ALA", "CB", -0.5) +
                              flat("SER", "N", "SER", "O", 0.7) + flat("SER", "O", "SER", "N", 0.7);
    BetaTerm s("Minimize CB_CB only = yes\nMinimum CB_CB distance = 4\nCB_CB coefficient = 2.0\n", table);
    auto pair = [](const char* name, std::vector<dopetest::AtomSpec> a, std::vector<dopetest::AtomSpec> b) {
        return std::make_pair(residue(name, 0, a), residue(name, 1, b));
    };
    struct Case {
        const char* what;
        std::pair<RESIDUE, RESIDUE> residues;
        int s;
        double expected;
    };
    const Case cases[] = {
        {"attractive N-O at i, i+2", pair("ALA", {{"N", 0, 0, 0}}, {{"O", 3, 0, 0}}), 2, 0.0},
        {"repulsive N-O at i, i+2", pair("SER", {{"N", 0, 0, 0}}, {{"O", 3, 0, 0}}), 2, 0.7},
        {"attractive CB-CB at i, i+4", pair("ALA", {{"CB", 0, 0, 0}}, {{"CB", 5, 0, 0}}), 4, -2.0},
        {"attractive CA-CB at i, i+4", pair("ALA", {{"CA", 0, 0, 0}}, {{"CB", 5, 0, 0}}), 4, -0.5},
        {"attractive N-O at i, i+4", pair("ALA", {{"N", 0, 0, 0}}, {{"O", 5, 0, 0}}), 4, -1.0},
        {"CG never", pair("ALA", {{"CG", 0, 0, 0}}, {{"CB", 5, 0, 0}}), 4, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(s.term.calcResidueDOPE(c.residues.first, c.residues.second, c.s), c.expected) << c.what;
    BetaTerm off("Minimum CB_CB distance = 4\nCB_CB coefficient = 2.0\n", table);
    EXPECT_DOUBLE_EQ(off.term.calcResidueDOPE(cases[0].residues.first, cases[0].residues.second, 2), -1.0);
    EXPECT_DOUBLE_EQ(off.term.calcResidueDOPE(cases[2].residues.first, cases[2].residues.second, 4), -1.0);
}

TEST(DopeBeta, RadiusCheck) {
    BetaTerm s("", flat("ALA", "CA", "ALA", "CA", 1.0));
    std::vector<RESIDUE> prot = line(6);
    s.term.evaluate(prot, 0, 0);
    const double rg = s.term.rg;
    ASSERT_GT(rg, 5.0);
    s.term.estimated_rg = rg - 0.01;
    const double penalty = s.term.evaluate(prot, 0, 0);
    EXPECT_DOUBLE_EQ(penalty, 100.0 * s.term.rg * s.term.br * s.term.ru);
    s.term.estimated_rg = rg;  // not above: the pair sum
    EXPECT_LT(s.term.evaluate(prot, 0, 0), 100.0);
}

TEST(DopeBeta, BurialPenalty) {
    // Three residues the thresholds do not know (threshold 0) are always
    // penalised, glycines never: P = 3 × 2.0, the term adds P × 2.0.
    BetaTerm s("PENALTY COEFFICIENT = 2.0\n", "");
    std::vector<RESIDUE> prot = {residue("HET", 0, {{"CA", 0, 0, 0}}), residue("GLY", 1, {{"CA", 3.8, 0, 0}}),
                                 residue("XYZ", 2, {{"CA", 7.6, 0, 0}}), residue("GLY", 3, {{"CA", 11.4, 0, 0}}),
                                 residue("", 4, {{"CA", 15.2, 0, 0}})};
    EXPECT_DOUBLE_EQ(s.term.evaluate(prot, 0, 0), 12.0);
    EXPECT_EQ(s.term.mBurialPenaltyCount, 6);
    EXPECT_EQ(s.term.mBurialPenalty, 0.0);

    // A GLU (threshold 5) with k Cβ neighbours at least six residues away
    // inside the 7 Å sphere, and five neighbours one to five residues away,
    // also inside, that never count. The others are named GLY (never
    // penalised themselves) but hold a CB, so they count as neighbours.
    for (int k : {4, 5}) {
        std::vector<RESIDUE> chain = {residue("GLU", 0, {{"CA", 0, -1.5, 0}, {"CB", 0, 0, 0}})};
        for (int i = 1; i <= 5; ++i) chain.push_back(residue("GLY", i, {{"CB", 1.0, 0.5 * i, 0}}));
        for (int i = 6; i <= 11; ++i)
            chain.push_back(residue("GLY", i, {{"CB", i - 6 < k ? 3.0 : 30.0, 0, 0.5 * (i - 6)}}));
        BetaTerm p("PENALTY COEFFICIENT = 2.0\n", "");
        p.term.evaluate(chain, 0, 0);
        EXPECT_EQ(p.term.CB_burial[0], k);
        EXPECT_EQ(p.term.CB_burial[6], 0.0);  // glycines are not counted themselves
        EXPECT_EQ(p.term.mBurialPenaltyCount, k >= 5 ? 2 : 0) << k;
    }
    EXPECT_EQ(ScoringByDopeBeta::PenaltyIndex("GLU"), 5);
    EXPECT_EQ(ScoringByDopeBeta::PenaltyIndex("GLY"), 100);
    EXPECT_EQ(ScoringByDopeBeta::PenaltyIndex("VAL"), 10);
    EXPECT_EQ(ScoringByDopeBeta::PenaltyIndex("HET"), 0);
    EXPECT_EQ(ScoringByDopeBeta::PenaltyIndex(20), 0);
}

}  // namespace
