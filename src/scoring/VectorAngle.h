// Unit vectors and angles between vectors that say "undefined" for a
// zero-length vector instead of throwing (BALL's normalize) or giving NaN.
// The terms read an undefined angle as "condition not met".
#pragma once

#include <BALL/MATHS/vector3.h>

#include <cmath>
#include <optional>

// π as the potentials write it; the incremental pairwise engine uses
// 3.141592653589793 instead.
constexpr double kPotentialPi = 3.14159265358979;

// v scaled to length 1; nothing when v has zero or non-finite length.
std::optional<BALL::TVector3<float>> unitVector(const BALL::TVector3<float>& v);

// v scaled to length 1 in double precision; nothing when v is shorter than
// shortest (a trace whose points lie closer than that is degenerate) or its
// length is not finite.
std::optional<BALL::TVector3<double>> unitVector(const BALL::TVector3<double>& v, double shortest);

// The angle between a and b in degrees, in single precision: the cosine is
// the dot product over the root of the product of the squared lengths; a
// cosine rounded above 1 gives 0 degrees and one below -1 gives 180. Nothing
// when either vector has zero length or a value is not finite.
std::optional<double> vectorAngle(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b,
                                  double pi = kPotentialPi);

// The squared length of a vector as vectorCosine reads it.
inline float squaredLength(const BALL::TVector3<float>& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// The two steps of vectorAngle: the cosine (nothing when either vector has
// zero length or a value is not finite), and its angle in degrees. Inline:
// the pair classifications take several cosines for every residue pair. The
// first form takes the squared lengths of a and b (squaredLength), for
// callers that take many cosines of one vector: the same value.
inline std::optional<float> vectorCosine(const BALL::TVector3<float>& a, float aSquared,
                                         const BALL::TVector3<float>& b, float bSquared) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const float squares = aSquared * bSquared;
    if (!(squares > 0.0f) || !std::isfinite(squares) || !std::isfinite(dot)) return std::nullopt;
    return dot / std::sqrt(squares);
}
inline std::optional<float> vectorCosine(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b) {
    return vectorCosine(a, squaredLength(a), b, squaredLength(b));
}
double angleOfCosine(float cosine, double pi = kPotentialPi);

// Whether vectorAngle(a, b, pi) is below (or above) a number of degrees,
// read from the cosine where it lies clearly on one side, so that most
// tests take no arc cosine; the same answer as comparing the angle itself.
// An undefined angle is neither below nor above.
class AngleThreshold {
public:
    explicit AngleThreshold(double degrees, double pi = kPotentialPi);
    bool below(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b) const {
        return below(vectorCosine(a, b));
    }
    bool above(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b) const {
        return above(vectorCosine(a, b));
    }
    // The same from a cosine vectorCosine gave, for tests of one pair of
    // vectors against several thresholds.
    bool below(std::optional<float> cosine) const {
        if (!cosine) return false;
        const int s = side(*cosine);
        return s != 0 ? s < 0 : angleOfCosine(*cosine, mPi) < mDegrees;
    }
    bool above(std::optional<float> cosine) const {
        if (!cosine) return false;
        const int s = side(*cosine);
        return s != 0 ? s > 0 : angleOfCosine(*cosine, mPi) > mDegrees;
    }

private:
    // -1: the angle is below for certain, 1: above, 0: decide on the angle.
    // Beyond ±1 through rounding the angle is 0 or 180 degrees. Elsewhere it
    // falls as the cosine grows; a cosine 1e-4 from the threshold's is far
    // more than the arc cosine's rounding away from it.
    int side(float cosine) const {
        if (cosine > 1.0f) return mDegrees > 0.0 ? -1 : 0;
        if (cosine < -1.0f) return mDegrees < 180.0 ? 1 : 0;
        if (cosine > mCosine + 1e-4f) return -1;
        if (cosine < mCosine - 1e-4f) return 1;
        return 0;
    }

    double mDegrees, mPi;
    float mCosine;
};
