#include "potentials/CalphaNeighbours.h"

#include "common/AtomNames.h"

#include <cmath>

namespace {

const double kReach = 8.5;

// d <= 8.5 for the distance d = sqrt(d2) as it rounds: sqrt is monotone and
// exact at 72.25, so only a thin band above it needs the root.
bool within(const ATOM& a, const ATOM& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (d2 <= kReach * kReach) return true;
    return d2 < kReach * kReach * (1.0 + 1e-9) && std::sqrt(d2) <= kReach;
}

}  // namespace

double CalphaNeighbours::collect(const std::vector<RESIDUE>& structure) {
    mCA.resize(structure.size());
    mTrace.clear();
    for (std::size_t i = 0; i < structure.size(); ++i) {
        const ATOM* ca = namedAtom(structure[i], AtomName::CA);
        mCA[i] = ca && ca->present() ? ca : nullptr;
        if (mCA[i]) mTrace.push_back(ScoringFunction::getPosition(*ca));
    }
    return ScoringFunction::CalculateRadius(mTrace);
}

void CalphaNeighbours::count() {
    const std::size_t n = mCA.size();
    mCount.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        if (!mCA[j]) continue;
        for (std::size_t l = j + 2; l < n; ++l)
            if (mCA[l] && within(*mCA[j], *mCA[l])) {
                ++mCount[j];
                ++mCount[l];
            }
    }
}
