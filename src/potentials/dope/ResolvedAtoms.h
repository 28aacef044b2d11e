// The atoms of a conformation resolved against a DOPE table once per
// evaluation: coordinates and table kinds in one flat array, so the pair
// loops do arithmetic only. The arrays are sized by the chain and reused.
#pragma once

#include "common/AtomNames.h"
#include "common/Residue.h"
#include "potentials/dope/DopeTable.h"
#include "scoring/RigidTail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ResolvedAtoms {
public:
    struct Atom {
        double x, y, z;
        int kind;   // -1: the table holds nothing for it
        bool isCB;  // named "CB"
    };

    // Every present atom (one with a name) for which take(name) holds, in
    // each residue's stored order; absent atoms never take part. take must
    // depend on the name alone: what it and the table say of a residue and
    // atom name is remembered for the next evaluation.
    using Take = bool (*)(const std::string& atomName);
    void resolve(const std::vector<RESIDUE>& prot, const DopeTable& table, Take take) {
        if (mKnownTable != &table || mKnownTake != take) forget(table, take);
        mAtoms.clear();
        mFirst.clear();
        mReach.clear();
        mKinded.clear();
        mFirstKinded.clear();
        for (const RESIDUE& r : prot) {
            const int first = static_cast<int>(mAtoms.size());
            mFirst.push_back(first);
            mFirstKinded.push_back(static_cast<int>(mKinded.size()));
            const std::uint32_t residueKey = packedName(r.name);
            int residue = kUnknown;
            for (const ATOM& a : r.arrAtoms) {
                if (!a.present()) continue;
                const Known known = lookUp(residueKey, r.name, residue, a.name, table, take);
                if (!known.taken) continue;
                mAtoms.push_back({a.x, a.y, a.z, known.kind, known.isCB});
                if (known.kind >= 0) mKinded.push_back(static_cast<int>(mAtoms.size()) - 1);
            }
            mReach.push_back(reachOf(first));
        }
        mFirst.push_back(static_cast<int>(mAtoms.size()));
        mFirstKinded.push_back(static_cast<int>(mKinded.size()));
    }

    static double squaredDistance(const Atom& a, const Atom& b) {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }

    int residueCount() const { return mFirst.empty() ? 0 : static_cast<int>(mFirst.size()) - 1; }
    const Atom* begin(int residue) const { return mAtoms.data() + mFirst[residue]; }
    const Atom* end(int residue) const { return mAtoms.data() + mFirst[residue + 1]; }

    // How many leading residues hold the same atoms, bit for bit, in both
    // resolutions; the pairs among them have the same energies. 0 when the
    // residue counts differ.
    int sharedResidues(const ResolvedAtoms& other) const {
        const int n = residueCount();
        if (other.residueCount() != n) return 0;
        for (int r = 0; r < n; ++r) {
            const Atom* a = begin(r);
            const Atom* b = other.begin(r);
            if (end(r) - a != other.end(r) - b) return r;
            for (; a != end(r); ++a, ++b)
                if (!(a->x == b->x && a->y == b->y && a->z == b->z && a->kind == b->kind && a->isCB == b->isCB))
                    return r;
        }
        return n;
    }

    // The first residue of the trailing residues that hold atoms of the same
    // kinds as in kept, each a rigid image of kept's within kRigidTolerance
    // (scoring/RigidTail.h); at least floor, and the residue count when none
    // or when the counts differ.
    int rigidTailStart(const ResolvedAtoms& kept, int floor) const {
        const int n = residueCount();
        if (kept.residueCount() != n) return n;
        const auto atomsOf = [](const ResolvedAtoms& r) {
            return [&r](int residue) { return std::make_pair(r.begin(residue), r.end(residue)); };
        };
        return ::rigidTailStart(n, floor, atomsOf(*this), atomsOf(kept), [&](int r) {
            const Atom* a = begin(r);
            const Atom* b = kept.begin(r);
            if (end(r) - a != kept.end(r) - b) return false;
            for (; a != end(r); ++a, ++b)
                if (a->kind != b->kind || a->isCB != b->isCB) return false;
            return true;
        });
    }

    // Walks the atom pairs of residues i and j in stored order and calls
    // add(a, b, d) for each pair a table can give an energy: both kinds known
    // and d below cutoff. Stops at the first pair farther apart than reach
    // (with Cα first, a far residue pair costs one distance). Square roots are
    // taken only where the answer depends on them. The spheres about the
    // residues' first atoms that hold all their atoms spare the tests whose
    // answer they settle (with a margin far above the rounding of the
    // distances): where no pair can be out of reach, atoms without a kind,
    // which add nothing, are not walked, nor atoms of residue i beyond the
    // cutoff of residue j's sphere; where every pair lies within the cutoff,
    // no pair is tested. The pairs handed over and their order stay the same.
    template <class Add>
    void forPairsWithin(int i, int j, double reach, double cutoff, Add add) const {
        double unwatched = 0.0;
        walkPairs<false>(i, j, reach, cutoff, add, unwatched);
    }

    // As above; with margin (not null), also lowers *margin to how close any
    // atom pair's distance comes to a point where the walk or the value a
    // table gives would change course: reach, cutoff, the table's first bin
    // edge and 0. Distances farther than *margin from all of them are not
    // looked at, so *margin on entry bounds the work.
    template <class Add>
    void forPairsWithin(int i, int j, double reach, double cutoff, Add add, double* margin) const {
        if (margin)
            walkPairs<true>(i, j, reach, cutoff, add, *margin);
        else
            forPairsWithin(i, j, reach, cutoff, add);
    }

    // True when no atom of residue i lies within cutoff of an atom of
    // residue j, by the spheres about their first atoms that hold them all
    // (with a margin far above the rounding of the distances); a residue
    // without atoms is apart from every other.
    bool apart(int i, int j, double cutoff) const {
        const Reach& p = mReach[i];
        const Reach& q = mReach[j];
        if (p.radius < 0.0 || q.radius < 0.0) return true;
        const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const double gap = cutoff + p.radius + q.radius + 1e-6;
        return dx * dx + dy * dy + dz * dz > gap * gap;
    }

private:
    static constexpr int kUnknown = -2;

    template <bool kWatch, class Add>
    void walkPairs(int i, int j, double reach, double cutoff, Add add, double& margin) const {
        const Reach& p = mReach[i];
        const Reach& q = mReach[j];
        if (p.radius < 0.0 || q.radius < 0.0) return;
        const double cx = p.x - q.x, cy = p.y - q.y, cz = p.z - q.z;
        const double centres = cx * cx + cy * cy + cz * cz;
        const double spread = p.radius + q.radius + 1e-6;
        // Watching, pairs up to this far beyond the cutoff are looked at.
        const double beyond = kWatch ? margin : 0.0;
        if (centres > (cutoff + spread + beyond) * (cutoff + spread + beyond)) return;
        if (kWatch && centres > (cutoff + spread) * (cutoff + spread)) {  // as apart(i, j, cutoff)
            margin = std::min(margin, std::sqrt(centres) - spread - cutoff);
            return;
        }
        // Above this, sqrt(d2) >= cutoff for certain, whatever the rounding.
        const double lookupSq = cutoff * cutoff * (1.0 + 1e-12);
        const double watchedSq = (cutoff + beyond) * (cutoff + beyond);
        const auto watchInside = [&](double d) {
            margin = std::min({margin, std::fabs(d - cutoff), std::fabs(d - DopeTable::kFirstBinEdge), d});
        };
        const auto watchOutside = [&](double d2) {
            if (d2 < watchedSq) margin = std::min(margin, std::sqrt(d2) - cutoff);
        };
        const double inReach = reach - spread;
        if (inReach > 0.0 && centres < inReach * inReach) {
            // No pair comes nearer reach than this.
            if (kWatch) margin = std::min(margin, inReach - std::sqrt(centres));
            const int* const kinded = mKinded.data();
            const int* const aBegin = kinded + mFirstKinded[i];
            const int* const aEnd = kinded + mFirstKinded[i + 1];
            const int* const bBegin = kinded + mFirstKinded[j];
            const int* const bEnd = kinded + mFirstKinded[j + 1];
            const double inCutoff = cutoff - spread;
            if (inCutoff > 0.0 && centres < inCutoff * inCutoff) {
                for (const int* a = aBegin; a != aEnd; ++a)
                    for (const int* b = bBegin; b != bEnd; ++b) {
                        const Atom& A = mAtoms[static_cast<std::size_t>(*a)];
                        const Atom& B = mAtoms[static_cast<std::size_t>(*b)];
                        const double d = std::sqrt(squaredDistance(A, B));
                        if (kWatch) watchInside(d);
                        add(A, B, d);
                    }
                return;
            }
            // An atom this far from residue j's first atom is beyond the cutoff of all its atoms.
            const double rowLimit = cutoff + beyond + q.radius + 1e-6;
            const double rowLimitSq = rowLimit * rowLimit;
            for (const int* a = aBegin; a != aEnd; ++a) {
                const Atom& A = mAtoms[static_cast<std::size_t>(*a)];
                const double ax = A.x - q.x, ay = A.y - q.y, az = A.z - q.z;
                if (ax * ax + ay * ay + az * az > rowLimitSq) continue;
                for (const int* b = bBegin; b != bEnd; ++b) {
                    const Atom& B = mAtoms[static_cast<std::size_t>(*b)];
                    const double d2 = squaredDistance(A, B);
                    if (d2 > lookupSq) {
                        if (kWatch) watchOutside(d2);
                        continue;
                    }
                    const double d = std::sqrt(d2);
                    if (kWatch) watchInside(d);
                    add(A, B, d);
                }
            }
            return;
        }
        const double reachSq = reach * reach;
        const double nearReach = std::max(0.0, reach - beyond);
        for (const Atom* a = begin(i); a != end(i); ++a)
            for (const Atom* b = begin(j); b != end(j); ++b) {
                const double d2 = squaredDistance(*a, *b);
                if (kWatch && d2 > nearReach * nearReach) margin = std::min(margin, std::fabs(std::sqrt(d2) - reach));
                if (d2 > reachSq && std::sqrt(d2) > reach) return;
                if (a->kind < 0 || b->kind < 0) continue;
                if (d2 > lookupSq) {
                    if (kWatch) watchOutside(d2);
                    continue;
                }
                const double d = std::sqrt(d2);
                if (kWatch) watchInside(d);
                add(*a, *b, d);
            }
    }

    // What resolve makes of a residue and atom name.
    struct Known {
        std::uint64_t key = 0;  // 0: an empty slot of the memo
        int kind = -1;
        bool taken = false, isCB = false;
    };

    void forget(const DopeTable& table, Take take) {
        mKnownTable = &table;
        mKnownTake = take;
        mKnown.assign(kMemoSlots, Known());
        mKnownCount = 0;
    }

    // From the memo when both names pack, else from the names (remembered
    // while the memo has room); residue holds the table's residue code once
    // looked up.
    Known lookUp(std::uint32_t residueKey, const std::string& residueName, int& residue, const std::string& atomName,
                 const DopeTable& table, Take take) {
        const std::uint32_t atomKey = residueKey ? packedName(atomName) : 0;
        const std::uint64_t key = atomKey ? static_cast<std::uint64_t>(residueKey) << 32 | atomKey : 0;
        std::size_t slot = 0;
        if (key) {
            slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 55);  // kMemoSlots = 2^9
            for (;; slot = (slot + 1) & (kMemoSlots - 1)) {
                const Known& k = mKnown[slot];
                if (k.key == key) return k;
                if (k.key == 0) break;
            }
        }
        Known known;
        known.taken = take(atomName);
        if (known.taken) {
            if (residue == kUnknown) residue = table.residueCode(residueName);
            known.kind = residue < 0 ? -1 : table.kind(residue, atomName);
            known.isCB = atomName == "CB";
        }
        if (key && mKnownCount < kMemoSlots / 2) {
            known.key = key;
            mKnown[slot] = known;
            ++mKnownCount;
        }
        return known;
    }

    // The first atom of a residue and the distance from it to its farthest
    // atom; radius -1 for a residue without atoms.
    struct Reach {
        double x = 0.0, y = 0.0, z = 0.0, radius = -1.0;
    };

    Reach reachOf(int first) const {
        Reach r;
        const int end = static_cast<int>(mAtoms.size());
        if (first == end) return r;
        const Atom& centre = mAtoms[static_cast<std::size_t>(first)];
        r.x = centre.x;
        r.y = centre.y;
        r.z = centre.z;
        double farthest = 0.0;
        for (int k = first + 1; k < end; ++k) {
            const double d2 = squaredDistance(centre, mAtoms[static_cast<std::size_t>(k)]);
            // A coordinate that is not a number puts the residue within reach of all.
            if (std::isnan(d2)) farthest = HUGE_VAL;
            farthest = std::max(farthest, d2);
        }
        r.radius = std::sqrt(farthest);
        return r;
    }

    std::vector<Atom> mAtoms;
    std::vector<int> mFirst;  // residue i's atoms are [mFirst[i], mFirst[i + 1])
    std::vector<Reach> mReach;  // per residue
    // The atoms with a kind, in the same order, by index; residue i's are
    // [mFirstKinded[i], mFirstKinded[i + 1]).
    std::vector<int> mKinded;
    std::vector<int> mFirstKinded;

    static constexpr std::size_t kMemoSlots = 512;
    std::vector<Known> mKnown;  // open addressing by packed residue and atom name
    std::size_t mKnownCount = 0;
    const DopeTable* mKnownTable = nullptr;
    Take mKnownTake = nullptr;
};
