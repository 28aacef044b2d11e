// Unit vectors and angles on known geometry, and the undefined cases.
#include "scoring/VectorAngle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

typedef BALL::TVector3<float> V;

TEST(VectorAngle, KnownAngles) {
    struct Case {
        V a, b;
        double degrees;
    };
    const Case cases[] = {
        {V(1, 0, 0), V(0, 2, 0), 90.0},
        {V(1, 0, 0), V(3, 0, 0), 0.0},
        {V(1, 0, 0), V(-1, 0, 0), 180.0},
        {V(1, 1, 0), V(1, 0, 0), 45.0},
        {V(0, 0, 5), V(1, 0, std::sqrt(3.0f)), 30.0},
    };
    for (const Case& c : cases) {
        const std::optional<double> angle = vectorAngle(c.a, c.b);
        ASSERT_TRUE(angle.has_value());
        EXPECT_NEAR(*angle, c.degrees, 2e-3) << c.degrees;
    }
    // Antiparallel pairs whose rounded cosine falls below -1 are 180
    // degrees, parallel ones above 1 are 0.
    int pastOne = 0;
    for (int k = 1; k < 200; ++k) {
        const V a(0.37f * k, -1.13f + 0.01f * k, 0.7f / k), b = a * -1.7f, c = a * 2.3f;
        const float dotAB = a * b, squares = (a * a) * (b * b);
        pastOne += dotAB / std::sqrt(squares) < -1.0f;
        EXPECT_NEAR(*vectorAngle(a, b), 180.0, 0.05) << k;
        EXPECT_LE(*vectorAngle(a, b), 180.0) << k;
        EXPECT_NEAR(*vectorAngle(a, c), 0.0, 0.05) << k;
    }
    EXPECT_GT(pastOne, 0);
    EXPECT_EQ(*vectorAngle(V(1, 0, 0), V(-1, 0, 0)), 180.0);
    // The engine's own π changes the scale factor only.
    EXPECT_NEAR(*vectorAngle(V(1, 0, 0), V(0, 1, 0), 3.141592653589793), 90.0, 1e-4);
}

TEST(VectorAngle, ZeroLengthOrNonFiniteIsUndefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(vectorAngle(V(0, 0, 0), V(1, 0, 0)).has_value());
    EXPECT_FALSE(vectorAngle(V(1, 0, 0), V(0, 0, 0)).has_value());
    EXPECT_FALSE(vectorAngle(V(nan, 0, 0), V(1, 0, 0)).has_value());
    EXPECT_FALSE(unitVector(V(0, 0, 0)).has_value());
    EXPECT_FALSE(unitVector(V(nan, 1, 0)).has_value());
    const std::optional<V> u = unitVector(V(0, 3, 4));
    ASSERT_TRUE(u.has_value());
    EXPECT_FLOAT_EQ(u->y, 0.6f);
    EXPECT_FLOAT_EQ(u->z, 0.8f);
}

TEST(VectorAngle, DoubleUnitVectorHasAShortestLength) {
    typedef BALL::TVector3<double> D;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(unitVector(D(4e-7, 0, 0), 1e-6).has_value());
    EXPECT_FALSE(unitVector(D(0, 0, 0), 0.0).has_value());
    EXPECT_FALSE(unitVector(D(inf, 0, 0), 1e-6).has_value());
    EXPECT_EQ(unitVector(D(0, -1e-6, 0), 1e-6)->y, -1.0);
    const std::optional<D> u = unitVector(D(0, 3, 4), 1e-6);
    ASSERT_TRUE(u.has_value());
    EXPECT_DOUBLE_EQ(u->y, 0.6);
    EXPECT_DOUBLE_EQ(u->z, 0.8);
}

TEST(VectorAngle, ThresholdAgreesWithTheAngle) {
    // Vectors at angles swept across each threshold in steps finer than the
    // cosine margin, in several orientations, plus parallel, antiparallel
    // and undefined ones: the threshold answers as the angle does.
    for (double threshold : {30.0, 90.0, 140.0}) {
        const AngleThreshold t(threshold, 3.141592653589793);
        int decided = 0;
        for (int k = -3000; k <= 3000; ++k) {
            const double degrees = threshold + k * 1e-4;
            const double r = degrees * M_PI / 180.0;
            const V a(1.0f, 0.25f * (k % 3), -0.5f);
            // b at the given angle from a, in the plane of a and a perpendicular.
            const V an = a / a.getLength();
            V p(-an.y, an.x, 0.0f);
            p /= p.getLength();
            const V b = an * static_cast<float>(std::cos(r)) * 3.0f + p * static_cast<float>(std::sin(r)) * 3.0f;
            const double angle = *vectorAngle(a, b, 3.141592653589793);
            EXPECT_EQ(t.below(a, b), angle < threshold) << threshold << " " << degrees;
            EXPECT_EQ(t.above(a, b), angle > threshold) << threshold << " " << degrees;
            decided += angle < threshold || angle > threshold;
        }
        EXPECT_GT(decided, 5000);
        EXPECT_TRUE(t.below(V(1, 0, 0), V(2, 0, 0)));
        EXPECT_TRUE(t.above(V(1, 0, 0), V(-2, 0, 0)));
        EXPECT_FALSE(t.below(V(0, 0, 0), V(1, 0, 0)));
        EXPECT_FALSE(t.above(V(0, 0, 0), V(1, 0, 0)));
    }
}

}  // namespace
