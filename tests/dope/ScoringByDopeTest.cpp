// The plain DOPE term: a six-residue conformation against a sum worked out
// in the test from the table's values, the clash mark, and the
// hydrogen-bond bonus on placed donor and acceptor atoms.
#include "potentials/dope/ScoringByDOPE.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

using dopetest::AtomSpec;
using dopetest::residue;

const char* const kResidues[] = {"ALA", "GLY", "SER", "LEU"};
const char* const kAtoms[] = {"N", "CA", "C", "O", "CB"};

// The fixture table's energy of bin b: symmetric in the two atoms, mixed signs.
double value(const std::string& r1, const std::string& a1, const std::string& r2, const std::string& a2, int b) {
    const double h = static_cast<double>(r1.size() * 3 + a1.size() + r2.size() * 3 + a2.size() + r1[0] + r2[0] +
                                         a1[0] + a2[0]);
    return 2.0 * std::cos(0.7 * b + h) + 0.4 - 0.02 * b;
}

// Records for every residue pair once in file order (the reader mirrors
// them) and, within one residue kind, every atom pair in both orders.
std::string fixtureTable() {
    std::string text;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            for (const char* a1 : kAtoms)
                for (const char* a2 : kAtoms)
                    text += dopetest::record(kResidues[i], a1, kResidues[j], a2,
                                             [&](int b) { return value(kResidues[i], a1, kResidues[j], a2, b); });
    return text;
}

// DOPE's linear interpolation, written out independently from the bin centres 0.25 + 0.5 b.
double expectedPair(const std::string& r1, const std::string& a1, const std::string& r2, const std::string& a2,
                    double d) {
    bool known1 = false, known2 = false;
    for (const char* r : kResidues)
        for (const char* a : kAtoms) {
            known1 |= r1 == r && a1 == a;
            known2 |= r2 == r && a2 == a;
        }
    if (!known1 || !known2 || d <= 0.0 || d >= 15.0) return 0.0;
    if (d < 0.75) return value(r1, a1, r2, a2, 0);
    const int below = static_cast<int>(std::floor((d - 0.25) / 0.5));
    const double lo = value(r1, a1, r2, a2, below);
    const double hi = below + 1 < 30 ? value(r1, a1, r2, a2, below + 1) : 0.0;
    const double t = (d - (0.25 + 0.5 * below)) / 0.5;
    return lo + (hi - lo) * t;
}

double dist(const ATOM& a, const ATOM& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Six residues: a compact turn, a glycine with its nameless slot, an atom the
// table does not know (SG), and a last residue whose Cα is beyond 25 Å of the
// first one although its CB is not.
std::vector<RESIDUE> sixResidues() {
    return {
        residue("ALA", 0, {{"CA", 0, 0, 0}, {"CB", -0.5, -1.4, 0.3}, {"C", 1.3, 0.4, 0.6}, {"O", 1.4, 0.9, 1.7}, {"N", -1.0, 0.8, -0.6}}),
        residue("SER", 1, {{"CA", 3.8, 0, 0.2}, {"CB", 4.1, -1.3, 1.0}, {"C", 4.9, 0.9, -0.3}, {"O", 5.1, 1.1, -1.5}, {"N", 2.5, 0.3, 0.4}, {"SG", 4.6, -2.2, 1.9}}),
        residue("GLY", 2, {{"CA", 5.9, 3.4, 0.1}, {"", 0, 0, 0}, {"C", 4.9, 4.6, 0.4}, {"O", 5.2, 5.7, 0.0}, {"N", 6.1, 2.1, -0.2}}),
        residue("LEU", 3, {{"CA", 3.6, 6.5, 0.6}, {"CB", 3.7, 7.3, 1.9}, {"C", 2.3, 5.9, 1.0}, {"O", 1.4, 6.6, 1.4}, {"N", 3.9, 5.3, -0.1}}),
        residue("ALA", 4, {{"CA", 0.3, 4.2, 1.3}, {"CB", -0.6, 4.8, 2.4}, {"C", -0.2, 2.9, 0.7}, {"O", -1.3, 2.4, 1.0}, {"N", 1.5, 4.8, 0.7}}),
        residue("LEU", 5, {{"CA", 26.0, 0.5, 0.0}, {"CB", 24.2, 0.2, 0.0}, {"N", 27.0, 1.0, 0.0}}),
    };
}

TEST(ScoringByDOPE, SixResiduesEqualASumWorkedInTheTest) {
    dopetest::ScratchDir dir;
    const std::string path = dir.write("dope.par", fixtureTable());
    ScoringByDOPE term;
    testing::internal::CaptureStderr();
    term.Init(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Successfully read file: " + path + " with n_bins=30 max_atom_code=36\n");
    std::vector<RESIDUE> prot = sixResidues();

    // Pair sum: residue pairs whose sum is repulsive.
    double pairs = 0.0;
    int repulsive = 0, attractive = 0;
    for (std::size_t i = 0; i < prot.size(); ++i)
        for (std::size_t j = i + 1; j < prot.size(); ++j) {
            double e = 0.0;
            bool stop = false;
            for (const ATOM& a : prot[i].arrAtoms) {
                if (a.name.empty()) continue;
                for (const ATOM& b : prot[j].arrAtoms) {
                    if (b.name.empty()) continue;
                    const double d = dist(a, b);
                    if (d > 25.0) {
                        stop = true;
                        break;
                    }
                    e += expectedPair(prot[i].name, a.name, prot[j].name, b.name, d);
                }
                if (stop) break;
            }
            if (e > 0.0) {
                pairs += e;
                ++repulsive;
            } else {
                ++attractive;
            }
        }
    ASSERT_GT(repulsive, 2);
    ASSERT_GT(attractive, 2);

    // Compactness from the atoms' centre, the Cα distances and the Cβ distances.
    double cx = 0, cy = 0, cz = 0;
    int atoms = 0;
    for (const RESIDUE& r : prot)
        for (const ATOM& a : r.arrAtoms)
            if (!a.name.empty()) {
                cx += a.x;
                cy += a.y;
                cz += a.z;
                ++atoms;
            }
    cx /= atoms;
    cy /= atoms;
    cz /= atoms;
    ATOM centre = makeAtom("X", cx, cy, cz);
    std::vector<double> d;
    for (const RESIDUE& r : prot) d.push_back(dist(*r.findAtom("CA"), centre));
    double mean = 0, sq = 0;
    for (double x : d) {
        mean += x / d.size();
        sq += x * x / d.size();
    }
    double var = 0;
    for (double x : d) var += (x - mean) * (x - mean) / (d.size() - 1);
    const double rg = std::sqrt(sq), ru = std::max(2.5, std::sqrt(var));
    double hydro = 0, other = 0;
    int nh = 0, no = 0;
    for (const RESIDUE& r : prot) {
        const ATOM* cb = r.findAtom("CB");
        if (!cb) continue;
        const double q = std::pow(dist(*cb, centre), 4);
        if (r.name == "ALA" || r.name == "LEU") hydro += q, ++nh;
        else other += q, ++no;
    }
    const double br = std::sqrt(hydro / nh) / std::sqrt(other / no);
    ASSERT_TRUE(br >= 0.8 || rg >= 12.0);  // no hydrogen-bond bonus: no HN anyway

    const double expected = pairs + 100.0 * br * ru * rg;
    std::string seq = "ASGLAL", ss = "CCCCCC";
    EXPECT_NEAR(term.evaluate(seq, ss, prot, 3), expected, 1e-6 * expected);
    EXPECT_NEAR(term.rg, rg, 1e-5);
    EXPECT_NEAR(term.ru, ru, 1e-5);
    EXPECT_NEAR(term.br, br, 1e-5);
    EXPECT_TRUE(term.calc_pw);
    // The per-pair helper is the same sum for one pair.
    EXPECT_NEAR(term.calcResidueDOPE(prot[0], prot[1]),
                [&] {
                    double e = 0;
                    for (const ATOM& a : prot[0].arrAtoms)
                        for (const ATOM& b : prot[1].arrAtoms)
                            e += expectedPair("ALA", a.name, "SER", b.name, dist(a, b));
                    return e;
                }(),
                1e-9);
}

TEST(ScoringByDOPE, ClashMarkRepulsiveOnlyAndTheSpreadFloor) {
    // Two Cα 3.25 Å apart sit on the centre of bin 6; no CB, so br is 1 and
    // the compactness term is 100 × 1 × 2.5 × 1.625.
    struct Case {
        double bin6, expected;
    };
    const Case cases[] = {{10.0, 1000.0 + 406.25}, {9.0, 9.0 + 406.25}, {-3.0, 406.25}};
    for (const Case& c : cases) {
        dopetest::ScratchDir dir;
        const std::string path =
            dir.write("t.par", dopetest::record("GLY", "CA", "GLY", "CA", [&](int b) { return b == 6 ? c.bin6 : 0.0; }));
        ScoringByDOPE term;
        testing::internal::CaptureStderr();
        term.Init(path);
        testing::internal::GetCapturedStderr();
        std::vector<RESIDUE> prot = {residue("GLY", 0, {{"CA", 0, 0, 0}}), residue("GLY", 1, {{"CA", 3.25, 0, 0}})};
        EXPECT_DOUBLE_EQ(term.evaluate(prot), c.expected) << c.bin6;
        EXPECT_EQ(term.ru, 2.5);
        EXPECT_EQ(term.br, 1.0);
    }
    ScoringByDOPE empty;  // no table: the compactness term alone
    std::vector<RESIDUE> one = {residue("ALA", 0, {{"CA", 1, 2, 3}})};
    EXPECT_EQ(empty.evaluate(one), 0.0);
}

TEST(ScoringByDOPE, ATailPairThatCrossesTheCutoffIsScoredAfresh) {
    // Every Cα pair within 15 Å adds 2 (falling to 1 at the cut-off). Residue 0 lies far off and moves;
    // residues 1-5 are the rigid tail, but residue 5's Cα, 3e-5 Å inside the
    // cut-off of residue 2's, lies 3e-5 Å beyond it after the move (within
    // the tail's rounding). The pair's value must be a fresh evaluation's, 0.
    dopetest::ScratchDir dir;
    const std::string path = dir.write("t.par", dopetest::flat("GLY", "CA", "GLY", "CA", 2.0));
    const auto chain = [](double residue0x, double beyond) {
        const double d = 15.0 + beyond;
        return std::vector<RESIDUE>{
            residue("GLY", 0, {{"CA", residue0x, 40, 40}}), residue("GLY", 1, {{"CA", 0, 0, 0}}),
            residue("GLY", 2, {{"CA", 3.8, 0, 0}}),          residue("GLY", 3, {{"CA", 7.6, 1, 0}}),
            residue("GLY", 4, {{"CA", 11, 3, 0}}),           residue("GLY", 5, {{"CA", 3.8 + 0.6 * d, 0.8 * d, 0}})};
    };
    ScoringByDOPE term, oracle;
    testing::internal::CaptureStderr();
    term.Init(path);
    oracle.Init(path);
    testing::internal::GetCapturedStderr();
    oracle.setIncremental(false);
    std::vector<RESIDUE> before = chain(40, -3e-5), after = chain(41, 3e-5);
    EXPECT_EQ(term.evaluate(before), oracle.evaluate(before));
    const double value = term.evaluate(after);
    EXPECT_EQ(term.reusedResidues(), 5);  // the tail's pairs were considered for reuse
    EXPECT_EQ(value, oracle.evaluate(after));
    // What a reused value would have kept: the pair's 1 at the cut-off
    // (halfway past the last bin's centre), give or take the shape terms'
    // change with the Cα.
    std::vector<RESIDUE> inside = chain(41, -3e-5);
    EXPECT_NEAR(oracle.evaluate(inside) - value, 1.0, 0.05);
}

// A chain of n residues without atoms, with donor d (N, HN) and acceptor a
// (C, O) on one line for a hydrogen bond of the given H···O distance (both
// angles 0).
std::vector<RESIDUE> bondChain(int n, int donor, int acceptor, double ho, bool withHN = true, bool withC = true,
                               bool hOnN = false) {
    std::vector<RESIDUE> prot;
    for (int i = 0; i < n; ++i) prot.push_back(residue("ALA", i, {}, -120.0, 130.0));
    std::vector<AtomSpec> d = {{"N", hOnN ? 0.0 : -1.0, 0, 0}};
    if (withHN) d.push_back({"HN", 0, 0, 0});
    std::vector<AtomSpec> a = {{"O", ho, 0, 0}};
    if (withC) a.push_back({"C", 1.23 + ho, 0, 0});
    for (const AtomSpec& s : d) prot[donor].addAtom(makeAtom(s.name, s.x, s.y, s.z));
    for (const AtomSpec& s : a) prot[acceptor].addAtom(makeAtom(s.name, s.x, s.y, s.z));
    return prot;
}

TEST(ScoringByDOPE, HydrogenBondBonus) {
    const double straight = -std::sqrt(2.0) * 90.0;  // both angles 0
    struct Case {
        const char* what;
        std::vector<RESIDUE> prot;
        double expected;
    };
    auto helix = [](std::vector<RESIDUE> p, int i) {
        p[i].phi = -60.0;
        p[i].psi = -45.0;
        return p;
    };
    const Case cases[] = {
        {"donor 5, acceptor 0", bondChain(6, 5, 0, 2.0), straight},
        {"donor 0, acceptor 5", bondChain(6, 0, 5, 2.0), straight},
        {"H-O at 2.6", bondChain(6, 5, 0, 2.6), 0.0},
        {"H-O at 1.7", bondChain(6, 5, 0, 1.7), 0.0},
        {"H-O at 2.59", bondChain(6, 5, 0, 2.59), straight},
        {"no HN (proline)", bondChain(6, 5, 0, 2.0, false), 0.0},
        {"acceptor without C", bondChain(6, 5, 0, 2.0, true, false), 0.0},
        {"HN on N: undefined angle", bondChain(6, 5, 0, 2.0, true, true, true), 0.0},
        {"i, i+2 never", bondChain(16, 8, 6, 2.0), 0.0},
        {"i, i+4 inside the chain", bondChain(16, 10, 6, 2.0), straight},
        {"i, i+4 near the start", bondChain(16, 5, 1, 2.0), 0.0},
        {"i, i+3 near the end", bondChain(16, 15, 12, 2.0), 0.0},
        {"i, i+4 with a helical residue", helix(bondChain(16, 10, 6, 2.0), 10), 0.0},
        {"i, i+5 with helical residues", helix(helix(bondChain(16, 11, 6, 2.0), 11), 6), straight},
    };
    for (const Case& c : cases) {
        ScoringByDOPE term;
        EXPECT_NEAR(term.hbonds(c.prot), c.expected, 1e-3) << c.what;
    }
    // Bent: N→H at right angles to N→C and C→O at right angles to C→N,
    // H···O 2.33 Å; both angles 90 give nothing.
    std::vector<RESIDUE> bent;
    for (int i = 0; i < 6; ++i) bent.push_back(residue("ALA", i, {}));
    bent[5].addAtom(makeAtom("N", 0, 0, 0));
    bent[5].addAtom(makeAtom("HN", 0, 1, 0));
    bent[0].addAtom(makeAtom("C", 2, 0, 0));
    bent[0].addAtom(makeAtom("O", 2, 1, 1.2));
    ScoringByDOPE term;
    EXPECT_EQ(term.hbonds(bent), 0.0);
}

}  // namespace
