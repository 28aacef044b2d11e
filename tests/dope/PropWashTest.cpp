// The propeller-wash potential and its term: the four lookups and their
// screening rules, the bridge search and segments, the geometry step (helix
// runs, hydrogen bonds, amide rules, propeller-wash classes), the trace, and
// the energy against a sum over every atom pair by the lookups by name.
#include "potentials/dope/ScoringByDopePW_RAMA.h"

#include "BackboneFixtures.h"
#include "DopeTestUtil.h"
#include "common/AtomDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace {

using dopetest::AtomSpec;
using dopetest::flat;
using dopetest::record;
typedef BackbonePairTables Tables;

const char* const kStems[DopePW::kTables] = {"PW_EE_cont_Energy",     "PW_HH_cont_Energy",    "PW_CC_cont_Energy",
                                             "PW_0EEap_ncont_Energy", "PW_0EEp_ncont_Energy", "PW_0A_ncont_Energy",
                                             "PW_1A_ncont_Energy",    "PW_2A_ncont_Energy"};

// A term initialised from tables[t] (table t's records) with coefficient
// t + 2 for table t, and with its trace kept in a string.
struct Term {
    dopetest::ScratchDir dir;
    ScoringByDopePW_RAMA term;
    std::ostringstream trace;

    explicit Term(const std::function<std::string(int)>& tables, const std::string& extra = "") {
        std::string cfg = extra;
        for (int t = 0; t < DopePW::kTables; ++t)
            cfg += std::string(kStems[t]) + " parameter file = " +
                   dir.write("t" + std::to_string(t) + ".par", tables(t)) + "\n" + kStems[t] +
                   " coefficient = " + std::to_string(t + 2) + "\n";
        testing::internal::CaptureStderr();
        term.Init(dir.write("pw.cfg", cfg));
        testing::internal::GetCapturedStderr();
        term.setTrace(&trace);
    }
    DopePW_RAMA& dp() { return term.dp; }
};

// ALA CA - VAL CA -1, ALA N - VAL N +1, ALA CB - VAL CA -1, ALA CB - VAL N +1
// in every table; ALA O - VAL O the bin number, negated.
std::string screeningRecords(int) {
    return flat("A", "CA", "V", "CA", -1.0) + flat("A", "N", "V", "N", 1.0) + flat("A", "CB", "V", "CA", -1.0) +
           flat("A", "CB", "V", "N", 1.0) + record("A", "O", "V", "O", [](int b) { return -b; });
}

TEST(PropWashPotential, ScreeningRules) {
    Term s(screeningRecords);
    const DopePW_RAMA& p = s.dp();
    typedef std::function<double(const std::string&, const std::string&, double)> Lookup;
    auto continuous = [&p](int ss) {
        return Lookup([&p, ss](const std::string& a0, const std::string& a1, double d) {
            return p.DOPE_PW_continuous("A", a0, "V", a1, d, ss);
        });
    };
    auto strand = [&p](int ee, int cd) {
        return Lookup([&p, ee, cd](const std::string& a0, const std::string& a1, double d) {
            return p.DOPE_PW_strand("A", a0, "V", a1, d, ee, cd);
        });
    };
    auto unpaired = [&p](bool cb, int cd) {
        return Lookup([&p, cb, cd](const std::string& a0, const std::string& a1, double d) {
            return p.DOPE_PW_0("A", a0, "V", a1, d, cb, cd);
        });
    };
    auto propWash = [&p](bool cb, int cd, int pw) {
        return Lookup([&p, cb, cd, pw](const std::string& a0, const std::string& a1, double d) {
            return p.PropWashEnergy("A", a0, "V", a1, d, cb, cd, pw);
        });
    };
    // Coefficients: EE_cont 2, HH_cont 3, CC_cont 4, 0EEap 5, 0EEp 6, 0A 7, 1A 8, 2A 9.
    const struct {
        const char* what;
        Lookup f;
        const char *a0, *a1;
        double d, expected;
    } cases[] = {
        {"helix, attractive: scaled", continuous(0), "CA", "CA", 5.0, -3.0},
        {"strand segment", continuous(1), "CA", "CA", 5.0, -2.0},
        {"coil segment", continuous(2), "CA", "CA", 5.0, -4.0},
        {"repulsive at 6.0 kept", continuous(0), "N", "N", 6.0, 1.0},
        {"repulsive at 6.01 dropped", continuous(0), "N", "N", 6.01, 0.0},
        {"no such code", continuous(3), "CA", "CA", 5.0, 0.0},
        {"parallel strands", strand(1, 3), "CA", "CA", 5.0, -6.0},
        {"parallel, repulsive at 6.01", strand(1, 3), "N", "N", 6.01, 0.0},
        {"parallel, repulsive at 5.5", strand(1, 3), "N", "N", 5.5, 1.0},
        {"antiparallel, 8 apart: scaled", strand(2, 8), "CA", "CA", 5.0, -5.0},
        {"antiparallel, 7 apart: unscaled", strand(2, 7), "CA", "CA", 5.0, -1.0},
        {"not paired", strand(0, 9), "CA", "CA", 5.0, 0.0},
        {"unpaired beyond 10", unpaired(false, 9), "CA", "CA", 10.5, 0.0},
        {"unpaired, 7 apart: scaled", unpaired(false, 7), "CA", "CA", 9.5, -7.0},
        {"unpaired, 6 apart: dropped", unpaired(false, 6), "CA", "CA", 9.5, 0.0},
        {"unpaired, repulsive beyond 4", unpaired(false, 9), "N", "N", 4.5, 0.0},
        {"unpaired, repulsive within 4", unpaired(false, 9), "N", "N", 3.9, 1.0},
        {"CB, repulsive at 5, 4 apart", unpaired(true, 4), "CB", "N", 5.0, 0.0},
        {"CB, repulsive at 5, 5 apart", unpaired(true, 5), "CB", "N", 5.0, 1.0},
        {"CB, repulsive beyond 8", unpaired(true, 9), "CB", "N", 8.5, 0.0},
        {"CB, attractive, 6 apart", unpaired(true, 6), "CB", "CA", 12.0, 0.0},
        {"CB, attractive, 7 apart: unscaled", unpaired(true, 7), "CB", "CA", 12.0, -1.0},
        {"propeller wash 1", propWash(false, 7, 1), "CA", "CA", 9.5, -8.0},
        {"propeller wash 2", propWash(false, 7, 2), "CA", "CA", 9.5, -9.0},
        {"propeller wash 0", propWash(false, 7, 0), "CA", "CA", 9.5, 0.0},
        {"propeller wash, non-CB beyond 10", propWash(false, 7, 1), "CA", "CA", 12.0, 0.0},
        {"propeller wash, CB at 29.5 (1 A bins)", propWash(true, 7, 1), "CB", "CA", 29.5, -1.0},
        {"propeller wash at the cut-off", propWash(true, 7, 1), "CB", "CA", 30.0, 0.0},
        // Bin b centred at (b + 0.5) w: O-O reads -b, interpolated.
        {"interpolated", continuous(0), "O", "O", 3.1, -5.7 * 3},
        {"last bin fades toward 0", continuous(0), "O", "O", 14.9, -0.7 * 29 * 3},
        {"unknown atom", continuous(0), "ZZ", "CA", 0.5, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.f(c.a0, c.a1, c.d), c.expected, 1e-12) << c.what;
    EXPECT_EQ(p.DOPE_PW_continuous("X", "CA", "V", "CA", 0.5, 0), 0.0);

    // Inside the first one and a half bins every lookup of known names gives
    // the clash value, whatever its class; from 1.5 bins on, the table.
    const Lookup all[] = {continuous(0), continuous(7), strand(1, 3), strand(5, 3), unpaired(true, 2),
                          unpaired(false, 9)};
    for (const Lookup& f : all) {
        EXPECT_EQ(f("CA", "CA", 0.5), DopePW_RAMA::kClash);
        EXPECT_EQ(f("N", "N", 0.74), DopePW_RAMA::kClash);
        EXPECT_NE(f("N", "N", 0.75), DopePW_RAMA::kClash);
    }
    EXPECT_EQ(propWash(false, 7, 9)("CA", "CA", 1.4), DopePW_RAMA::kClash);  // 1 Å bins below 30 Å
    EXPECT_EQ(propWash(false, 7, 1)("N", "N", 1.5), 1.0);
    EXPECT_EQ(p.DOPE_PW_0("A", "CA", "V", "CA", std::nan(""), false, 9), 0.0);
}

TEST(PropWashPotential, SegmentsFollowTheCodes) {
    DopePW_RAMA p;
    p.pairs.resize(8);
    p.pairs.secstr = {2, 2, 0, 0, 0, 1, 1, 2};
    p.SetContinuity(8);
    EXPECT_EQ(p.pairs.continuity, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 3}));
}

// A parallel bridge at (3, 10), then an antiparallel one at (4, 11), found
// later in the search, that shares three cells of its neighbourhood.
TEST(PropWashPotential, LaterBridgesOverwriteEarlierOnes) {
    DopePW_RAMA p;
    Tables& t = p.pairs;
    t.resize(16);
    t.set(Tables::Pap, 3, 10, 1);
    t.set(Tables::HOHBond, 3, 9, 1);
    t.set(Tables::OHHBond, 3, 11, 1);
    t.set(Tables::PAlign, 3, 10, 1);
    t.set(Tables::COCOAlign, 2, 9, 1);
    t.set(Tables::NHNHAlign, 4, 11, 1);
    t.set(Tables::Pap, 4, 11, 2);
    t.set(Tables::OHHBond, 3, 12, 1);
    t.set(Tables::HOHBond, 5, 10, 1);
    t.set(Tables::CONHAlign, 3, 12, 1);
    t.set(Tables::NHCOAlign, 5, 10, 1);
    t.set(Tables::APAlign, 4, 11, 1);
    std::fill(t.secstr.begin(), t.secstr.end(), 2);
    p.FindBetaStrands(16);

    std::map<std::pair<int, int>, int> marks;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            if (t.at(Tables::EE, i, j)) marks[{i, j}] = t.at(Tables::EE, i, j);
    const std::map<std::pair<int, int>, int> expected = {
        {{2, 9}, 1}, {{3, 10}, 1}, {{3, 9}, 1}, {{2, 10}, 1}, {{4, 10}, 2}, {{4, 11}, 2}, {{3, 11}, 2},
        {{3, 12}, 2}, {{5, 10}, 2}, {{4, 12}, 2}, {{5, 11}, 2}};
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(t.secstr, (std::vector<int>{2, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2}));

    // Fewer than 8 residues hold no bridge: i >= 1, j >= i + 5, j + 1 < n.
    DopePW_RAMA small;
    small.pairs.resize(7);
    for (int i = 0; i < 7; ++i)
        for (int j = i + 2; j < 7; ++j) small.pairs.setAll(i, j, 1);
    small.FindBetaStrands(7);
    EXPECT_EQ(small.pairs.secstr, std::vector<int>(7, 0));
}

RESIDUE caOnly(int seq, double phi, double psi) {
    return dopetest::residue("ALA", seq, {{"CA", 10.0 * seq, 50.0, 0.0}}, phi, psi);
}

std::string codesOf(ScoringByDopePW_RAMA& term, const std::vector<RESIDUE>& prot) {
    term.SetPropWash(prot);
    std::string codes;
    for (int c : term.dp.pairs.secstr) codes += char('0' + c);
    return codes;
}

TEST(PropWashGeometry, HelixRunsOfFiveOrMore) {
    ScoringByDopePW_RAMA term;
    term.setTrace(nullptr);
    const double H[2] = {-60.0, -40.0}, C[2] = {-120.0, 130.0}, edge[2] = {-40.0, -40.0};
    const struct {
        std::vector<const double*> torsions;
        const char* codes;
    } cases[] = {
        {{H, H, H, H, H, H}, "000000"},
        {{H, H, H, H}, "2222"},
        {{H, H, H, H, H, C}, "000002"},
        {{H, H, H, H, C, H, H, H, H, H}, "2222200000"},  // a run of five ending the chain
        {{H, H, edge, H, H}, "22222"},                    // phi -40 lies outside the box
    };
    for (const auto& c : cases) {
        std::vector<RESIDUE> prot;
        for (const double* t : c.torsions) prot.push_back(caOnly(static_cast<int>(prot.size()), t[0], t[1]));
        EXPECT_EQ(codesOf(term, prot), c.codes);
    }

    // The O(i-4) -> HN(i) bond makes residue i helical from i = 4 on.
    std::vector<RESIDUE> bonded;
    for (int i = 0; i < 4; ++i) bonded.push_back(caOnly(i, H[0], H[1]));
    bonded.push_back(caOnly(4, C[0], C[1]));
    bonded[0].addAtom(makeAtom("O", 0.0, 0.0, 0.0));
    bonded[4].addAtom(makeAtom("HN", 2.0, 0.0, 0.0));
    bonded[4].addAtom(makeAtom("N", 3.0, 0.0, 0.0));
    EXPECT_EQ(codesOf(term, bonded), "00000");
    EXPECT_EQ(term.dp.pairs.at(Tables::OHHBond, 0, 4), 1);
    bonded[4].arrAtoms[1].x = 2.6;  // H...O of exactly 2.6 Å is no bond
    EXPECT_EQ(codesOf(term, bonded), "22222");
}

TEST(PropWashGeometry, HydrogenBondWindowIsOpen) {
    ScoringByDopePW_RAMA term;
    term.setTrace(nullptr);
    for (double d : {1.7, 1.69, 2.0, 2.59, 2.6}) {
        const bool bond = d > 1.7 && d < 2.6;
        // O of 0 to HN of 2 (OH), HN of 0 to O of 2 (HO), along different axes.
        std::vector<RESIDUE> prot = {
            dopetest::residue("ALA", 0, {{"O", 0, 0, 0}, {"HN", 0, 0, 40}, {"N", 0, 0, 41}}),
            caOnly(1, 0, 0),
            dopetest::residue("ALA", 2, {{"HN", d, 0, 0}, {"N", d + 1, 0, 0}, {"O", 0, d, 40}}),
        };
        term.SetPropWash(prot);
        EXPECT_EQ(term.dp.pairs.at(Tables::OHHBond, 0, 2), bond) << d;
        EXPECT_EQ(term.dp.pairs.at(Tables::HOHBond, 0, 2), bond) << d;
    }
}

// Residues 0 and 2 with their N-H vectors along the N-N line, side by side:
// aligned when residue 0 has its own HN; without it, it keeps the y axis
// (the same direction here) for its other tests, but the N-N test is not met.
TEST(PropWashGeometry, AmideDirectionsWithoutHydrogens) {
    ScoringByDopePW_RAMA term;
    term.setTrace(nullptr);
    auto chain = [](bool hn0) {
        std::vector<AtomSpec> first = {{"N", 0, 5, 0}, {"C", 1, 5, 0}};
        if (hn0) first.push_back({"HN", 0, 4, 0});
        return std::vector<RESIDUE>{dopetest::residue("ALA", 0, first), caOnly(1, 0, 0),
                                    dopetest::residue("ALA", 2, {{"N", 0, 0, 0}, {"HN", 0, -1, 0}, {"C", 1, 0, 0}})};
    };
    term.SetPropWash(chain(true));
    EXPECT_EQ(term.dp.pairs.at(Tables::NHNHAlign, 0, 2), 1);
    term.SetPropWash(chain(false));
    EXPECT_EQ(term.dp.pairs.at(Tables::NHNHAlign, 0, 2), 0);
}

TEST(PropWashGeometry, PropellerWashClasses) {
    ScoringByDopePW_RAMA term;
    term.setTrace(nullptr);
    // CA-CA along x; CB of residue 0 at the given angle to the line in the
    // xz plane, CB of residue 2 straight across it.
    auto cls = [&term](double degrees, bool glycine) {
        const double a = degrees * M_PI / 180.0;
        std::vector<AtomSpec> first = {{"CA", 0, 0, 0}};
        if (!glycine) first.push_back({"CB", -std::cos(a), 0, -std::sin(a)});
        std::vector<RESIDUE> prot = {dopetest::residue("ALA", 0, first), caOnly(1, 0, 0),
                                     dopetest::residue("ALA", 2, {{"CA", -5, 0, 0}, {"CB", -5, 0, -1}})};
        term.SetPropWash(prot);
        return term.dp.pairs.at(Tables::PropWash, 0, 2);
    };
    // Deviation |angle - 90|: 0 -> class 0, 55 -> 1, 90 -> 2; no CB -> 0.
    EXPECT_EQ(cls(90, false), 0);
    EXPECT_EQ(cls(35, false), 1);
    EXPECT_EQ(cls(145, false), 1);
    EXPECT_EQ(cls(0, false), 2);
    EXPECT_EQ(cls(0, true), 0);
}

// Three residues, the middle one a lone Cα: one classified pair (0, 2).
// Residue 0 has no HN (its N-H is the y axis); residue 2 has one.
TEST(PropWashTerm, TraceFormat) {
    Term s([](int) { return std::string(); });
    const std::vector<RESIDUE> prot = {
        dopetest::residue("ALA", 0, {{"N", 0, 0, 0}, {"CA", 1, 0, 0}, {"C", 2, 0, 0}, {"O", 2, 1, 0}, {"CB", 1, 0, 1}}),
        caOnly(1, 0, 0),
        dopetest::residue("ALA", 2,
                          {{"N", 4, 0, 0}, {"CA", 5, 0, 0}, {"C", 6, 0, 0}, {"O", 6, -1, 0}, {"CB", 5, 0, -1},
                           {"HN", 4, -1, 0.5}}),
    };
    std::string seq = "AGA", ss = "CCC";
    std::vector<RESIDUE> p = prot;
    EXPECT_EQ(s.term.evaluate(seq, ss, p, 0), 0.0);
    EXPECT_EQ(s.trace.str(),
              "Get HN at (0): <>--<0,1,0>; HN_atom0(0,0,0)\n"
              "Get HN at (2): <HN>--<4,-1,0.5>\n"
              "sheet_angle =(-2,0,0) ~ (-2,0,0)\n"
              "CO0_C01_angle =(0,-1,0) ~ (-4,0,0)\n"
              "CO1_C10_angle =(0,1,0) ~ (4,0,0)\n"
              "CO_C0_angle =(0,-1,0) ~ (0,1,0)\n"
              "1\n"
              "2\n"
              "NH0_NCO1_angle =(0,1,0) ~ (-6,0,0)\n"
              "CO1_CN10_angle =(0,1,0) ~ (6,0,0)\n"
              "HN0_CO1_angle =(0,1,0) ~ (0,1,0)\n"
              "Get HN at (1): <>--<0,1,0>; HN_atom0(0,0,0)\n"
              "Get HN at (2): <HN>--<0,1,-0.5>; HN_atom0(4,-1,0.5)\n"
              "222\n"
              "222\n"
              "e_total=0\n"
              "e_total=0\n"
              "e_total=0\n"
              "\n");

    // An empty chain: three empty lines and 0.
    s.trace.str("");
    std::vector<RESIDUE> none;
    std::string empty;
    EXPECT_EQ(s.term.evaluate(empty, empty, none, 0), 0.0);
    EXPECT_EQ(s.trace.str(), "\n\n\n");
}

// Tables whose every record of the letters A, V and G and the atoms N, CA,
// C, O, CB and HN holds values of both signs that change with table, kinds
// and bin.
std::string denseRecords(int t) {
    const char* const letters = "AVG";
    const char* const atoms[] = {"N", "CA", "C", "O", "CB", "HN"};
    std::string out;
    int h = 0;
    for (int r0 = 0; r0 < 3; ++r0)
        for (int a0 = 0; a0 < 6; ++a0)
            for (int r1 = 0; r1 < 3; ++r1)
                for (int a1 = 0; a1 < 6; ++a1, ++h)
                    out += record(std::string(1, letters[r0]), atoms[a0], std::string(1, letters[r1]), atoms[a1],
                                  [t, h](int b) { return 1.5 * std::sin(0.37 * b + 1.3 * t + 0.71 * h); });
    return out;
}

// The term's rows, on every atom pair of residues two or more apart through
// the lookups by name, in the term's order.
double sumByRows(const DopePW_RAMA& p, const std::string& seq, const std::vector<RESIDUE>& prot) {
    const Tables& t = p.pairs;
    const int n = static_cast<int>(prot.size());
    double E = 0.0;
    for (int i = 0; i < n; ++i)
        for (const ATOM& a0 : prot[i].arrAtoms)
            for (int k = i + 2; k < n; ++k)
                for (const ATOM& a1 : prot[k].arrAtoms) {
                    const double d = atomDistance(a0, a1);
                    const bool cb = a0.name == "CB" || a1.name == "CB";
                    const bool hn = a0.name == "HN" || a1.name == "HN";
                    const int u = t.continuity[i], v = t.continuity[k];
                    const int pw = t.at(Tables::PropWash, i, k), ee = t.at(Tables::EE, i, k);
                    const std::string r0(1, seq[i]), r1(1, seq[k]);
                    double e;
                    if (d >= 30.0 || hn)
                        e = 0.0;
                    else if (u != v && pw >= 1 && ee == 0)
                        e = p.PropWashEnergy(r0, a0.name, r1, a1.name, d, cb, k - i, pw);
                    else if (d >= 15.0)
                        e = 0.0;
                    else if (u == v && d < 10.0)
                        e = p.DOPE_PW_continuous(r0, a0.name, r1, a1.name, d, t.secstr[i]);
                    else if (u == v)
                        e = 0.0;
                    else if (ee >= 1)
                        e = p.DOPE_PW_strand(r0, a0.name, r1, a1.name, d, ee, k - i);
                    else
                        e = p.DOPE_PW_0(r0, a0.name, r1, a1.name, d, cb, k - i);
                    E += e;
                }
    return E;
}

TEST(PropWashTerm, EnergyIsTheSumOfItsRows) {
    Term s(denseRecords, "Energy coefficient = 0.5\n");
    // Two strands (parallel and antiparallel bridges), a helix-coil peptide,
    // and a chain longer than 200 residues.
    std::vector<double> phi, psi;
    for (int i = 0; i < 24; ++i) {
        const bool helix = (i / 8) % 2 == 0;
        phi.push_back(helix ? -60.0 : -120.0);
        psi.push_back(helix ? -40.0 : 130.0);
    }
    // Two Cβ pointing at each other 29.9 Å apart across a helix: the one pair
    // of residues 0 and 8 that scores, within a whisker of the cut-off.
    std::vector<RESIDUE> far = {dopetest::residue("VAL", 0, {{"CA", 0, 0, 0}, {"CB", 1.53, 0, 0}})};
    for (int i = 1; i < 8; ++i)
        far.push_back(dopetest::residue("ALA", i, {{"CA", 0, 100.0 + 10 * i, 0}}, i < 6 ? -60.0 : -120.0,
                                        i < 6 ? -40.0 : 130.0));
    far.push_back(dopetest::residue("VAL", 8, {{"CA", 32.96, 0, 0}, {"CB", 31.43, 0, 0}}));
    std::string longSeq;
    for (int i = 0; i < 205; ++i) longSeq += "AVGAV"[i % 5];
    const std::vector<std::vector<RESIDUE>> chains = {
        backbonefixtures::twoStrands(true, "AVAVAGGVAVAV"), backbonefixtures::twoStrands(false, "AVAVAGGVAVAV"),
        backbonefixtures::peptide("AVGAVAVGAVAVAGAVAVAGAVAV", phi, psi),
        backbonefixtures::peptide(longSeq, -60.0, -40.0), far};
    int strandPairs = 0, propWash = 0, segments = 0;
    for (std::vector<RESIDUE> prot : chains) {
        std::string seq = backbonefixtures::sequenceOf(prot), ss(prot.size(), 'C');
        // The long chain's trace (ten lines a residue pair) is left out.
        const bool traced = prot.size() < 200;
        s.trace.str("");
        s.term.setTrace(traced ? &s.trace : nullptr);
        const double e = s.term.evaluate(seq, ss, prot, 0);
        const double rows = sumByRows(s.dp(), seq, prot);
        EXPECT_NE(rows, 0.0);
        EXPECT_DOUBLE_EQ(e, 0.5 * rows) << prot.size() << " residues";
        if (traced) {  // half of the total the last trace line prints
            const std::string trace = s.trace.str();
            const std::size_t last = trace.rfind("e_total=");
            EXPECT_NEAR(e, 0.5 * std::stod(trace.substr(last + 8)), 1e-5 * std::fabs(e));
        }
        const Tables& t = s.dp().pairs;
        for (int i = 0; i < t.size(); ++i)
            for (int j = i + 2; j < t.size(); ++j) {
                strandPairs += t.at(Tables::EE, i, j) > 0;
                propWash += t.at(Tables::PropWash, i, j) > 0;
            }
        segments += t.continuity.back() + 1;
    }
    EXPECT_EQ(s.dp().pairs.at(Tables::PropWash, 0, 8), 2);
    EXPECT_NE(s.dp().PropWashEnergy("V", "CB", "V", "CB", 29.9, true, 8, 2), 0.0);
    // The fixtures reach every kind of row.
    EXPECT_GT(strandPairs, 0);
    EXPECT_GT(propWash, 0);
    EXPECT_GT(segments, 4);

    // Short chains: nothing two apart in two residues; three pair 0 and 2 only.
    std::vector<RESIDUE> three = backbonefixtures::peptide("AVA", -60.0, -40.0);
    std::string seq = "AVA", ss = "CCC";
    std::vector<RESIDUE> two(three.begin(), three.begin() + 2);
    std::string seq2 = "AV";
    EXPECT_EQ(s.term.evaluate(seq2, ss, two, 0), 0.0);
    const double e3 = s.term.evaluate(seq, ss, three, 0);
    EXPECT_DOUBLE_EQ(e3, 0.5 * sumByRows(s.dp(), seq, three));
}

}  // namespace
