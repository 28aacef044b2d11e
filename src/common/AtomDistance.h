// Distance of two atoms in ångström, in double precision, reading both in
// place (BBQ::dist copies two ATOMs with their names).
#pragma once

#include "common/Residue.h"

#include <cmath>

inline double atomDistance(const ATOM& a, const ATOM& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
