// Xvec: a three-vector of doubles for the dDFIRE pair geometry.
#pragma once

#include <cmath>

struct Xvec {
    Xvec() = default;
    Xvec(double x, double y, double z) : xv(x), yv(y), zv(z) {}
    // x must point at three readable doubles; explicit keeps a bare pointer from silently becoming
    // a vector.
    explicit Xvec(const double* x) : xv(x[0]), yv(x[1]), zv(x[2]) {}

    // k is meant to be 0..2; whatever is neither 0 nor 1 selects zv.
    double& operator[](int k) { return k == 0 ? xv : k == 1 ? yv : zv; }
    double operator[](int k) const { return k == 0 ? xv : k == 1 ? yv : zv; }

    Xvec operator-() const { return Xvec(-xv, -yv, -zv); }
    Xvec operator+(const Xvec& o) const { return Xvec(xv + o.xv, yv + o.yv, zv + o.zv); }
    Xvec operator-(const Xvec& o) const { return Xvec(xv - o.xv, yv - o.yv, zv - o.zv); }
    // Dot product.
    double operator*(const Xvec& o) const { return xv * o.xv + yv * o.yv + zv * o.zv; }
    Xvec operator*(double s) const { return Xvec(xv * s, yv * s, zv * s); }
    // s is not tested, which is why normalize checks the length before dividing.
    Xvec operator/(double s) const { return Xvec(xv / s, yv / s, zv / s); }
    // The compound forms finish a new vector before assigning it, so v -= v reads intact operands.
    Xvec& operator+=(const Xvec& o) { return *this = *this + o; }
    Xvec& operator-=(const Xvec& o) { return *this = *this - o; }
    Xvec& operator*=(double s) { return *this = *this * s; }
    Xvec& operator/=(double s) { return *this = *this / s; }

    double length() const { return std::sqrt(*this * *this); }
    // Scales to unit length and returns the former length; a zero vector
    // stays zero.
    double normalize() {
        // Taken before the division because the former length is returned: (3, 4, 0) becomes (0.6,
        // 0.8, 0) and gives 5.
        const double len = length();
        if (len > 0.0) *this /= len;
        return len;
    }

    double xv = 0.0, yv = 0.0, zv = 0.0;
};
