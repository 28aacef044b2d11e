// The Tavik terms that read no table (hydrogen bond, stiffness, burial,
// electrostatics) on traces whose geometry is known by construction.
#include "TavikTestUtil.h"

#include "scoring/ScoringByTavikBurial.h"
#include "scoring/ScoringByTavikElectro.h"
#include "scoring/ScoringByTavikHB.h"
#include "scoring/ScoringByTavikStiff.h"
#include "scoring/TavikTrace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace taviktest;

// Random 3.8 Å steps (drand48) from the walk's last point until it holds n points.
void extendByRandomSteps(std::vector<P3>& walk, std::size_t n) {
    while (walk.size() < n) {
        P3 step(drand48() - 0.5, drand48() - 0.5, drand48() - 0.5);
        step *= 3.8 / step.getLength();
        walk.push_back(walk.back() + step);
    }
}

// A helix of four residues a turn (radius 2.3 Å, rise 1 Å): Cα i + 4 sits
// 4 Å straight above Cα i, side-chain directions point radially outward
// and every plane normal is (0, -1, 2.3) / 2.508 in the residue's frame, so
// for each (i, i + 4): U = 1, V = 1 and both projections 2.3 / 2.508 = 0.917.
// Pairs i + 5 … i + 7 are farther than 5.8 Å.
std::vector<RESIDUE> squareHelix(int n) { return trace(helix(n, 2.3, 1.0, 90.0)); }

double hb(const std::string& ss, std::vector<RESIDUE> chain) {
    ScoringByTavikHB term;
    std::string s = ss, seq = "ignored";
    const double value = term.evaluate(s, chain);
    EXPECT_EQ(term.evaluate(seq, s, chain, 7), value);
    return value;
}

TEST(TavikHB, HelixTurnsBondAsSecondaryStructureAllows) {
    // Ten residues: the pairs (1, 5), (2, 6), (3, 7) and (4, 8).
    const struct {
        const char* ss;
        double expected;
    } cases[] = {
        {"CCCCCCCCCC", -4.0},
        {"HHHHHHHHHH", -6.0},
        {"EEEEEEEEEE", -6.0},
        {"", -4.0},                 // coil past the end
        {"CCCCEEEECC", -1.0 * 3 - 1.5},  // coil i with strand j: lambda -1.0; (4, 8) strand-coil -1.5
        {"CEEEECCCCC", -1.5 * 4},        // strand i with coil j: -1.5
        {"CHHHHEEEEC", 0.0},        // helix never pairs with strand
        {"CEEEEHHHHC", 0.0},
        {"CHCCCHCCCC", -1.5 - 3 * 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(hb(c.ss, squareHelix(10)), c.expected, 1e-6) << c.ss;
    for (int n = 0; n <= 6; ++n) EXPECT_EQ(hb("HHHHHHHHHH", squareHelix(n)), 0.0) << n;
    EXPECT_NEAR(hb("HHHHHHH", squareHelix(7)), -1.5, 1e-6);
}

TEST(TavikHB, ThresholdsAreStrict) {
    const struct {
        const char* what;
        double d, u, v, pi, pj;
        bool bonded;
    } cases[] = {
        {"inside every limit", 5.0, 0.5, 0.5, 0.95, 0.95, true},
        {"distance exactly 5.8", 5.8, 0.5, 0.5, 0.95, 0.95, false},
        {"side chains at right angles", 5.0, 0.0, 0.5, 0.95, 0.95, false},
        {"normals exactly 0.43", 5.0, 0.5, 0.43, 0.95, 0.95, false},
        {"normals just above 0.43", 5.0, 0.5, 0.4300001, 0.95, 0.95, true},
        {"first projection exactly 0.9", 5.0, 0.5, 0.5, 0.9, 0.95, false},
        {"second projection exactly 0.9", 5.0, 0.5, 0.5, 0.95, 0.9, false},
    };
    for (const auto& c : cases) EXPECT_EQ(tavikHydrogenBonded(c.d, c.u, c.v, c.pi, c.pj), c.bonded) << c.what;
}

TEST(TavikHB, RandomWalksScoreWhatEveryPairGives) {
    // Compact random walks of 3.8 Å steps and nudged helices with random
    // secondary structure, against every pair's tests taken in turn.
    srand48(31);
    int bonded = 0;
    for (int trial = 0; trial < 20; ++trial) {
        // Every other trial a square helix with its points nudged by up to 0.4 Å.
        std::vector<P3> walk{P3(0, 0, 0)};
        if (trial % 2 == 0) {
            walk = helix(60, 2.3, 1.0, 90.0);
            for (P3& p : walk) p += P3(drand48() - 0.5, drand48() - 0.5, drand48() - 0.5) * 0.8;
        }
        extendByRandomSteps(walk, 60);
        std::string ss;
        for (std::size_t k = 0; k < walk.size(); ++k) ss += "HHEECCC"[lrand48() % 7];
        TavikTrace t;
        t.readAtoms(trace(walk));
        ASSERT_TRUE(t.buildVectors(true));
        double expected = 0.0;
        for (int i = 1; i <= 60 - 4; ++i)
            for (int j = i + 4; j <= 60 - 2; ++j) {
                const char si = ss[i], sj = ss[j];
                if ((si == 'H' && sj == 'E') || (si == 'E' && sj == 'H') || (si == 'H' && sj == 'H' && j != i + 4))
                    continue;
                const P3 r = t.P(j) - t.P(i);
                const double d = r.getLength(), u = t.d(i) * t.d(j), v = std::fabs(t.p(i) * t.p(j));
                if (d == 0.0 || !tavikHydrogenBonded(d, u, v, std::fabs(t.p(i) * r) / d, std::fabs(t.p(j) * r) / d))
                    continue;
                expected += (si == 'H' || si == 'E' ? -1.5 : -1.0) * u * v;
                ++bonded;
            }
        EXPECT_EQ(hb(ss, trace(walk)), expected) << trial;
    }
    EXPECT_GT(bonded, 20);
}

TEST(TavikTraceTerms, DegenerateTracesGiveZero) {
    const std::vector<std::vector<P3>> traces = {
        {{0, 0, 0}, {3, 2, 0}, {3, 2, 0}, {6, 0, 0}, {9, 2, 0}, {12, 0, 0}, {15, 2, 0}, {18, 0, 0}},
        {{0, 0, 0}, {4e-7, 0, 0}, {3, 2, 0}, {6, 0, 0}, {9, 2, 0}, {12, 0, 0}, {15, 2, 0}, {18, 0, 0}},
        {{0, 0, 0}, {3, 2, 0}, {6, 4, 0}, {9, 2, 0}, {12, 0, 0}, {15, 2, 0}, {18, 0, 0}, {21, 2, 0}},
    };
    for (const auto& points : traces) {
        std::vector<RESIDUE> chain = trace(points);
        std::string ss(points.size(), 'E');
        ScoringByTavikHB hbTerm;
        ScoringByTavikStiff stiff;
        EXPECT_EQ(hbTerm.evaluate(ss, chain), 0.0);
        EXPECT_EQ(stiff.evaluate(ss, chain), 0.0);
    }
}

double stiffness(const std::string& ss, std::vector<RESIDUE> chain) {
    ScoringByTavikStiff term;
    std::string s = ss, seq;
    const double value = term.evaluate(s, chain);
    EXPECT_EQ(term.evaluate(seq, s, chain, 3), value);
    return value;
}

TEST(TavikStiff, SquareHelixWorkedByHand) {
    // Eight residues of the square helix, coil. u(i)·u(i+4) = 1 (i < 3),
    // d(i)·d(i+2) = -1 (0 < i < 5), and theta1 = 1 (i < 4): u(i)·u(i+2) =
    // (1 - 2·2.3²)/L² < 0, u(i)·u(i+3) = 1/L² > 0, |w4| = 4 < 7.5.
    // Radius sqrt((8·2.3² + 42)/7) = 3.471; distances to the centre
    // sqrt(2.3² + (i - 3.5)²): residue 0 lies outside (4.19), 1 … 6 inside.
    //   i:      0          1        2        3       4
    //   0.5·(-1-0-1) + (-1+1-1) + (-1+1-1) + (0+1-1) + (0+1-0) = -2
    EXPECT_NEAR(stiffness("CCCCCCCC", squareHelix(8)), -2.0, 1e-6);
    EXPECT_EQ(stiffness("", squareHelix(1)), 0.0);
    EXPECT_EQ(stiffness("", {}), 0.0);
}

TEST(TavikStiff, WindowLengthsOfHelixAndStrand) {
    // Changing only ss[0] changes only theta2 of residue 0, which is never weighted.
    std::vector<P3> points = {{0, 0, 0},   {1.5, 1, 0}, {3, 0, 0},   {4.5, 1, 0},
                              {6, 0, 0},   {7.5, 1, 0}, {9, 1, 0},   {10.5, 0, 0}};
    const double coil = stiffness("CCCCCCCC", trace(points));
    EXPECT_NEAR(stiffness("HCCCCCCC", trace(points)) - coil, 0.0, 1e-12) << "w7 exactly 10.5";
    points[7] = P3(12.5, 0, 0);
    EXPECT_NEAR(stiffness("HCCCCCCC", trace(points)) - stiffness("CCCCCCCC", trace(points)), 2.0, 1e-12);
    // A strand window w6 = (9, 1, 0) from 19.1: 19.1 - sqrt(82).
    EXPECT_NEAR(stiffness("ECCCCCCC", trace(points)) - stiffness("CCCCCCCC", trace(points)),
                19.1 - std::sqrt(82.0), 1e-6);
}

// The stiffness energy written out from its definition with plain vectors:
// side-chain directions as the outer bisector of the two bonds at a Cα,
// plane normals as the cross product of the two bonds, the radius from the
// spread about the centre. Counts how often theta1, theta2 and theta3 fire.
struct StiffReference {
    int theta1 = 0, theta2 = 0, theta3 = 0;

    double operator()(const std::string& ss, const std::vector<P3>& given) {
        const int n = static_cast<int>(given.size());
        if (n <= 1) return 0.0;
        std::vector<P3> P;
        for (const P3& g : given) P.emplace_back(float(g.x), float(g.y), float(g.z));
        const auto unit = [](const P3& v) { return v / v.getLength(); };
        const auto letter = [&](int k) { return k < int(ss.size()) ? ss[std::size_t(k)] : 'C'; };
        P3 centre;
        float cx = 0, cy = 0, cz = 0;
        for (const P3& p : P) cx += float(p.x), cy += float(p.y), cz += float(p.z);
        centre.set(cx / float(n), cy / float(n), cz / float(n));
        P3 mean;
        for (const P3& p : P) mean += p;
        mean /= n;
        double spread = 0;
        for (const P3& p : P) spread += (p - mean).getSquareLength();
        const double rg = std::sqrt(spread / (n - 1));
        const auto u = [&](int k) { return unit(P[k + 1] - P[k]); };
        const auto d = [&](int m) { return unit(-(unit(P[m - 1] - P[m]) + unit(P[m + 1] - P[m]))); };
        const auto p = [&](int m) { return unit((P[m + 1] - P[m]) % (P[m - 1] - P[m])); };
        const auto w = [&](int k, int span) { return P[k + span] - P[k]; };
        double E = 0;
        for (int i = 0; i + 1 < n; ++i) {
            const double term1 = i + 5 < n ? u(i) * u(i + 4) : 0.0;
            const double term2 = i > 0 && i + 3 < n ? d(i) * d(i + 2) : 0.0;
            bool t1 = false;
            if (i + 4 < n) {
                const double len = w(i, 4).getLength();
                t1 = (u(i) * u(i + 2) < 0 && u(i) * u(i + 3) > 0 && len < 7.5) ||
                     (i > 0 && p(i) * p(i + 1) < 0 && p(i) * p(i + 2) > 0 && len > 11.0);
            }
            double t2 = 0;
            if (i + 7 < n && letter(i) == 'H') t2 = std::fabs(w(i, 7).getLength() - 10.5);
            else if (i + 6 < n && letter(i) == 'E') t2 = std::fabs(w(i, 6).getLength() - 19.1);
            const bool t3 = i + 12 < n && w(i, 4) * w(i + 4, 4) < 0 && w(i + 4, 4) * w(i + 8, 4) > 0 &&
                            w(i, 4) * w(i + 8, 4) > 0;
            theta1 += t1;
            theta2 += t2 != 0;
            theta3 += t3;
            const double lambda = rg > (centre - P[i]).getLength() ? 1.0 : 0.5;
            E += t2 + lambda * (-term1 - term2 - (t1 ? 1 : 0)) + (t3 ? 1 : 0);
        }
        return E;
    }
};

TEST(TavikStiff, MatchesTheDefinitionOnVariedChains) {
    // Thirteen residues whose windows w4(0), w4(4), w4(8) are (4, 4, 0),
    // (-4, 0, 4) and (4, 4, 8): residue 0 adds the window-pattern penalty.
    std::vector<P3> pattern;
    const P3 corners[4] = {{0, 0, 0}, {4, 4, 0}, {0, 4, 4}, {4, 8, 12}};
    for (int w = 0; w < 3; ++w)
        for (int k = 0; k < 4; ++k) {
            const P3 a = corners[w], b = corners[w + 1];
            pattern.push_back(a + (b - a) * (k / 4.0) + P3(k % 2, 0, 0.5 * (k % 2)));
        }
    pattern.push_back(corners[3]);
    // A compact random walk of 3.8 Å steps, seeded.
    srand48(20);
    std::vector<P3> walk{P3(0, 0, 0)};
    extendByRandomSteps(walk, 40);
    std::string walkSS;
    for (std::size_t k = 0; k < walk.size(); ++k) walkSS += "HHHEEECCC"[lrand48() % 9];

    StiffReference reference;
    const struct {
        const char* what;
        std::string ss;
        std::vector<P3> points;
    } cases[] = {
        {"window pattern", "CCCCCCCCCCCCC", pattern},
        {"random walk", walkSS, walk},
        {"square helix, mixed", "CHHHHHHHHEEEEEEEECC", helix(19, 2.3, 1.0, 90.0)},
        {"alpha helix", "HHHHHHHHHHHHHHHHHHHH", helix(20, 2.3, 1.5, 100.0)},
        {"zigzag strand", "EEEEEEEEEEEEEE", zigzag(14)},
    };
    for (const auto& c : cases) EXPECT_NEAR(stiffness(c.ss, trace(c.points)), reference(c.ss, c.points), 1e-9) << c.what;
    EXPECT_EQ(reference.theta3 > 0 && reference.theta1 > 0 && reference.theta2 > 0, true)
        << "theta1 " << reference.theta1 << ", theta2 " << reference.theta2 << ", theta3 " << reference.theta3;
}

TEST(TavikBurial, AlwaysZero) {
    ScoringByTavikBurial term;
    std::vector<RESIDUE> none, some = squareHelix(12);
    std::string seq = "AAAA", ss = "HHHH";
    EXPECT_EQ(term.evaluate(none), 0.0);
    EXPECT_EQ(term.evaluate(some), 0.0);
    EXPECT_EQ(term.evaluate(seq, ss, some, 0), 0.0);
}

// n zigzag residues named ALA; the listed ones renamed with a side-chain centre.
std::vector<RESIDUE> charged(int n, std::initializer_list<std::tuple<int, const char*, P3>> sites) {
    std::vector<RESIDUE> chain = trace(zigzag(n));
    for (const auto& [k, name, sg] : sites) {
        chain[static_cast<std::size_t>(k)].name = name;
        chain[static_cast<std::size_t>(k)].addAtom(makeAtom("SG", sg.x, sg.y, sg.z));
    }
    return chain;
}

double electro(std::vector<RESIDUE> chain) {
    ScoringByTavikElectro term;
    std::string ss, seq;
    const double value = term.evaluate(ss, chain);
    EXPECT_EQ(term.evaluate(seq, ss, chain, 2), value);
    return value;
}

TEST(TavikElectro, ScreenedPairsOfChargedSideChains) {
    const double at15 = std::exp(-1.0) / 15.0;
    EXPECT_NEAR(at15, 0.02453, 5e-6);
    const P3 o(0, 0, 0), x15(15, 0, 0), x3(0, 3, 4);
    EXPECT_DOUBLE_EQ(electro(charged(9, {{1, "ASP", o}, {7, "LYS", x15}})), at15);
    EXPECT_DOUBLE_EQ(electro(charged(9, {{1, "ASP", o}, {7, "ASP", x15}})), at15);
    EXPECT_DOUBLE_EQ(electro(charged(9, {{1, "GLU", o}, {7, "ARG", x15}})), at15);
    // Residue 7 is the last one a nine-residue chain can pair (j <= n - 2).
    EXPECT_EQ(electro(charged(8, {{1, "ASP", o}, {7, "LYS", x15}})), 0.0);
    // Five apart never count, six apart do; residue 0 never takes part.
    EXPECT_EQ(electro(charged(12, {{1, "ASP", o}, {6, "LYS", x15}})), 0.0);
    EXPECT_EQ(electro(charged(12, {{0, "ASP", o}, {7, "LYS", x15}})), 0.0);
    // Uncharged, without a side-chain centre, or on the same spot: nothing.
    EXPECT_EQ(electro(charged(9, {{1, "ASN", o}, {7, "LYS", x15}})), 0.0);
    std::vector<RESIDUE> noSG = charged(9, {{1, "ASP", o}});
    noSG[7].name = "LYS";
    EXPECT_EQ(electro(noSG), 0.0);
    EXPECT_EQ(electro(charged(9, {{1, "ASP", o}, {7, "LYS", o}})), 0.0);
    // Three pairs: (1, 7) at 15 Å, (1, 8) at 5 Å and (2, 8) at |(15,0,0) - (0,3,4)|.
    const double d28 = std::sqrt(15.0 * 15 + 9 + 16);
    EXPECT_NEAR(electro(charged(10, {{1, "ASP", o}, {2, "ARG", x15}, {7, "LYS", x15}, {8, "GLU", x3}})),
                at15 + std::exp(-5.0 / 15) / 5 + std::exp(-d28 / 15) / d28, 1e-12);
    EXPECT_EQ(electro(charged(4, {})), 0.0);
}

}  // namespace
