// ResolvedPairSum: a sum over the residue pairs of a conformation whose pair
// values read only the pairs' resolved atoms, rescoring only the pairs a move
// changed (scoring/IncrementalCache.h): the pairs of the unchanged prefix
// and, up to IncrementalCache's kPairResidues, of the rigid tail. The value
// is the full evaluation's within the rounding of the rigid motion (bit for
// bit on longer chains).
#pragma once

#include "common/Residue.h"
#include "potentials/dope/DopeTable.h"
#include "potentials/dope/ResolvedAtoms.h"
#include "scoring/IncrementalCache.h"
#include "scoring/ResidueNeighbours.h"
#include "scoring/RigidTail.h"

#include <vector>

class ResolvedPairSum {
public:
    // The atoms of prot for which take(name) holds, resolved against table,
    // then the sum of pair(atoms, i, j, margin) over the pairs i < j: column
    // by column (j), each in order of i. With reuse, pairs whose residues all
    // lie before the first residue that differs from a kept state are that
    // state's, and so are pairs with both residues in the rigid tail while
    // their margins allow. margin, when not null, is for the pair to lower
    // as ResolvedAtoms::forPairsWithin does, to how close a distance its
    // value depends on comes to where that value jumps.
    template <class Take, class Pair>
    double sum(const std::vector<RESIDUE>& prot, const DopeTable& table, Take take, bool reuse, Pair pair) {
        return sum(prot, table, take, reuse, nullptr, pair);
    }

    // As above, visiting only the pairs index names (every pair when it is
    // null): pair must add nothing for residues whose spheres lie farther
    // apart than the index's reach less scoring/RigidTail.h's
    // kTailFullMargin, so the value is the one over every pair.
    template <class Take, class Pair>
    double sum(const std::vector<RESIDUE>& prot, const DopeTable& table, Take take, bool reuse,
               const ResidueNeighbours* index, Pair pair) {
        mFresh.atoms.resolve(prot, table, take);
        const int n = mFresh.atoms.residueCount();
        if (index && index->size() != n) index = nullptr;
        mNear.reset(index, n);
        const auto shared = [](const State& a, const State& b) { return a.atoms.sharedResidues(b.atoms); };
        if (!Cache::keepsPairs(n)) {
            const int prefix = mStates.place(mFresh, reuse, shared);
            return mStates.columnSum(prefix, n, [&](const State& now, int j) {
                double column = 0.0;
                for (const int i : mNear(j)) column += pair(now.atoms, i, j, nullptr);
                return column;
            });
        }
        mStates.place(mFresh, reuse, n, shared, [](const State& now, const State& kept, int floor) {
            return now.atoms.rigidTailStart(kept.atoms, floor);
        });
        mStates.fillNearPairs(
            n, mNear,
            [&](const State& now, int i, int j, unsigned char& steps) {
                double margin = kTailFullMargin;
                const double value = pair(now.atoms, i, j, &margin);
                steps = tailReusesWithin(margin);
                return value;
            },
            [](int, int) { return true; });
        return mStates.columnSum(mStates.shared(), n, Cache::nearColumn);
    }

    // Leading residues whose pairs the last sum took from a kept state.
    int reusedResidues() const { return mStates.reusedResidues(mStates.current().atoms.residueCount()); }

private:
    struct State {
        ResolvedAtoms atoms;
        std::vector<double> columns;  // column j: pairs (i, j), i < j
        // The values of the pairs the neighbour index names, when kept:
        // column j holds rows[k] and pairs[k] for k from columnStart[j] to columnStart[j + 1].
        std::vector<std::size_t> columnStart;
        std::vector<int> rows;
        std::vector<double> pairs;
        std::vector<unsigned char> steps;  // per pair, the reuses in a row its value still allows
    };
    typedef IncrementalCache<State> Cache;
    Cache mStates;
    State mFresh;
    LowerNeighbours mNear;
};
