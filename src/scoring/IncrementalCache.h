// IncrementalCache: the two kept states behind a term's incremental
// evaluation.
//
// How a pair term rescores only what a move changed. A move rebuilds the
// chain from its segment on: residues before it are bit for bit those of the
// state the move started from, so the energy of every residue pair (i, j)
// with both residues in that prefix is unchanged, exactly. A term whose value
// is a sum over residue pairs therefore keeps one sum per column j (the pairs
// (i, j), i < j, in order of i) and always adds the columns in order of j:
// columns below the first residue that differs are copied, the others
// computed, and the value is bit for bit that of the full evaluation, which
// is the same code with nothing copied.
//
// The term finds the unchanged prefix itself by comparing what its pairs read
// of each residue (resolved atoms, classes) with two kept states: the move's
// starting state and the last one scored. The one sharing the longer prefix
// is the reference, the other is overwritten. A Metropolis search thus
// always compares a proposal with its kept chain, whether the last proposal
// was accepted or not, and no caller (greedy, Metropolis, replica exchange,
// refinement, tests) has to tell the term anything: a wrong hint cannot
// corrupt a value. Callers that score unrelated chains in turn only lose the
// saving.
//
// Adopting it in a term:
//   struct State { ...per-residue inputs of the pairs...; std::vector<double> columns; };
//   IncrementalCache<State> mStates;  State mFresh;
//   resolve the conformation into mFresh, then
//   const int shared = mStates.place(mFresh, incremental(), sharedResidues);
//   return mStates.columnSum(shared, n, [&](const State& now, int j) { ...pairs (i, j)... });
// Memory: two states and the scratch one, each sized by the chain.
#pragma once

#include <cstddef>
#include <utility>

template <class State>
class IncrementalCache {
public:
    // Moves fresh (the new state, resolved by the term) into the slot that is
    // not the reference and hands that slot's old buffers back in fresh, for
    // reuse without allocation. shared(a, b) gives the number of leading
    // residues whose inputs agree bit for bit. Returns the residues the new
    // state shares with the reference: 0 when reuse is off, or before there
    // is a reference.
    template <class Shared>
    int place(State& fresh, bool reuse, Shared shared) {
        int agree[2] = {-1, -1};
        for (int c = 0; c < 2; ++c)
            if (reuse && mValid[c]) agree[c] = shared(fresh, mSlot[c]);
        mReference = agree[0] >= agree[1] ? 0 : 1;
        std::swap(fresh, mSlot[1 - mReference]);
        mValid[1 - mReference] = true;
        mShared = agree[mReference] > 0 ? agree[mReference] : 0;
        return mShared;
    }

    // The value of the state just placed, a sum over n columns: the columns
    // below shared are the reference's, the others column(state, j). Adds
    // them in order of j, whatever was copied.
    template <class Column>
    double columnSum(int shared, int n, Column column) {
        State& now = current();
        now.columns.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < shared && j < n; ++j) now.columns[j] = reference().columns[j];
        for (int j = shared; j < n; ++j) now.columns[j] = column(static_cast<const State&>(now), j);
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += now.columns[j];
        return sum;
    }

    // What the last place returned.
    int shared() const { return mShared; }

    // The state just placed, and the one it was compared with.
    State& current() { return mSlot[1 - mReference]; }
    const State& current() const { return mSlot[1 - mReference]; }
    const State& reference() const { return mSlot[mReference]; }

private:
    State mSlot[2];
    bool mValid[2] = {false, false};
    int mReference = 0;
    int mShared = 0;
};
