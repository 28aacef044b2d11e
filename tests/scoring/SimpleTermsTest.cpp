/*
 * Checks three simple scoring terms through their public calls: a radius term, a clash counter and
 * a term with constant results. Expected values come from closed formulas, hand-placed points or a
 * second, slower count, so the random chains need no stored results. Each form of evaluate is held
 * to the static helper or count behind it, which keeps the entry points of a term in step.
 */
#include "scoring/ScoringByClashes.h"
#include "scoring/ScoringByRadius.h"
#include "scoring/ScoringBySS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Points are independent draws from a cube of side 20, so neighbours are not at bond length. The
// seed resets the process-wide drand48 state. C++ leaves open the order in which the three
// arguments are drawn, so a test must not depend on particular coordinates.
std::vector<Vector3> randomChain(int n, unsigned seed) {
    srand48(seed);
    std::vector<Vector3> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(float(drand48() * 20), float(drand48() * 20), float(drand48() * 20));
    return pts;
}

TEST(ScoringByRadius, NativeEstimate) {
    ScoringByRadius r;
    std::string ss;
    // Values are rounded to two decimals, hence the tolerance of half a last digit; the exact
    // formula is compared separately.
    const std::pair<int, double> cases[] = {{50, 9.73}, {100, 12.66}, {200, 16.47}};
    for (const auto& [len, expected] : cases) {
        std::string seq(static_cast<size_t>(len), 'A');
        EXPECT_NEAR(r.estimateNativeScore(seq, ss), expected, 0.005) << len;
        EXPECT_DOUBLE_EQ(r.estimateNativeScore(seq, ss), 2.2 * std::pow(len, 0.38));
    }
}

TEST(ScoringByRadius, ResidueFormsMatchTheCoordinateForm) {
    std::vector<Vector3> pts = randomChain(12, 3);
    std::vector<RESIDUE> res;
    for (const Vector3& p : pts) {
        RESIDUE r;
        ATOM ca;
        ca.name = "CA";
        ca.x = p.x;
        ca.y = p.y;
        ca.z = p.z;
        r.addAtom(ca);
        res.push_back(r);
    }
    ScoringByRadius term;
    std::string seq, ss;
    const double expected = ScoringFunction::CalculateRadius(pts);
    EXPECT_DOUBLE_EQ(term.evaluate(seq, ss, pts), expected);
    EXPECT_DOUBLE_EQ(term.evaluate(res), expected);
    // The index 5 does not shorten the chain: the radius is still that of all twelve residues.
    EXPECT_DOUBLE_EQ(term.evaluate(seq, ss, res, 5), expected);

    // A residue lacking CA enters as the origin.
    res.push_back(RESIDUE());
    // The matching point keeps both counts at 13; skipping the residue instead would change the
    // divisor as well as the sum.
    pts.emplace_back(0.0f, 0.0f, 0.0f);
    EXPECT_DOUBLE_EQ(term.evaluate(res), ScoringFunction::CalculateRadius(pts));
}

TEST(ScoringByRadius, InvariantUnderRigidMotion) {
    std::vector<Vector3> pts = randomChain(20, 11);
    std::vector<Vector3> moved;
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (const Vector3& p : pts)
        moved.emplace_back(float(c * p.x - s * p.y + 5.0), float(s * p.x + c * p.y - 3.0), p.z + 2.0f);
    ScoringByRadius term;
    std::string seq, ss;
    // The moved coordinates are rounded to float, so the two radii agree only to a small
    // tolerance.
    EXPECT_NEAR(term.evaluate(seq, ss, pts), term.evaluate(seq, ss, moved), 1e-4);
}

struct ClashCase {
    const char* what;
    std::vector<Vector3> chain;
    int clashes;
};

// A clash is a pair at least two apart in the chain and strictly closer than 4.0. Four points on
// one spot therefore give three, (0,2), (0,3) and (1,3), out of six pairs.
TEST(ScoringByClashes, CountAndCheckAgree) {
    const std::vector<ClashCase> cases = {
        {"straight line 3.8 apart", {{0, 0, 0}, {3.8f, 0, 0}, {7.6f, 0, 0}}, 0},
        {"third point 3.9 from the first", {{0, 0, 0}, {3.8f, 0, 0}, {0, 3.9f, 0}}, 1},
        {"third point exactly 4.0 from the first", {{0, 0, 0}, {3.8f, 0, 0}, {0, 4.0f, 0}}, 0},
        {"neighbours closer than 4 never clash", {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, 0},
        {"two points", {{0, 0, 0}, {0, 0, 0}}, 0},
        {"empty", {}, 0},
        {"all on one spot", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScoringByClashes::countClashes(c.chain), c.clashes) << c.what;
        EXPECT_EQ(ScoringByClashes::checkClashes(c.chain), c.clashes > 0) << c.what;
        ScoringByClashes term;
        std::string seq, ss;
        std::vector<Vector3> chain = c.chain;
        EXPECT_EQ(term.evaluate(seq, ss, chain), double(c.clashes)) << c.what;
    }
}

TEST(ScoringByClashes, CountMatchesBruteForceOnRandomChains) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::vector<Vector3> pts = randomChain(40, seed);
        // Testing k + 2 <= i counts each pair once and avoids i - k, which would wrap around for
        // unsigned indices when k exceeds i.
        int expected = 0;
        for (size_t i = 0; i < pts.size(); ++i)
            for (size_t k = 0; k < pts.size(); ++k)
                if (k + 2 <= i && pts[i].getDistance(pts[k]) < 4.0f) ++expected;
        EXPECT_EQ(ScoringByClashes::countClashes(pts), expected);
        EXPECT_EQ(ScoringByClashes::checkClashes(pts), expected > 0);
    }
}

// The scores do not depend on the input: an all-H string still gives 0.0, as does a null protein,
// and the native estimate is a fixed -1.0.
TEST(ScoringBySS, ConstantValues) {
    ScoringBySS term;
    std::string seq = "AAAA", ss = "HHHH";
    std::vector<Vector3> pts = randomChain(4, 1);
    EXPECT_EQ(term.estimateNativeScore(seq, ss), -1.0);
    EXPECT_EQ(term.evaluate(seq, ss, pts), 0.0);
    EXPECT_EQ(term.evaluate(seq, ss, static_cast<BALL::Protein*>(nullptr)), 0.0);
}

}  // namespace
