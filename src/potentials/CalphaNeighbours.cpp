#include "potentials/CalphaNeighbours.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"

namespace {

// Cα within 8.5 Å of each other, the distance as it rounds.
const DistanceLimit kWithin(CalphaNeighbours::kReach);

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

void CalphaNeighbours::count(const ResidueNeighbours* index) {
    mCount.assign(mCA.size(), 0);
    if (index && index->size() == static_cast<int>(mCA.size())) {
        // The same pairs counted, in another order.
        const int n = index->size();
        for (int j = 0; j < n; ++j) {
            const ATOM* p = mCA[static_cast<std::size_t>(j)];
            if (!p) continue;
            forUpperNeighbours(index, j, j + 2, n - 1, [&](int l) {
                const ATOM* q = mCA[static_cast<std::size_t>(l)];
                if (!q) return;
                const double dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
                if (kWithin.within(dx * dx + dy * dy + dz * dz)) {
                    ++mCount[static_cast<std::size_t>(j)];
                    ++mCount[static_cast<std::size_t>(l)];
                }
            });
        }
        return;
    }
    // The present Cα side by side: the pairs of residues at least two apart.
    const std::size_t m = mPresent.size();
    for (std::size_t a = 0; a < m; ++a) {
        const Point& p = mPresent[a];
        const int j = mResidue[a];
        for (std::size_t b = a + 1; b < m; ++b) {
            const int l = mResidue[b];
            if (l < j + 2) continue;
            const Point& q = mPresent[b];
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            if (kWithin.within(dx * dx + dy * dy + dz * dz)) {
                ++mCount[static_cast<std::size_t>(j)];
                ++mCount[static_cast<std::size_t>(l)];
            }
        }
    }
}
