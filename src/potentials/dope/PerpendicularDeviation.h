// How far two vectors stand from across the line between two residues: with
// a and b their angles to that line in degrees, sqrt((a - 90)² + (b - 90)²),
// near 0 when both are perpendicular to it and about 127 when both lie along
// it. The backbone pair classifications compare it with thresholds for every
// residue pair; a comparison first reads a bounded approximation of the two
// arc cosines (Abramowitz & Stegun 4.4.45, within 6.7e-5 rad) and takes the
// exact angles only near the threshold, so it answers as the exact value
// would at a fraction of the cost.
#pragma once

#include <cmath>

class PerpendicularDeviation {
public:
    // From the cosines of the two angles (vectorCosine); the angles are
    // angleOfCosine's with the given π.
    PerpendicularDeviation(float cosineA, float cosineB, double pi);

    double exact() const;
    // Whether exact() > degrees.
    bool above(double degrees) const {
        if (mRough > degrees + kMargin) return true;
        if (mRough < degrees - kMargin) return false;
        return exact() > degrees;
    }

private:
    // Far above the approximation's error (0.004 degrees on each angle).
    static constexpr double kMargin = 0.05;

    static double deviation(double a, double b) { return std::sqrt((a - 90.0) * (a - 90.0) + (b - 90.0) * (b - 90.0)); }

    float mCosineA, mCosineB;
    double mPi;
    double mRough;
};

// angleOfCosine within 0.004 degrees, without an arc cosine.
inline double roughAngleOfCosine(float cosine, double pi) {
    if (cosine > 1.0f) return 0.0;
    if (cosine < -1.0f) return 180.0;
    const double x = std::fabs(static_cast<double>(cosine));
    const double r = std::sqrt(1.0 - x) * (1.5707288 + x * (-0.2121144 + x * (0.0742610 - 0.0187293 * x)));
    return (cosine < 0.0f ? pi - r : r) * 180.0 / pi;
}

inline PerpendicularDeviation::PerpendicularDeviation(float cosineA, float cosineB, double pi)
    : mCosineA(cosineA),
      mCosineB(cosineB),
      mPi(pi),
      mRough(deviation(roughAngleOfCosine(cosineA, pi), roughAngleOfCosine(cosineB, pi))) {}
