// The distance limit against the square root it stands for, where the two
// could part: around the limit, at its exact square and the neighbouring
// doubles, and for limits and distances that are 0, negative, infinite or
// not a number.
#include "common/AtomDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(DistanceLimit, AnswersAsTheSquareRootDoes) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int tested = 0;
    for (double r : {0.0, 1e-300, 1.0, 2.6, 3.2, 7.0, 10.3, 1e6, -1.0, inf, nan}) {
        const DistanceLimit limit(r);
        std::vector<double> d2s = {0.0, -0.0, inf, nan, 1e-300, 1e300};
        if (std::isfinite(r)) {
            const double sq = r * r;
            d2s.insert(d2s.end(), {sq, std::nextafter(sq, inf), std::nextafter(sq, 0.0)});
            for (int k = 0; k < 2000; ++k) d2s.push_back(std::fabs(sq * (1.0 + unit(rng) * (k < 1000 ? 1e-11 : 0.5))));
        }
        for (double d2 : d2s) {
            EXPECT_EQ(limit.within(d2), std::sqrt(d2) <= r) << r << " " << d2;
            EXPECT_EQ(limit.below(d2), std::sqrt(d2) < r) << r << " " << d2;
            EXPECT_EQ(distanceBelow(d2, r), std::sqrt(d2) < r) << r << " " << d2;
            ++tested;
        }
    }
    EXPECT_GT(tested, 10000);
}

}  // namespace
