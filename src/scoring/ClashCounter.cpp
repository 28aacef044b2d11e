#include "scoring/ClashCounter.h"

#include "scoring/ScoringByClashes.h"

#include <cstring>

namespace {

const double kLimit = ScoringByClashes::kClashDistance * ScoringByClashes::kClashDistance;

}  // namespace

void ClashCounter::load(const std::vector<Vector3>& structure) {
    const std::size_t n = structure.size();
    mX.resize(n);
    mY.resize(n);
    mZ.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        mX[i] = structure[i].x;
        mY[i] = structure[i].y;
        mZ[i] = structure[i].z;
    }
}

int ClashCounter::row(std::size_t i) const {
    // dx = double(a.x) - b.x and the squared distance as ScoringByClashes::clash
    // forms them, two partners a step in the lanes of a vector (each lane the
    // same IEEE operations as the scalar form), the comparisons added without
    // a branch.
    typedef double Pair __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(16)));
    const double x = mX[i], y = mY[i], z = mZ[i];
    const double* X = mX.data();
    const double* Y = mY.data();
    const double* Z = mZ.data();
    const std::size_t end = i - 1;  // partners 0 .. i-2
    const Pair px = {x, x}, py = {y, y}, pz = {z, z}, limit = {kLimit, kLimit};
    Mask hits = {0, 0};
    std::size_t k = 0;
    for (; k + 2 <= end; k += 2) {
        Pair qx, qy, qz;
        std::memcpy(&qx, X + k, sizeof qx);
        std::memcpy(&qy, Y + k, sizeof qy);
        std::memcpy(&qz, Z + k, sizeof qz);
        const Pair dx = px - qx, dy = py - qy, dz = pz - qz;
        hits -= dx * dx + dy * dy + dz * dz < limit;  // a true lane is -1
    }
    int clashes = static_cast<int>(hits[0] + hits[1]);
    for (; k < end; ++k) {
        const double dx = x - X[k], dy = y - Y[k], dz = z - Z[k];
        clashes += dx * dx + dy * dy + dz * dz < kLimit;
    }
    return clashes;
}

int ClashCounter::count(const std::vector<Vector3>& structure) {
    load(structure);
    int clashes = 0;
    for (std::size_t i = 2; i < structure.size(); ++i) clashes += row(i);
    return clashes;
}

bool ClashCounter::any(const std::vector<Vector3>& structure) {
    load(structure);
    for (std::size_t i = 2; i < structure.size(); ++i)
        if (row(i) > 0) return true;
    return false;
}
