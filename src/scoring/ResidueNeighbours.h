// ResidueNeighbours: the residue pairs of a conformation near enough for a
// pair term to score them, found through a grid of cells instead of by
// visiting every pair, so that a term rescoring the pairs a move changed
// spends time on the moved residues' neighbours, not on the whole chain.
//
// Each residue is a sphere about its CA (its first present atom without one)
// through its farthest present atom. Two residues are neighbours when their
// spheres come within the reach of each other: every residue with an atom
// within the reach of an atom of residue j is then among j's neighbours, so
// a term whose pairs add nothing beyond its reach (with the index's reach at
// least that) may skip every other pair. The terms of an energy share one
// index (ScoringFunction::neighbours): the first term to score a conformation
// builds it, the others find it built and pay a comparison of the spheres.
// Its buffers are sized by the chain and reused.
#pragma once

#include "common/Residue.h"

#include <cstddef>
#include <vector>

class ResidueNeighbours {
public:
    struct Sphere {
        double x = 0.0, y = 0.0, z = 0.0;
        double radius = -1.0;  // -1: a residue without atoms, neighbour of none
        bool operator==(const Sphere& o) const {
            return x == o.x && y == o.y && z == o.z && radius == o.radius;
        }
    };

    // Residues are neighbours up to this beyond the sum of reach and radii,
    // far above the rounding of the distances (and of single-precision
    // copies of the coordinates).
    static constexpr double kSlack = 1e-2;  // Å

    // Makes the index that of prot, with a reach of at least reach (the
    // largest asked for so far). Only compares the spheres when it already
    // is. False when a coordinate is not a number: the index then rules out
    // no pair, and holds no lists.
    bool update(const std::vector<RESIDUE>& prot, double reach);

    // While a Pin of prot lives, update(prot, reach) compares the spheres
    // once: later calls with a reach the index holds trust that prot's atoms
    // stay where they are. For a caller scoring prot with every term of an
    // energy, none of which moves an atom.
    class Pin {
    public:
        Pin(ResidueNeighbours& index, const std::vector<RESIDUE>& prot) : mIndex(index) {
            mIndex.mPinned = &prot;
            mIndex.mPinChecked = false;
        }
        ~Pin() { mIndex.mPinned = nullptr; }
        Pin(const Pin&) = delete;
        Pin& operator=(const Pin&) = delete;

    private:
        ResidueNeighbours& mIndex;
    };

    int size() const { return static_cast<int>(mSpheres.size()); }
    double reach() const { return mReach; }
    const Sphere& sphere(int r) const { return mSpheres[static_cast<std::size_t>(r)]; }

    // The neighbours i < j of residue j, ascending.
    struct Range {
        const int* first;
        const int* last;
        const int* begin() const { return first; }
        const int* end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
    };
    Range lower(int j) const {
        const int* p = mLower.data();
        return {p + mLowerStart[static_cast<std::size_t>(j)], p + mLowerStart[static_cast<std::size_t>(j) + 1]};
    }
    // The neighbours j > i of residue i, ascending.
    Range upper(int i) const {
        const int* p = mUpper.data();
        return {p + mUpperStart[static_cast<std::size_t>(i)], p + mUpperStart[static_cast<std::size_t>(i) + 1]};
    }
    // The neighbour pairs (i, j), i < j, with j at from or later.
    std::size_t pairsFrom(int from) const { return mLower.size() - mLowerStart[static_cast<std::size_t>(from)]; }

private:
    void build();

    std::vector<Sphere> mSpheres, mScratch, mOrdered;
    const std::vector<RESIDUE>* mPinned = nullptr;
    bool mPinChecked = false;  // the pinned conformation's spheres compared
    double mReach = 0.0;
    bool mComplete = false;
    // Residue j's neighbours below j are mLower[mLowerStart[j], mLowerStart[j + 1]).
    std::vector<std::size_t> mLowerStart;
    std::vector<int> mLower;
    // Residue i's neighbours above i are mUpper[mUpperStart[i], mUpperStart[i + 1]).
    std::vector<std::size_t> mUpperStart;
    std::vector<int> mUpper;
    // The grid: residues by cell, and the pairs found before sorting.
    std::vector<int> mCellOf, mCellStart, mInCell;
    std::vector<int> mPairA, mPairB, mOrder;
};

// Calls f(j) for the residues j in [from, to] that are neighbours of residue
// i above it, ascending: every one without an index.
template <class F>
void forUpperNeighbours(const ResidueNeighbours* index, int i, int from, int to, F f) {
    if (!index) {
        for (int j = from; j <= to; ++j) f(j);
        return;
    }
    for (const int j : index->upper(i)) {
        if (j > to) break;
        if (j >= from) f(j);
    }
}

// The lower neighbours of each residue from an index, or every residue below
// it without one (a full evaluation, or coordinates that are not numbers).
class LowerNeighbours {
public:
    void reset(const ResidueNeighbours* index, int n) {
        mIndex = index;
        if (!index && static_cast<int>(mAll.size()) < n) {
            mAll.resize(static_cast<std::size_t>(n));
            for (int r = 0; r < n; ++r) mAll[static_cast<std::size_t>(r)] = r;
        }
    }
    ResidueNeighbours::Range operator()(int j) const {
        return mIndex ? mIndex->lower(j) : ResidueNeighbours::Range{mAll.data(), mAll.data() + j};
    }

private:
    const ResidueNeighbours* mIndex = nullptr;
    std::vector<int> mAll;
};
