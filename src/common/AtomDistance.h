// Distance of two atoms in ångström, in double precision, reading both in
// place (BBQ::dist copies two ATOMs with their names); and a distance limit
// that answers from the squared distance what the distance would.
#pragma once

#include "common/Residue.h"

#include <cmath>

inline double atomDistance(const ATOM& a, const ATOM& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Tests of a distance against a fixed limit r, given the squared distance:
// the same answers as comparing std::sqrt(d2) with r, the root taken only
// within a hair of the limit (far wider than the rounding of a square root).
class DistanceLimit {
public:
    explicit DistanceLimit(double r) : mR(r) {
        if (r >= 0.0) {
            mInside = r * r * (1.0 - 1e-12);
            mOutside = r * r * (1.0 + 1e-12);
        }
    }
    // std::sqrt(d2) <= r
    bool within(double d2) const {
        if (d2 < mInside) return true;
        if (!(d2 <= mOutside)) return false;
        return std::sqrt(d2) <= mR;
    }
    // std::sqrt(d2) < r
    bool below(double d2) const {
        if (d2 < mInside) return true;
        if (!(d2 <= mOutside)) return false;
        return std::sqrt(d2) < mR;
    }

private:
    double mR;
    // Without a usable limit (negative or not a number) every answer takes the root.
    double mInside = -HUGE_VAL, mOutside = HUGE_VAL;
};

// std::sqrt(d2) < limit for a limit that changes from pair to pair, the
// root taken only within a hair of the limit.
inline bool distanceBelow(double d2, double limit) {
    if (limit >= 0.0) {
        const double square = limit * limit;
        if (d2 < square * (1.0 - 1e-12)) return true;
        if (d2 > square * (1.0 + 1e-12)) return false;
    }
    return std::sqrt(d2) < limit;
}

inline double squaredDistance(const ATOM& a, const ATOM& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
