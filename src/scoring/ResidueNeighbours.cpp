#include "scoring/ResidueNeighbours.h"

#include "common/AtomNames.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kNeighboursRoom = 64;

ResidueNeighbours::Sphere sphereOf(const RESIDUE& r) {
    ResidueNeighbours::Sphere s;
    const ATOM* centre = namedAtom(r, AtomName::CA);
    if (!centre || !centre->present()) {
        centre = nullptr;
        for (const ATOM& a : r.arrAtoms)
            if (a.present()) {
                centre = &a;
                break;
            }
    }
    if (!centre) return s;
    s.x = centre->x;
    s.y = centre->y;
    s.z = centre->z;
    double farthest = 0.0;
    for (const ATOM& a : r.arrAtoms) {
        if (!a.present()) continue;
        const double dx = a.x - s.x, dy = a.y - s.y, dz = a.z - s.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        // A coordinate that is not a number leaves the radius so.
        farthest = std::isnan(d2) ? d2 : std::max(farthest, d2);
        if (std::isnan(farthest)) break;
    }
    s.radius = std::sqrt(farthest);
    return s;
}

}  // namespace

bool ResidueNeighbours::update(const std::vector<RESIDUE>& prot, double reach) {
    const bool pinned = &prot == mPinned;
    if (pinned && mPinChecked && reach <= mReach) return mComplete;
    mPinChecked = pinned;
    const std::size_t n = prot.size();
    mScratch.resize(n);
    bool same = n == mSpheres.size() && reach <= mReach && !mLowerStart.empty();
    for (std::size_t r = 0; r < n; ++r) {
        mScratch[r] = sphereOf(prot[r]);
        same = same && mScratch[r] == mSpheres[r];
    }
    if (same) return mComplete;
    mSpheres.swap(mScratch);
    mReach = std::max(mReach, reach);
    build();
    return mComplete;
}

void ResidueNeighbours::build() {
    const int n = size();
    mLower.clear();
    mLowerStart.assign(static_cast<std::size_t>(n) + 1, 0);
    mUpper.clear();
    mUpperStart.assign(static_cast<std::size_t>(n) + 1, 0);
    mComplete = false;
    double largest = 0.0;
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Sphere& s : mSpheres) {
        if (s.radius < 0.0) continue;
        const double c[3] = {s.x, s.y, s.z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) return;
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
        if (!std::isfinite(s.radius)) return;
        largest = std::max(largest, s.radius);
    }
    if (!(low[0] <= high[0])) {  // no residue with atoms
        mComplete = true;
        return;
    }
    // A chain spread beyond what a double spans is left unindexed.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(high[k] - low[k])) return;
    mComplete = true;

    // Cells half the farthest neighbour distance wide, so a residue's
    // neighbours lie within two cells of its own; wider where the chain
    // spreads so far that the cells would outnumber the residues eightfold.
    const double farthest = mReach + 2.0 * largest + kSlack;
    double edge = std::max(farthest / 2.0, 1.0);
    double sides[3];
    const auto countCells = [&] {
        double cells = 1.0;
        for (int k = 0; k < 3; ++k) {
            sides[k] = std::floor((high[k] - low[k]) / edge) + 1.0;
            cells *= sides[k];
        }
        return cells;
    };
    const double most = 8.0 * n + 64.0;
    for (double cells = countCells(); cells > most; cells = countCells()) edge *= std::cbrt(cells / most) * 1.01;
    long long side[3];
    for (int k = 0; k < 3; ++k) side[k] = static_cast<long long>(sides[k]);
    const int span = static_cast<int>(std::ceil(farthest / edge));

    const std::size_t cells = static_cast<std::size_t>(side[0] * side[1] * side[2]);
    mCellOf.assign(static_cast<std::size_t>(n), -1);
    mCellStart.assign(cells + 1, 0);
    const auto cellCoordinate = [&](double v, int k) {
        return std::min(static_cast<long long>((v - low[k]) / edge), side[k] - 1);
    };
    for (int r = 0; r < n; ++r) {
        const Sphere& s = mSpheres[static_cast<std::size_t>(r)];
        if (s.radius < 0.0) continue;
        const long long c = (cellCoordinate(s.z, 2) * side[1] + cellCoordinate(s.y, 1)) * side[0] + cellCoordinate(s.x, 0);
        mCellOf[static_cast<std::size_t>(r)] = static_cast<int>(c);
        ++mCellStart[static_cast<std::size_t>(c) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) mCellStart[c + 1] += mCellStart[c];
    mInCell.resize(static_cast<std::size_t>(n));
    {
        // Each cell's residues in ascending order.
        std::vector<int>& next = mOrder;
        next.assign(mCellStart.begin(), mCellStart.end() - 1);
        for (int r = 0; r < n; ++r) {
            const int c = mCellOf[static_cast<std::size_t>(r)];
            if (c >= 0) mInCell[static_cast<std::size_t>(next[static_cast<std::size_t>(c)]++)] = r;
        }
    }

    // The spheres in cell order, side by side for the pair scan.
    mOrdered.resize(static_cast<std::size_t>(mCellStart[cells]));
    for (std::size_t k = 0; k < mOrdered.size(); ++k) mOrdered[k] = mSpheres[static_cast<std::size_t>(mInCell[k])];

    // Every pair once: each residue against the later residues of its own
    // cell and every residue of the cells after it within the span.
    // Room for a generous count of neighbours a residue, kept from one
    // conformation to the next: the scan allocates only where a chain's
    // neighbours outgrow every earlier one's.
    std::size_t found = 0;
    const auto room = [&](std::size_t more) {
        if (mPairA.size() < found + more) {
            const std::size_t size = std::max(found + more, kNeighboursRoom * static_cast<std::size_t>(n));
            mPairA.resize(size);
            mPairB.resize(size);
        }
    };
    room(0);
    const double reach = mReach + kSlack;
    const Sphere* ordered = mOrdered.data();
    const int* residueOf = mInCell.data();
    // Each candidate is written and kept by the test's answer, without a branch.
    const auto scan = [&](int u, int from, int to) {
        room(static_cast<std::size_t>(to - from));
        int* pairA = mPairA.data();
        int* pairB = mPairB.data();
        const Sphere& p = ordered[u];
        const double base = reach + p.radius;
        const int a = residueOf[u];
        for (int v = from; v < to; ++v) {
            const Sphere& q = ordered[v];
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            const double limit = base + q.radius;
            const int b = residueOf[v];
            pairA[found] = std::min(a, b);
            pairB[found] = std::max(a, b);
            found += dx * dx + dy * dy + dz * dz <= limit * limit;
        }
    };
    for (long long cz = 0; cz < side[2]; ++cz)
        for (long long cy = 0; cy < side[1]; ++cy)
            for (long long cx = 0; cx < side[0]; ++cx) {
                const std::size_t c = static_cast<std::size_t>((cz * side[1] + cy) * side[0] + cx);
                const int first = mCellStart[c], last = mCellStart[c + 1];
                if (first == last) continue;
                for (int u = first; u < last; ++u) scan(u, u + 1, last);
                for (int oz = 0; oz <= span; ++oz) {
                    const long long z = cz + oz;
                    if (z >= side[2]) break;
                    for (int oy = oz == 0 ? 0 : -span; oy <= span; ++oy) {
                        const long long y = cy + oy;
                        if (y < 0 || y >= side[1]) continue;
                        // A row of cells along x is one run of the ordered spheres.
                        const long long x0 = std::max(0LL, cx + (oz == 0 && oy == 0 ? 1 : -span));
                        const long long x1 = std::min(side[0] - 1, cx + span);
                        if (x0 > x1) continue;
                        const std::size_t row = static_cast<std::size_t>((z * side[1] + y) * side[0]);
                        const int from = mCellStart[row + static_cast<std::size_t>(x0)];
                        const int to = mCellStart[row + static_cast<std::size_t>(x1) + 1];
                        for (int u = first; u < last; ++u) scan(u, from, to);
                    }
                }
            }

    // By the later residue, and within it by the earlier, ascending: two
    // counting sorts, the first by the earlier residue.
    const std::size_t pairs = found;
    std::vector<int>& byA = mOrder;
    byA.assign(pairs, 0);
    std::vector<std::size_t>& start = mLowerStart;
    for (std::size_t k = 0; k < pairs; ++k) ++start[static_cast<std::size_t>(mPairA[k]) + 1];
    for (int r = 0; r < n; ++r) start[static_cast<std::size_t>(r) + 1] += start[static_cast<std::size_t>(r)];
    for (std::size_t k = 0; k < pairs; ++k) byA[start[static_cast<std::size_t>(mPairA[k])]++] = static_cast<int>(k);
    std::fill(start.begin(), start.end(), 0);
    for (std::size_t k = 0; k < pairs; ++k) ++start[static_cast<std::size_t>(mPairB[k]) + 1];
    for (int r = 0; r < n; ++r) start[static_cast<std::size_t>(r) + 1] += start[static_cast<std::size_t>(r)];
    mLower.resize(pairs);
    // Placed through a running copy of the starts, kept in mCellOf's room.
    std::vector<int>& fill = mCellOf;
    fill.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) fill[static_cast<std::size_t>(r)] = static_cast<int>(start[static_cast<std::size_t>(r)]);
    for (int k : byA) {
        const std::size_t b = static_cast<std::size_t>(mPairB[static_cast<std::size_t>(k)]);
        mLower[static_cast<std::size_t>(fill[b]++)] = mPairA[static_cast<std::size_t>(k)];
    }

    // The same pairs by the earlier residue, taken in order of the later.
    for (std::size_t k = 0; k < pairs; ++k) ++mUpperStart[static_cast<std::size_t>(mPairA[k]) + 1];
    for (int r = 0; r < n; ++r) mUpperStart[static_cast<std::size_t>(r) + 1] += mUpperStart[static_cast<std::size_t>(r)];
    mUpper.resize(pairs);
    for (int r = 0; r < n; ++r) fill[static_cast<std::size_t>(r)] = static_cast<int>(mUpperStart[static_cast<std::size_t>(r)]);
    for (int b = 0; b < n; ++b)
        for (const int a : lower(b)) mUpper[static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
}
