#include "potentials/CalphaNeighbours.h"

#include "common/AtomNames.h"

#include <cmath>

namespace {

const double kReach = 8.5;

// d <= 8.5 for the distance d = sqrt(d2) as it rounds: sqrt is monotone and
// exact at 72.25, so only a thin band above it needs the root.
bool within(double dx, double dy, double dz) {
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= kReach * kReach) return true;
    return d2 < kReach * kReach * (1.0 + 1e-9) && std::sqrt(d2) <= kReach;
}

}  // namespace

double CalphaNeighbours::collect(const std::vector<RESIDUE>& structure) {
    mCA.resize(structure.size());
    mTrace.clear();
    mPresent.clear();
    mResidue.clear();
    for (std::size_t i = 0; i < structure.size(); ++i) {
        const ATOM* ca = namedAtom(structure[i], AtomName::CA);
        mCA[i] = ca && ca->present() ? ca : nullptr;
        if (!mCA[i]) continue;
        mTrace.push_back(ScoringFunction::getPosition(*ca));
        mPresent.push_back({ca->x, ca->y, ca->z});
        mResidue.push_back(static_cast<int>(i));
    }
    return ScoringFunction::CalculateRadius(mTrace);
}

void CalphaNeighbours::count() {
    mCount.assign(mCA.size(), 0);
    // The present Cα side by side: the pairs of residues at least two apart.
    const std::size_t m = mPresent.size();
    for (std::size_t a = 0; a < m; ++a) {
        const Point& p = mPresent[a];
        const int j = mResidue[a];
        for (std::size_t b = a + 1; b < m; ++b) {
            const int l = mResidue[b];
            if (l < j + 2) continue;
            const Point& q = mPresent[b];
            if (within(p.x - q.x, p.y - q.y, p.z - q.z)) {
                ++mCount[static_cast<std::size_t>(j)];
                ++mCount[static_cast<std::size_t>(l)];
            }
        }
    }
}
