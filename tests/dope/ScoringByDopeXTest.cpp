// The context-dependent DOPE term on hand-built residues: the pair classes
// from known vector angles, the burial count and its early stop, the sum
// rules with and without the Cβ-Cβ focus, the pairs of a rigid tail taken
// from the last evaluation, and a chain of 3,000 residues.
#include "potentials/dope/ScoringByDopeX.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using dopetest::flat;
using dopetest::residue;

// A residue at CA = (x, y, z) whose N->C vector is (cos a, sin a, 0) and
// whose CA->CB vector is 1.5 (0, 0, cb).
RESIDUE site(const std::string& name, int seq, double x, double y, double z, double a = 0.0, double cb = 1.0) {
    const double ux = 0.7 * std::cos(a), uy = 0.7 * std::sin(a);
    return residue(name, seq,
                   {{"CA", x, y, z},
                    {"CB", x, y, z + 1.5 * cb},
                    {"C", x + ux, y + uy, z - 0.4},
                    {"N", x - ux, y - uy, z - 0.4},
                    {"O", x + ux, y + uy, z - 1.6}});
}

// Settings, tables and ESP list in a scratch folder, read by the term's Init.
struct TermFixture {
    dopetest::ScratchDir dir;
    ScoringByDopeX term;

    TermFixture(const std::map<int, std::string>& tables, const std::string& settings, const std::string& esp) {
        std::string cfg = settings + "ESP file = " + dir.write("esp.par", esp) + "\n";
        for (const auto& t : tables)
            cfg += std::string(DopeX::kStems[t.first]) + " parameter file = " +
                   dir.write(std::string(DopeX::kStems[t.first]) + ".par", t.second) + "\n";
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(dir.write("dope-OD.cfg", cfg)), 1);
        testing::internal::GetCapturedStderr();
    }
};

// ESP rows in the order A R N D C Q E G H I L K M F P S T W Y V: A's
// threshold 3, L buries with weight 1, every other type threshold 100,
// burying nothing.
std::string espList() {
    std::string text;
    for (char c : std::string("ARNDCQEGHILKMFPSTWYV"))
        text += c == 'A' ? "3 0 1\n" : c == 'L' ? "100 1 1\n" : "100 0 1\n";
    return text;
}

double evaluate(ScoringByDopeX& term, std::vector<RESIDUE>& prot, std::string seq, std::string ss) {
    return term.evaluate(seq, ss, prot, 0);
}

TEST(ScoringByDopeX, PairClassesFromVectorAngles) {
    TermFixture f({}, "", espList());
    const double deg = 3.14159265358979 / 180;
    std::vector<RESIDUE> prot = {
        site("ALA", 0, 0, 0, 0),
        site("ALA", 1, 30, 0, 0, 45 * deg),          // far, N->C at 45°: parallel, no orientation
        site("ALA", 2, 0, 5, 0, 180 * deg),          // near, CB parallel, N->C antiparallel
        site("ALA", 3, 0, -5, 2.5, 90 * deg, -1.0),  // near, CBs facing: CB-CB 5.02 < CA-CA 5.59
        site("ALA", 4, 0, 0, -6, 90 * deg, -1.0),    // CB antiparallel, pointing away
    };
    RESIDUE gly = residue("GLY", 5, {{"CA", 3, 0, 0}, {"C", 3.7, 0, -0.4}, {"N", 2.3, 0, -0.4}});
    gly.addAtom(makeAtom("", 3, 0, 1.5));
    prot.push_back(gly);
    f.term.CalculateBurial("AAAAAG", prot);
    struct Case {
        int i, j, od, pap;
    };
    const Case cases[] = {
        {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 2, 1, 2}, {2, 0, 1, 2}, {0, 3, 2, 0},
        {3, 0, 2, 0}, {0, 4, 0, 0}, {0, 5, 0, 0}, {5, 0, 0, 0}, {5, 2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.term.dope_vec(c.i, c.j), c.od) << c.i << "," << c.j;
        EXPECT_EQ(f.term.pap_vec(c.i, c.j), c.pap) << c.i << "," << c.j;
    }
    // An evaluation classifies only the pairs near enough to matter; the
    // far pair (0, 1) still reads its pairing when asked.
    evaluate(f.term, prot, "AAAAAG", "CCCCCC");
    for (const Case& c : cases) {
        EXPECT_EQ(f.term.dope_vec(c.i, c.j), c.od) << "evaluated " << c.i << "," << c.j;
        EXPECT_EQ(f.term.pap_vec(c.i, c.j), c.pap) << "evaluated " << c.i << "," << c.j;
    }
    // Without a Cβ the glycine's row and column stay 0: its pairs read the
    // CAB0 tables as unpaired.
    for (int j = 0; j < 6; ++j) EXPECT_EQ(f.term.pap_vec(5, j) + f.term.dope_vec(5, j) + f.term.pap_vec(j, 5), 0) << j;
}

// Residue 0 (ALA, threshold 3) with n LEU neighbours whose Cβ lie 4 Å away
// in a ring, all pointing the same way.
std::vector<RESIDUE> ring(int n) {
    std::vector<RESIDUE> prot = {site("ALA", 0, 0, 0, 0)};
    for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.14159265358979 * k / n;
        prot.push_back(site("LEU", k + 1, 4 * std::cos(a), 4 * std::sin(a), 0));
    }
    return prot;
}

TEST(ScoringByDopeX, BurialCountAndItsEarlyStop) {
    // Six contacts: after the fourth, the count exceeds the threshold 3 at
    // each residue examined (the fourth, fifth and sixth).
    TermFixture f({}, "", espList());
    std::vector<RESIDUE> six = ring(6);
    EXPECT_EQ(f.term.CalculateBurial("ALLLLLL", six), 3.0);
    EXPECT_EQ(f.term.dope_vec(0, 6), 1);

    // Limit 2 + 3 = 5: the fifth contact stops row 0 before its burial test,
    // so the count grows once (the fourth) and the later entries keep 0.
    TermFixture small({}, "BURIAL MIN ATOM COUNT = 2\nBURIAL MAX ATOM COUNT = 3\n", espList());
    std::vector<RESIDUE> eight = ring(8);
    EXPECT_EQ(small.term.CalculateBurial("ALLLLLLL", eight), 1.0);
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(small.term.dope_vec(0, j), j <= 5 ? 1 : 0) << j;
    EXPECT_EQ(small.term.pap_vec(0, 7), 0);
    EXPECT_EQ(small.term.pap_vec(7, 0), 1);  // the neighbour's own row runs on
    // The evaluation's rows stop alike, wherever the limit falls in the row.
    TermFixture twelve({}, "BURIAL MIN ATOM COUNT = 6\nBURIAL MAX ATOM COUNT = 6\n", espList());
    std::vector<RESIDUE> twenty = ring(20);
    for (TermFixture* t : {&small, &twelve}) {
        const int stop = t == &small ? 5 : 12;
        for (std::vector<RESIDUE>* prot : {&eight, &twenty}) {
            const int n = static_cast<int>(prot->size());
            evaluate(t->term, *prot, "A" + std::string(n - 1, 'L'), std::string(n, 'C'));
            for (int j = 1; j < n; ++j) EXPECT_EQ(t->term.dope_vec(0, j), j <= stop ? 1 : 0) << n << " " << j;
            EXPECT_EQ(t->term.dope_vec(n - 1, 0), 1);
        }
    }

    // The count is kept only with a positive penalty coefficient and never
    // enters the energy.
    TermFixture kept({}, "PENALTY COEFFICIENT = 1\n", espList());
    kept.term.mBurialPenaltyCount = -7;
    EXPECT_EQ(evaluate(kept.term, six, "ALLLLLL", "CCCCCCC"), 0.0);
    EXPECT_EQ(kept.term.mBurialPenaltyCount, 3);
    f.term.mBurialPenaltyCount = -7;
    evaluate(f.term, six, "ALLLLLL", "CCCCCCC");
    EXPECT_EQ(f.term.mBurialPenaltyCount, -7);
}

// Residues 0 and 6 side by side (Cβ parallel, 5 Å apart: od 1), residues
// 1 to 5 far off; coil throughout, so the pair reads AllOtherCDgt4_CABp.
// The table holds e_no for N(0)-O(6) and e_cb for CB(0)-CB(6).
double pairSum(double e_no, double e_cb, const std::string& settings, const std::string& letters = "L",
               int* od = nullptr) {
    std::map<int, std::string> tables = {
        {DopeX::AllOtherCDgt4_CABp, flat(letters, "N", letters, "O", e_no, 60) + flat(letters, "CB", letters, "CB", e_cb, 60)}};
    TermFixture f(tables, settings, espList());
    std::vector<RESIDUE> prot = {site("LEU", 0, 0, 0, 0)};
    for (int i = 1; i < 6; ++i) prot.push_back(site("LEU", i, 100 + 20 * i, 0, 0));
    prot.push_back(site("LEU", 6, 0, 5, 0));
    const std::string seq = letters + "LLLLL" + letters;
    const double e = evaluate(f.term, prot, seq, "CCCCCCC");
    if (od) *od = f.term.dope_vec(0, 6);
    EXPECT_EQ(f.term.mName, "dopeX");
    EXPECT_EQ(f.term.mHBEnergy, 0.0);
    EXPECT_EQ(f.term.mBurialPenalty, 0.0);
    return e;
}

TEST(ScoringByDopeX, SumRulesWithAndWithoutTheBetaFocus) {
    const std::string focus = "Minimize CB_CB only = yes\nCB_CB coefficient = 2.0\n";
    struct Case {
        double e_no, e_cb;
        std::string settings;
        double sum;
    };
    const Case cases[] = {
        {-2.0, -1.0, "", -3.0},
        {-2.0, -1.0, "Energy coefficient = 0.5\n", -1.5},
        {-2.0, 0.5, focus, 0.0},   // backbone pairs count only above 3, CB pairs in [0, 1] not at all
        {3.5, 1.5, focus, 5.0},
        {-2.0, -1.0, focus, -2.0},  // od 1, both types bury: doubled
    };
    for (const Case& c : cases) {
        int od = -1;
        EXPECT_DOUBLE_EQ(pairSum(c.e_no, c.e_cb, c.settings, "L", &od), c.sum) << c.settings;
        EXPECT_EQ(od, 1);
    }
    // Classified only from the minimum Cβ-Cβ chain distance on: the pair
    // loses its class and reads the CAB0 table, which holds nothing.
    int od = -1;
    EXPECT_EQ(pairSum(-2.0, -1.0, focus + "Minimum CB_CB distance = 7\n", "L", &od), 0.0);
    EXPECT_EQ(od, 0);
    // Residue types that do not bury keep the attractive value as it is.
    EXPECT_DOUBLE_EQ(pairSum(-2.0, -1.0, focus, "A"), -1.0);
}

TEST(ScoringByDopeX, AtomsAtFifteenAngstromAndNamedHNOrSGAddNothing) {
    // Flat 1.0 for CA-CA only: residues 0 and 5 exactly 15 Å apart, 0 and 6
    // 14 Å, with HN and SG atoms beside their CA that the tables also name.
    std::string records = flat("A", "CA", "A", "CA", 1.0, 60) + flat("A", "HN", "A", "CA", 1.0, 60) +
                          flat("A", "SG", "A", "CA", 1.0, 60);
    TermFixture f({{DopeX::AllOtherCDgt4_CAB0, records}}, "Distance cutoff = 20\n", espList());
    std::vector<RESIDUE> prot;
    for (int i = 0; i < 7; ++i) {
        const double x = i == 5 ? 15.0 : i == 6 ? 14.0 : 100.0 + 50 * i;
        RESIDUE r = residue("ALA", i, {{"CA", i == 0 ? 0.0 : x, 0, 0}, {"HN", i == 0 ? 0.5 : x, 1, 0}});
        r.addAtom(makeAtom("SG", i == 0 ? 0.5 : x, -1, 0));
        prot.push_back(r);
    }
    EXPECT_DOUBLE_EQ(evaluate(f.term, prot, "AAAAAAA", "CCCCCCC"), 1.0);
}

TEST(ScoringByDopeX, RigidTailPairsKeepTheirValuesOnlyWhereNoDistanceCanCrossTheCutoff) {
    // Ten residues 25 Å and more apart, but for residues 2 and 7: their CAs
    // 5e-5 Å short of the 15 Å cut-off of a flat CA-CA table of 1.0, so the
    // pair adds 1.0. Then residue 0 moves and residue 7 by 8e-5 Å, within
    // the tolerance of a rigid tail (the others stay put): the pair now lies
    // beyond the cut-off and adds nothing, in full and incrementally.
    TermFixture f({{DopeX::AllOtherCDgt4_CAB0, flat("A", "CA", "A", "CA", 1.0, 60)}}, "", espList());
    ScoringByDopeX& term = f.term;
    ScoringByDopeX fresh;
    testing::internal::CaptureStderr();
    fresh.Init(f.dir.path() + "/dope-OD.cfg");
    testing::internal::GetCapturedStderr();
    fresh.setIncremental(false);
    const auto chain = [](double moved, double shift) {
        std::vector<RESIDUE> prot;
        for (int r = 0; r < 10; ++r) {
            const double x = r == 7 ? 50 + 14.99995 + shift : 25.0 * r + (r == 0 ? moved : 0.0);
            prot.push_back(site("ALA", r, x, r == 7 ? 0 : 40 * (r % 2), r == 7 ? 0 : 30 * (r % 3 == 0)));
        }
        return prot;
    };
    const std::string seq(10, 'A'), ss(10, 'C');
    std::vector<RESIDUE> before = chain(0.0, 0.0), after = chain(1.0, 8e-5);
    EXPECT_EQ(evaluate(fresh, before, seq, ss), 1.0);
    EXPECT_EQ(evaluate(fresh, after, seq, ss), 0.0);
    EXPECT_EQ(evaluate(term, before, seq, ss), 1.0);
    EXPECT_EQ(evaluate(term, after, seq, ss), 0.0);
    EXPECT_EQ(term.reusedResidues(), 9);  // the tail was found: residues 1 to 9
    // Moved back, then residue 0 alone moved: now the pair keeps its value.
    EXPECT_EQ(evaluate(term, before, seq, ss), 1.0);
    std::vector<RESIDUE> headMoved = chain(1.0, 0.0);
    EXPECT_EQ(evaluate(term, headMoved, seq, ss), 1.0);
    EXPECT_EQ(term.reusedResidues(), 9);
}

TEST(ScoringByDopeX, ChainOfThreeThousandResidues) {
    // An ideal helix: 1.5 Å rise, 2.3 Å radius, 100° a residue.
    const int n = 3000;
    std::vector<RESIDUE> prot;
    std::string seq, ss;
    const double deg = 3.14159265358979 / 180;
    for (int i = 0; i < n; ++i) {
        const double a = 100 * i * deg;
        prot.push_back(site(i % 7 == 3 ? "GLY" : "LEU", i, 2.3 * std::cos(a), 2.3 * std::sin(a), 1.5 * i, a + 90 * deg));
        seq += i % 7 == 3 ? 'G' : 'L';
        ss += i % 50 < 40 ? 'H' : 'C';
    }
    TermFixture f({{DopeX::HHCDis3, flat("L", "CA", "L", "CA", -1.0, 60)},
                   {DopeX::AllOtherCDgt4_CABp, flat("L", "CB", "L", "CB", -0.5, 60)}},
                  "", espList());
    const double e = evaluate(f.term, prot, seq, ss);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_LT(e, 0.0);
    EXPECT_EQ(f.term.dope_vec(n - 1, n - 5), f.term.dope_vec(n - 5, n - 1));
    // The same again after a smaller chain: the working tables follow the chain.
    std::vector<RESIDUE> few(prot.begin(), prot.begin() + 40);
    const double small = evaluate(f.term, few, seq.substr(0, 40), ss.substr(0, 40));
    EXPECT_EQ(evaluate(f.term, prot, seq, ss), e);
    EXPECT_EQ(evaluate(f.term, few, seq.substr(0, 40), ss.substr(0, 40)), small);
}

}  // namespace
