// The perpendicular deviation's fast comparisons against the exact value.
#include "potentials/dope/PerpendicularDeviation.h"

#include "scoring/VectorAngle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.141592653589793;

TEST(PerpendicularDeviation, RoughAngleIsCloseEverywhere) {
    double worst = 0.0;
    for (int k = -200000; k <= 200000; ++k) {
        const float c = static_cast<float>(k / 200000.0);
        worst = std::max(worst, std::fabs(roughAngleOfCosine(c, kPi) - angleOfCosine(c, kPi)));
    }
    EXPECT_LT(worst, 0.004);
    // Past ±1 through rounding: 0 and 180 degrees, as the exact angle.
    EXPECT_EQ(roughAngleOfCosine(1.0000001f, kPi), 0.0);
    EXPECT_EQ(roughAngleOfCosine(-1.0000001f, kPi), 180.0);
}

TEST(PerpendicularDeviation, ComparisonsAnswerAsTheExactValue) {
    // Pairs of angles whose deviation lands within ±0.2 degrees of each
    // threshold in steps finer than the approximation's margin, seen through
    // their single-precision cosines.
    int near = 0;
    for (double threshold : {40.0, 70.0, 90.0})
        for (int side = 0; side < 40; ++side) {
            const double phi = side * kPi / 80.0;  // direction around (90, 90)
            for (int k = -400; k <= 400; ++k) {
                const double r = threshold + k * 5e-4;
                const double a = 90.0 + r * std::cos(phi), b = 90.0 - r * std::sin(phi);
                if (a < 0.0 || b < 0.0 || a > 180.0 || b > 180.0) continue;
                const PerpendicularDeviation d(static_cast<float>(std::cos(a * kPi / 180.0)),
                                               static_cast<float>(std::cos(b * kPi / 180.0)), kPi);
                ASSERT_EQ(d.above(threshold), d.exact() > threshold) << threshold << " " << a << " " << b;
                near += std::fabs(d.exact() - threshold) < 0.05;
            }
        }
    EXPECT_GT(near, 1000);
    // Both vectors across the line: 0; both along it: 127.
    EXPECT_NEAR(PerpendicularDeviation(0.0f, 0.0f, kPi).exact(), 0.0, 1e-4);
    EXPECT_NEAR(PerpendicularDeviation(1.0f, -1.0f, kPi).exact(), 90.0 * std::sqrt(2.0), 1e-4);
}

}  // namespace
