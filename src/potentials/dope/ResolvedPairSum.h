// ResolvedPairSum: a sum over the residue pairs of a conformation whose pair
// values read only the pairs' resolved atoms, rescoring only the pairs a move
// changed (scoring/IncrementalCache.h); the value is bit for bit that of a
// full evaluation.
#pragma once

#include "common/Residue.h"
#include "potentials/dope/DopeTable.h"
#include "potentials/dope/ResolvedAtoms.h"
#include "scoring/IncrementalCache.h"

#include <vector>

class ResolvedPairSum {
public:
    // The atoms of prot for which take(name) holds, resolved against table,
    // then the sum of pair(atoms, i, j) over the pairs i < j: column by
    // column (j), each in order of i. With reuse, columns whose residues all
    // lie before the first residue that differs from a kept state are that
    // state's.
    template <class Take, class Pair>
    double sum(const std::vector<RESIDUE>& prot, const DopeTable& table, Take take, bool reuse, Pair pair) {
        mFresh.atoms.resolve(prot, table, take);
        const int shared = mStates.place(mFresh, reuse, [](const State& a, const State& b) {
            return a.atoms.sharedResidues(b.atoms);
        });
        const int n = mStates.current().atoms.residueCount();
        return mStates.columnSum(shared, n, [&](const State& now, int j) {
            double column = 0.0;
            for (int i = 0; i < j; ++i) column += pair(now.atoms, i, j);
            return column;
        });
    }

    // Leading residues whose pairs the last sum took from a kept state.
    int reusedResidues() const { return mStates.shared(); }

private:
    struct State {
        ResolvedAtoms atoms;
        std::vector<double> columns;  // column j: pairs (i, j), i < j
    };
    IncrementalCache<State> mStates;
    State mFresh;
};
