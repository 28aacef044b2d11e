// Unit vectors and angles between vectors that say "undefined" for a
// zero-length vector instead of throwing (BALL's normalize) or giving NaN.
// The terms read an undefined angle as "condition not met".
#pragma once

#include <BALL/MATHS/vector3.h>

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

// The two steps of vectorAngle: the cosine (nothing when either vector has
// zero length or a value is not finite), and its angle in degrees.
std::optional<float> vectorCosine(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b);
double angleOfCosine(float cosine, double pi = kPotentialPi);

// Whether vectorAngle(a, b, pi) is below (or above) a number of degrees,
// read from the cosine where it lies clearly on one side, so that most
// tests take no arc cosine; the same answer as comparing the angle itself.
// An undefined angle is neither below nor above.
class AngleThreshold {
public:
    explicit AngleThreshold(double degrees, double pi = kPotentialPi);
    bool below(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b) const;
    bool above(const BALL::TVector3<float>& a, const BALL::TVector3<float>& b) const;

private:
    // -1: the angle is below for certain, 1: above, 0: decide on the angle.
    int side(float cosine) const;

    double mDegrees, mPi;
    float mCosine;
};
