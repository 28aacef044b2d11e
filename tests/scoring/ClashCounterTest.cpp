// The counter's clash counts against the all-pairs test they replace: dense
// and sparse random clouds of every length (odd and even, so that both the
// paired and the single steps meet clashes), the 4 Å boundary from both
// sides, coinciding points, and coordinates that are not finite or far away.
#include "scoring/ClashCounter.h"
#include "scoring/ScoringByClashes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

typedef BALL::TVector3<float> Vector3;

void expectSameAsAllPairs(ClashCounter& counter, const std::vector<Vector3>& points, const std::string& what) {
    const int all = ScoringByClashes::countClashes(points);
    EXPECT_EQ(counter.count(points), all) << what;
    EXPECT_EQ(counter.any(points), ScoringByClashes::checkClashes(points)) << what;
    EXPECT_EQ(counter.any(points), all > 0) << what;
}

// n points uniform in a cube of the given edge, centred on centre.
std::vector<Vector3> cloud(int n, float edge, float centre) {
    std::vector<Vector3> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(centre + edge * static_cast<float>(drand48() - 0.5), centre + edge * static_cast<float>(drand48() - 0.5),
                       centre + edge * static_cast<float>(drand48() - 0.5));
    return p;
}

}  // namespace

TEST(ClashCounter, CountsWhatTheAllPairsTestCounts) {
    srand48(5);
    ClashCounter counter;  // one counter for every case: its arrays are reused
    struct Case {
        int n;
        float edge, centre;
    } clouds[] = {
        {0, 1, 0}, {1, 1, 0}, {2, 0.5f, 0}, {3, 1, 0},  // too short to clash
        {40, 8, 0},     {200, 30, -17}, {201, 300, 5000},  // dense, across the origin, sparse
        {500, 40, 0.5f}, {61, 4, 4},                        // crowded
    };
    for (const Case& c : clouds)
        for (int repeat = 0; repeat < 5; ++repeat)
            expectSameAsAllPairs(counter, cloud(c.n, c.edge, c.centre),
                                 std::to_string(c.n) + " points, edge " + std::to_string(c.edge));

    // Pairs at 4 Å exactly, just below and just above it, either side of 0.
    const float below = std::nextafter(4.0f, 0.0f), above = std::nextafter(4.0f, 8.0f);
    std::vector<Vector3> edges;
    for (float x : {-8.0f, -4.0f, -0.0f, 0.0f, 4.0f, 8.0f}) {
        edges.emplace_back(x, 0.0f, 0.0f);
        edges.emplace_back(x + below, 0.0f, 0.0f);
        edges.emplace_back(x, above, 0.0f);
        edges.emplace_back(x, 0.0f, 4.0f);
        edges.emplace_back(std::nextafter(x, -100.0f), 0.0f, 0.0f);
    }
    expectSameAsAllPairs(counter, edges, "the 4 A boundary");

    // A chain of 3.8 Å steps folding back on itself, and coinciding points.
    std::vector<Vector3> chain;
    for (int i = 0; i < 120; ++i)
        chain.emplace_back(3.8f * static_cast<float>(i % 12), 4.1f * static_cast<float>((i / 12) % 3), 3.9f * static_cast<float>(i / 36));
    expectSameAsAllPairs(counter, chain, "folded chain");
    expectSameAsAllPairs(counter, std::vector<Vector3>(10, Vector3(1, 2, 3)), "one point ten times");

    // A coordinate that is not finite clashes with nothing; far points count as any.
    std::vector<Vector3> odd = cloud(50, 10, 0);
    odd[7].x = std::numeric_limits<float>::quiet_NaN();
    expectSameAsAllPairs(counter, odd, "a NaN");
    odd[7].x = std::numeric_limits<float>::infinity();
    expectSameAsAllPairs(counter, odd, "an infinity");
    odd[7].x = 3.0e7f;
    odd[9].x = 3.0e7f + 2.0f;
    expectSameAsAllPairs(counter, odd, "far away");
}
