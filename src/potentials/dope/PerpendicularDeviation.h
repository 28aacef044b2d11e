// How far two vectors stand from across the line between two residues: with
// a and b their angles to that line in degrees, sqrt((a - 90)² + (b - 90)²),
// near 0 when both are perpendicular to it and about 127 when both lie along
// it. The backbone pair classifications compare it with thresholds for every
// residue pair; a comparison first reads a bounded approximation of the two
// arc cosines (Abramowitz & Stegun 4.4.45, within 6.7e-5 rad) and takes the
// exact angles only near the threshold, so it answers as the exact value
// would at a fraction of the cost.
#pragma once

#include "scoring/VectorAngle.h"

#include <cmath>
#include <optional>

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

// The deviation of u and v from the line between their residues (uLine and
// vLine: that line seen from each residue); nothing when either angle is
// undefined.
inline std::optional<PerpendicularDeviation> deviationFromLine(const BALL::TVector3<float>& u,
                                                               const BALL::TVector3<float>& uLine,
                                                               const BALL::TVector3<float>& v,
                                                               const BALL::TVector3<float>& vLine, double pi) {
    const std::optional<float> a = vectorCosine(u, uLine), b = vectorCosine(v, vLine);
    if (!a || !b) return std::nullopt;
    return PerpendicularDeviation(*a, *b, pi);
}

// Whether that deviation exceeds degrees; an undefined angle meets no condition.
inline bool deviationAbove(const BALL::TVector3<float>& u, const BALL::TVector3<float>& uLine,
                           const BALL::TVector3<float>& v, const BALL::TVector3<float>& vLine, double degrees,
                           double pi) {
    const std::optional<PerpendicularDeviation> d = deviationFromLine(u, uLine, v, vLine, pi);
    return d && d->above(degrees);
}

// The propeller-wash class of two side chains from their deviation: 0 up to
// 40 degrees, 1 up to 70, 2 beyond.
inline int propWashClass(const PerpendicularDeviation& d) { return d.above(70.0) ? 2 : d.above(40.0) ? 1 : 0; }
