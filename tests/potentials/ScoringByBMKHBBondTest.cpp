// The hydrogen-bond term on hand-built strands: bonds placed with known
// delta, theta, psi and chi, scored against rows whose value is their bin
// number, so every expected energy is worked by hand; burial counts; the
// radius pre-check; degenerate geometry.
#include "potentials/ScoringByBMKHBBond.h"

#include "common/AtomDistance.h"
#include "dope/DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using dopetest::residue;

// Rows: 100 t + k in bin k of row t, as in the potential's tests.
void linearTables(TBMKhbond& p) {
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 32; ++k) p.delta_energy.values[t][k] = 100 * t + k;
        for (int k = 0; k < 36; ++k) p.theta_energy.values[t][k] = p.psi_energy.values[t][k] = 100 * t + k;
        for (int k = 0; k < 72; ++k) p.chi_energy.values[t][k] = 100 * t + k;
    }
}

ScoringByBMKHBBond linearTerm() {
    ScoringByBMKHBBond term;
    linearTables(term.bmk);
    term.MinChainDist = term.bmk.MinChainDist;  // what Init copies: 3
    return term;
}

// An acceptor at base point (x, y, z): its C=O points along +y; its own N-H
// points away, along -y.
RESIDUE acceptor(int seq, double x, double y = 0.0, double z = 0.0) {
    return residue("VAL", seq,
                   {{"CA", x - 1.2, y - 0.7, z},
                    {"CB", x, y - 0.8, z + 1.3},
                    {"C", x, y, z},
                    {"O", x, y + 1.23, z},
                    {"N", x + 1.2, y - 0.7, z},
                    {"HN", x + 1.2, y - 1.7, z}});
}

// A donor whose H-N points at the O of acceptor(x, y, z): delta = 2.0 Å,
// psi = 150° (H leaning toward the acceptor's CA side, so chi = 0°), and N
// on the line O...H, so theta = 180°. Its own C=O points away, along +y.
RESIDUE donor(int seq, double x, double y = 0.0, double z = 0.0) {
    const double hx = x - 1.0, hy = y + 1.23 + std::sqrt(3.0);
    const double nx = hx - 0.5, ny = hy + std::sqrt(3.0) / 2;
    return residue("ILE", seq,
                   {{"CA", nx + 1.0, ny + 1.0, z},
                    {"CB", nx + 1.0, ny + 1.5, z + 1.3},
                    {"C", nx + 2.0, ny + 1.3, z},
                    {"O", nx + 2.0, ny + 2.53, z},
                    {"N", nx, ny, z},
                    {"HN", hx, hy, z}});
}

// A bond of that geometry on the strand row: 4 x 100 for the row, plus the
// bin positions of delta 2.0 (11.5), theta 180 (35), psi 150 (29.5) and
// chi 0 (35.5).
const double kIdealBond = 400 + 11.5 + 35 + 29.5 + 35.5;

// Strand 0..3 (acceptors), four coil residues far away, strand 8..11
// (donors) running back over it: 8 over 3, 9 over 2, 10 over 1, 11 over 0.
std::vector<RESIDUE> twoStrands() {
    std::vector<RESIDUE> prot;
    for (int i = 0; i < 4; ++i) prot.push_back(acceptor(i, 3.5 * i));
    for (int i = 4; i < 8; ++i) prot.push_back(acceptor(i, 3.5 * i, 0.0, 40.0));
    for (int m = 0; m < 4; ++m) prot.push_back(donor(8 + m, 3.5 * (3 - m)));
    return prot;
}

double evaluateWith(ScoringByBMKHBBond& term, std::vector<RESIDUE>& prot, std::string ss) {
    std::string seq(prot.size(), 'V');
    return term.evaluate(seq, ss, prot, 0);
}

TEST(ScoringByBMKHBBond, TwoStrandsEqualTheHandSum) {
    ScoringByBMKHBBond term = linearTerm();
    EXPECT_EQ(term.mName, "BMK");
    std::vector<RESIDUE> prot = twoStrands();
    struct Case {
        const char* ss;
        int bonds;
    };
    // Every bond has its acceptor in 0..3 and donor in 8..11; only
    // strand-strand pairs score, and a secondary structure shorter than the
    // chain is coil past its end.
    const Case cases[] = {
        {"EEEECCCCEEEE", 4}, {"EEEECCCCECEE", 3}, {"EEEECCCCEEHE", 3},
        {"HHHHCCCCHHHH", 0}, {"EEEECCCCEE", 2},   {"", 0},
    };
    for (const Case& c : cases) {
        const double e = evaluateWith(term, prot, c.ss);
        EXPECT_NEAR(e, c.bonds * kIdealBond, 1e-3) << c.ss;
        EXPECT_EQ(term.mHBEnergy, e) << c.ss;  // Penalty_coeff 0
    }
    term.Energy_coeff = 0.5;
    EXPECT_NEAR(evaluateWith(term, prot, "EEEECCCCEEEE"), 2 * kIdealBond, 1e-3);
}

TEST(ScoringByBMKHBBond, OnlyEarlierAcceptorsBeyondTheChainDistanceScore) {
    const ScoringByBMKHBBond term = linearTerm();
    struct Case {
        int acceptorSeq, donorSeq;
        bool bond;
    };
    const Case cases[] = {{0, 4, true}, {0, 3, false}, {10, 4, true}, {7, 4, false}, {4, 0, true}};
    for (const Case& c : cases) {
        const RESIDUE a = acceptor(c.acceptorSeq, 0.0), d = donor(c.donorSeq, 0.0);
        EXPECT_NEAR(term.calcResidueBMKHBBond(a, d, true, 1, 1), c.bond ? kIdealBond : 0.0, 1e-3)
            << c.acceptorSeq << " -> " << c.donorSeq;
    }
    const RESIDUE a = acceptor(0, 0.0), d = donor(6, 0.0);
    EXPECT_EQ(term.calcResidueBMKHBBond(a, d, false, 1, 1), 0.0);
    EXPECT_EQ(term.calcResidueBMKHBBond(a, d, true, 1, 2), 0.0);
    EXPECT_EQ(term.calcResidueBMKHBBond(a, d, true, 0, 0), 0.0);

    // In a chain, a bond from a later acceptor to an earlier donor is never tried.
    ScoringByBMKHBBond chain = linearTerm();
    std::vector<RESIDUE> forward = {acceptor(0, 0.0), donor(1, 20.0), donor(2, 40.0), donor(3, 60.0), donor(4, 0.0)};
    std::vector<RESIDUE> backward = {donor(0, 0.0), acceptor(1, 20.0), acceptor(2, 40.0), acceptor(3, 60.0),
                                     acceptor(4, 0.0)};
    EXPECT_NEAR(evaluateWith(chain, forward, "EEEEE"), kIdealBond, 1e-3);
    EXPECT_EQ(evaluateWith(chain, backward, "EEEEE"), 0.0);
}

TEST(ScoringByBMKHBBond, DegenerateGeometryIsNoBond) {
    const ScoringByBMKHBBond term = linearTerm();
    const RESIDUE a = acceptor(0, 0.0);
    // H on N: theta has no direction.
    RESIDUE d = donor(6, 0.0);
    const ATOM h = *d.findAtom("HN");
    d.arrAtoms[d.getAtomIndex("N")] = makeAtom("N", h.x, h.y, h.z);
    EXPECT_EQ(term.calcResidueBMKHBBond(a, d, true, 1, 1), 0.0);
    // CA on the C=O line: chi is undefined.
    RESIDUE onLine = a;
    onLine.arrAtoms[onLine.getAtomIndex("CA")] = makeAtom("CA", 0.0, -1.5, 0.0);
    EXPECT_EQ(term.calcResidueBMKHBBond(onLine, donor(6, 0.0), true, 1, 1), 0.0);
    // An absent atom (empty name) is no atom, wherever its slot lies.
    RESIDUE noHN = donor(6, 0.0);
    noHN.arrAtoms[noHN.getAtomIndex("HN")].name.clear();
    EXPECT_EQ(term.calcResidueBMKHBBond(a, noHN, true, 1, 1), 0.0);
}

// Residue 0: N at the origin, O far away, its own CB beside N; then count
// residues with only a CB 5 Å from N, and one glycine slot and one CB at
// 7.01 Å that never count.
std::vector<RESIDUE> buriedN(int count) {
    std::vector<RESIDUE> prot = {residue("ALA", 0, {{"CA", 1, 0, 0}, {"CB", 1, 1, 0}, {"N", 0, 0, 0}, {"O", 90, 0, 0}})};
    for (int k = 0; k < count; ++k) {
        const double a = 0.4 * k, b = 0.9 * k;
        prot.push_back(residue("LEU", k + 1, {{"CB", 5 * std::cos(a) * std::sin(b), 5 * std::sin(a) * std::sin(b),
                                               5 * std::cos(b)}}));
    }
    RESIDUE gly = residue("GLY", count + 1, {{"CA", 0, 0, 2}});
    gly.addAtom(makeAtom("", 0, 0, 1));
    prot.push_back(gly);
    prot.push_back(residue("LEU", count + 2, {{"CB", 0, 7.01, 0}}));
    return prot;
}

TEST(ScoringByBMKHBBond, BurialOfBackboneNitrogen) {
    ScoringByBMKHBBond term;
    term.HBond_Min_Energy = -2.0;
    struct Case {
        int neighbours;
        double burial;
    };
    const Case cases[] = {{30, 1.0}, {25, 1.0}, {24, 0.95}, {15, 0.5}, {6, 0.05}, {5, 0.0}, {0, 0.0}};
    for (const Case& c : cases) {
        const std::vector<RESIDUE> prot = buriedN(c.neighbours);
        term.CalculateBurial(prot);
        ASSERT_EQ(term.NH_burial.size(), prot.size() + 1);
        EXPECT_NEAR(term.NH_burial[0], c.burial, 1e-12) << c.neighbours;
        EXPECT_EQ(term.CO_burial[0], 0.0);
        // -0.5 x (-2.0) per unit of burial.
        EXPECT_NEAR(term.HBpenalty(prot), c.burial, 1e-12) << c.neighbours;
    }
    // A CB at exactly the radius counts.
    term.Burial_min_atcount = 0;
    term.Burial_max_atcount = 1;
    std::vector<RESIDUE> edge = {residue("ALA", 0, {{"N", 0, 0, 0}}), residue("ALA", 1, {{"CB", 0, 0, 7.0}})};
    term.CalculateBurial(edge);
    EXPECT_EQ(term.NH_burial[0], 1.0);
}

TEST(ScoringByBMKHBBond, BurialOfRandomCloudsCountsEveryCbWithinTheSphere) {
    // Residues scattered in a 20 Å box, and in a 100 Å rod of the same
    // density (most Cβ beyond reach along it), some without CB, N or O; the
    // burial of every N and O against a count of the Cβ of the other
    // residues at most Burial_sphere_rad away, with the count capped as the
    // term caps it.
    ScoringByBMKHBBond term;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> box(0.0, 20.0), rod(0.0, 100.0), across(0.0, 8.9);
    int partial = 0;
    for (int trial = 0; trial < 16; ++trial) {
        std::vector<RESIDUE> prot;
        const auto place = [&](const char* name) {
            return trial < 10 ? dopetest::AtomSpec{name, box(rng), box(rng), box(rng)}
                              : dopetest::AtomSpec{name, rod(rng), across(rng), across(rng)};
        };
        for (int k = 0; k < 60; ++k) {
            std::vector<dopetest::AtomSpec> atoms;
            if (k % 7 != 1) atoms.push_back(place("N"));
            if (k % 5 != 2) atoms.push_back(place("O"));
            if (k % 4 != 3) atoms.push_back(place("CB"));
            prot.push_back(residue("ALA", k, atoms));
        }
        term.CalculateBurial(prot);
        const auto burial = [&](const ATOM* atom, int self) {
            if (!atom) return 0.0;
            long long count = 0;
            for (int k = 0; k < 60; ++k) {
                const ATOM* cb = prot[k].findAtom("CB");
                if (k != self && cb && atomDistance(*atom, *cb) <= term.Burial_sphere_rad) ++count;
            }
            count = std::min<long long>(count, term.Burial_min_atcount + term.Burial_max_atcount);
            if (count <= term.Burial_min_atcount) return 0.0;
            return std::min(static_cast<double>(count - term.Burial_min_atcount) / term.Burial_max_atcount, 1.0);
        };
        for (int k = 0; k < 60; ++k) {
            const double n = burial(prot[k].findAtom("N"), k), o = burial(prot[k].findAtom("O"), k);
            EXPECT_EQ(term.NH_burial[k], n) << trial << " " << k;
            EXPECT_EQ(term.CO_burial[k], o) << trial << " " << k;
            partial += (n > 0.0 && n < 1.0) + (o > 0.0 && o < 1.0);
        }
    }
    EXPECT_GT(partial, 100);
}

TEST(ScoringByBMKHBBond, BurialPenaltyIsKeptAndAddedOnlyWithACoefficient) {
    ScoringByBMKHBBond term = linearTerm();
    term.HBond_Min_Energy = -2.0;
    std::vector<RESIDUE> prot = buriedN(15);
    const std::string coil(prot.size(), 'C');
    EXPECT_EQ(evaluateWith(term, prot, coil), 0.0);
    EXPECT_NEAR(term.mBurialPenalty, 0.5, 1e-12);
    term.Penalty_coeff = 3.0;
    EXPECT_NEAR(evaluateWith(term, prot, coil), 1.5, 1e-12);
}

TEST(ScoringByBMKHBBond, RadiusPreCheckLeavesTheSideValues) {
    ScoringByBMKHBBond term = linearTerm();
    std::vector<RESIDUE> prot = twoStrands();
    evaluateWith(term, prot, "EEEECCCCEEEE");
    const double hb = term.mHBEnergy, penalty = term.mBurialPenalty;
    ASSERT_NE(hb, 0.0);

    // Pull one strand apart: a full evaluation would score no bond now.
    for (int i = 8; i < 12; ++i)
        for (ATOM& a : prot[i].arrAtoms) a.y += 30.0;
    term.estimated_rg = 3.0;
    const double e = evaluateWith(term, prot, "EEEECCCCEEEE");
    ASSERT_GT(term.rg, 3.0);
    EXPECT_DOUBLE_EQ(e, term.rg * 100.0 * term.br * term.ru);
    EXPECT_EQ(term.mHBEnergy, hb);
    EXPECT_EQ(term.mBurialPenalty, penalty);

    term.estimated_rg = 1000.0;
    EXPECT_EQ(evaluateWith(term, prot, "EEEECCCCEEEE"), 0.0);
}

TEST(ScoringByBMKHBBond, InitKeepsEveryResiduesConfidence) {
    dopetest::ScratchDir dir;
    std::vector<int> confidences(5000);
    for (int i = 0; i < 5000; ++i) confidences[i] = i % 10;
    ScoringByBMKHBBond term;
    testing::internal::CaptureStderr();
    EXPECT_EQ(term.Init(dir.write("BMK.cfg", "MIN CHAIN DIST = 4\nMAXIMUM DELTA = 2.5\n"), confidences), 1);
    testing::internal::GetCapturedStderr();  // the twelve missing tables
    EXPECT_EQ(term.mConfidence, confidences);
    EXPECT_EQ(term.MinChainDist, 4);
    EXPECT_EQ(term.Max_delta, 2.5);
    EXPECT_EQ(term.Min_delta, 1.7);
}

}  // namespace
