#include "scoring/VectorAngle.h"

#include <algorithm>
#include <cmath>

std::optional<BALL::TVector3<float>> unitVector(const BALL::TVector3<float>& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    return BALL::TVector3<float>(v.x / length, v.y / length, v.z / length);
}

std::optional<BALL::TVector3<double>> unitVector(const BALL::TVector3<double>& v, double shortest) {
    const double length = v.getLength();
    if (!(length >= shortest) || !(length > 0.0) || !std::isfinite(length)) return std::nullopt;
    return v / length;
}

double angleOfCosine(float cosine, double pi) {
    // Rounding can carry the cosine of (anti)parallel vectors past 1 in
    // magnitude: parallel stays 0 degrees, antiparallel is 180, not 0.
    if (cosine > 1.0f) return 0.0;
    if (cosine < -1.0f) return 180.0;
    // Single-precision acos of -1 and a π written short would put an
    // antiparallel pair just above 180 degrees, outside windows that end there.
    return std::min(180.0, static_cast<double>(std::acos(cosine)) * 180.0 / pi);
}

std::optional<double> vectorAngle(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b, double pi) {
    const std::optional<float> cosine = vectorCosine(a, b);
    if (!cosine) return std::nullopt;
    return angleOfCosine(*cosine, pi);
}

AngleThreshold::AngleThreshold(double degrees, double pi)
    : mDegrees(degrees), mPi(pi), mCosine(static_cast<float>(std::cos(degrees * pi / 180.0))) {}
