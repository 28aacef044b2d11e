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
        mFresh.atoms.resolve(prot, table, take);
        const int n = mFresh.atoms.residueCount();
        const auto shared = [](const State& a, const State& b) { return a.atoms.sharedResidues(b.atoms); };
        if (!Cache::keepsPairs(n)) {
            const int prefix = mStates.place(mFresh, reuse, shared);
            return mStates.columnSum(prefix, n, [&](const State& now, int j) {
                double column = 0.0;
                for (int i = 0; i < j; ++i) column += pair(now.atoms, i, j, nullptr);
                return column;
            });
        }
        mStates.place(mFresh, reuse, n, shared, [](const State& now, const State& kept, int floor) {
            return now.atoms.rigidTailStart(kept.atoms, floor);
        });
        mStates.fillPairs(n, [&](const State& now, int i, int j, unsigned char& steps) {
            double margin = kTailFullMargin;
            const double value = pair(now.atoms, i, j, &margin);
            steps = tailReusesWithin(margin);
            return value;
        });
        return mStates.columnSum(mStates.shared(), n, [](const State& now, int j) {
            const double* p = now.pairs.data() + Cache::pairIndex(0, j);
            double column = 0.0;
            for (int i = 0; i < j; ++i) column += p[i];
            return column;
        });
    }

    // Leading residues whose pairs the last sum took from a kept state.
    int reusedResidues() const { return mStates.reusedResidues(mStates.current().atoms.residueCount()); }

private:
    struct State {
        ResolvedAtoms atoms;
        std::vector<double> columns;  // column j: pairs (i, j), i < j
        std::vector<double> pairs;    // every pair's value, when kept
        std::vector<unsigned char> steps;  // per pair, the reuses in a row its value still allows
    };
    typedef IncrementalCache<State> Cache;
    Cache mStates;
    State mFresh;
};
