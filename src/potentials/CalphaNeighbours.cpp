#include "potentials/CalphaNeighbours.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"

#include <algorithm>
#include <cmath>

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
    // The rows of the sum whose Cα all agree with the last trace's, bit for
    // bit, add what they added then: the sum goes on from the first that
    // differs, the same value as CalculateRadius.
    const std::size_t n = mTrace.size();
    if (n < 2) return 0.0;
    std::size_t same = 0;
    if (mKeptTrace.size() == n)
        while (same < n && mTrace[same].x == mKeptTrace[same].x && mTrace[same].y == mKeptTrace[same].y &&
               mTrace[same].z == mKeptTrace[same].z)
            ++same;
    mRowSums.resize(n);
    const double kept = same >= 2 ? mRowSums[same - 1] : 0.0;
    const double sum = ScoringFunction::squaredDistanceRows(mTrace, std::max<std::size_t>(same, 1), kept, mRowSums.data());
    mKeptTrace = mTrace;
    const double nd = static_cast<double>(n);
    return std::sqrt(sum / (nd * nd - nd));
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
