// IncrementalCache: the kept states behind a term's incremental evaluation.
//
// How a pair term rescores only what a move changed. A move rebuilds the
// chain from its segment on: residues before it are bit for bit those of the
// state the move started from, so the energy of every residue pair (i, j)
// with both residues in that prefix is unchanged, exactly. The residues
// after the segment move as one rigid body (scoring/RigidTail.h), so the
// pairs with both residues in that tail keep their energies up to rounding.
//
// Two ways to keep them. Up to kPairResidues residues a term keeps the
// value of every pair a neighbour index names (scoring/ResidueNeighbours.h;
// column j lists its residues i, in order, and their values; the pairs left
// out add nothing) and takes both blocks from the kept state; its value, the columns
// added in order of j, is then the full evaluation's within the rounding of
// the single-precision coordinates a reused pair was scored from (a pair is
// taken over at most scoring/RigidTail.h's kTailMostReuses times in a row,
// and never where a distance it decided on could have crossed a jump of its
// table), and a state's value does not depend on the path that reached it
// beyond that. Longer
// chains keep one sum per column and copy the columns of the prefix only, bit
// for bit the full evaluation.
//
// The term finds the unchanged prefix and the rigid tail itself by comparing
// what its pairs read of each residue (resolved atoms, classes) with three
// kept states, among them the move's starting state and the last one scored.
// The one sharing most pairs is the reference, the one least recently used
// is overwritten. A Metropolis search thus always compares a proposal with
// its kept chain, whether the last proposal was accepted or not, and no caller (greedy, Metropolis, replica
// exchange, refinement, tests) has to tell the term anything: a wrong hint
// cannot corrupt a value. Callers that score unrelated chains in turn only
// lose the saving.
//
// A move then costs the pairs of the moved residues' neighbours, not every
// pair across it.
//
// Adopting it in a term:
//   struct State { ...per-residue inputs of the pairs...; std::vector<double> columns, pairs;
//                  std::vector<std::size_t> columnStart; std::vector<int> rows;
//                  std::vector<unsigned char> steps; };
//   IncrementalCache<State> mStates;  State mFresh;  LowerNeighbours mNear;
//   resolve the conformation into mFresh, then with pairs kept
//   mStates.place(mFresh, incremental(), n, sharedResidues, rigidTail);
//   mNear.reset(incremental() ? neighbours(structure, reach) : nullptr, n);
//   mStates.fillNearPairs(n, mNear, [&](const State& now, int i, int j, unsigned char& steps) { ...pair (i, j)... },
//                         [](int, int) { return true; });
//   return mStates.columnSum(mStates.shared(), n, Cache::nearColumn);
//   or, columns only: const int shared = mStates.place(mFresh, incremental(), sharedResidues); then columnSum.
// Memory: three states and the scratch one, each sized by the chain (with
// pairs, n (n - 1) / 2 values each; with near pairs, those the index names).
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

template <class State>
class IncrementalCache {
public:
    // Kept states: the move's starting state, the last one scored, and the
    // one before, so that neither a run of rejected proposals nor an accepted
    // one pushes out the state the next proposals start from.
    static constexpr int kSlots = 3;

    // Moves fresh (the new state, resolved by the term) into the slot least
    // recently used and hands that slot's old buffers back in fresh, for
    // reuse without allocation. shared(a, b) gives the number of leading
    // residues whose inputs agree bit for bit. Returns the residues the new
    // state shares with the reference: 0 when reuse is off, or before there
    // is a reference.
    template <class Shared>
    int place(State& fresh, bool reuse, Shared shared) {
        int best = -1;
        mReference = -1;
        for (int c = 0; c < kSlots; ++c) {
            if (!reuse || mUsed[c] == 0) continue;
            const int agree = shared(fresh, mSlot[c]);
            if (agree > best || (agree == best && mUsed[c] > mUsed[mReference])) {
                best = agree;
                mReference = c;
            }
        }
        store(fresh);
        mShared = best > 0 ? best : 0;
        mTail = std::numeric_limits<int>::max();
        // Pairs left from another use of these buffers are never read as this state's.
        clearPairs(current(), 0);
        return mShared;
    }

    // Chains up to this many residues keep every pair's value.
    static constexpr int kPairResidues = 1000;
    static bool keepsPairs(int n) { return n <= kPairResidues; }

    // As place above, for a term that keeps the pairs of n residues: also
    // finds the rigid tail, tail(fresh, kept, floor) giving its first residue
    // (at least floor, the shared prefix; n when none or when the residue
    // counts differ), and takes as reference the kept state sharing most
    // pairs (of equals, the one used last). A kept state holding another
    // number of pairs is not used.
    template <class Shared, class Tail>
    void place(State& fresh, bool reuse, int n, Shared shared, Tail tail) {
        long long best = -1;
        mReference = -1;
        mShared = 0;
        mTail = n;
        for (int c = 0; c < kSlots; ++c) {
            if (!reuse || mUsed[c] == 0 || !holdsPairsOf(mSlot[c], n)) continue;
            const int prefix = std::max(0, std::min(n, shared(fresh, mSlot[c])));
            const int from = prefix < n ? std::max(prefix, std::min(n, tail(fresh, mSlot[c], prefix))) : n;
            const long long back = n - from;
            const long long pairs = static_cast<long long>(prefix) * (prefix - 1) / 2 + back * (back - 1) / 2;
            if (pairs > best || (pairs == best && mUsed[c] > mUsed[mReference])) {
                best = pairs;
                mReference = c;
                mShared = prefix;
                mTail = from;
            }
        }
        store(fresh);
    }

    // Index of pair (i, j), i < j, column by column, where every pair is
    // named; pairIndex(0, n) is the number of pairs of n residues.
    static std::size_t pairIndex(int i, int j) {
        const std::size_t column = j > 0 ? static_cast<std::size_t>(j) : 0;
        return column * (column > 0 ? column - 1 : 0) / 2 + static_cast<std::size_t>(i);
    }

    // The pair values of the state just placed, for the pairs a neighbour
    // index names (rows, pairs and steps column by column, column j from
    // columnStart[j]): near(j) gives the residues i < j of column j in
    // ascending order, every pair left out adding nothing. Pairs with both
    // residues in the shared prefix are the reference's; a pair with both
    // in the rigid tail is the reference's where the reference holds it,
    // its steps allow (scoring/RigidTail.h) and reusable(i, j) holds; the
    // others pair(state, i, j, steps), which sets in steps how many reuses
    // in a row its value allows. Sized before the pair loop: the buffers
    // grow only while the chain's neighbours outgrow them.
    template <class Near, class Pair, class Reusable>
    void fillNearPairs(int n, Near near, Pair pair, Reusable reusable) {
        State& now = current();
        const State* ref = mReference >= 0 ? &mSlot[mReference] : nullptr;
        const int shared = ref ? mShared : 0;
        const std::size_t prefix = ref ? ref->columnStart[static_cast<std::size_t>(shared)] : 0;
        std::size_t most = prefix;
        for (int j = shared; j < n; ++j) most += near(j).size();
        now.columnStart.resize(static_cast<std::size_t>(n) + 1);
        now.rows.resize(most);
        now.pairs.resize(most);
        now.steps.resize(most);
        if (ref) {
            std::copy(ref->columnStart.begin(), ref->columnStart.begin() + shared + 1, now.columnStart.begin());
            std::copy(ref->rows.begin(), ref->rows.begin() + static_cast<std::ptrdiff_t>(prefix), now.rows.begin());
            std::copy(ref->pairs.begin(), ref->pairs.begin() + static_cast<std::ptrdiff_t>(prefix), now.pairs.begin());
            std::copy(ref->steps.begin(), ref->steps.begin() + static_cast<std::ptrdiff_t>(prefix), now.steps.begin());
        } else {
            now.columnStart[0] = 0;
        }
        std::size_t k = prefix;
        for (int j = shared; j < n; ++j) {
            // The reference's column j, walked alongside for the tail's pairs.
            const int* kept = nullptr;
            const int* keptEnd = nullptr;
            std::size_t keptAt = 0;
            if (ref && j >= mTail) {
                keptAt = ref->columnStart[static_cast<std::size_t>(j)];
                kept = ref->rows.data() + keptAt;
                keptEnd = ref->rows.data() + ref->columnStart[static_cast<std::size_t>(j) + 1];
            }
            for (const int i : near(j)) {
                now.rows[k] = i;
                bool taken = false;
                if (kept && i >= mTail) {
                    while (kept != keptEnd && *kept < i) {
                        ++kept;
                        ++keptAt;
                    }
                    if (kept != keptEnd && *kept == i && ref->steps[keptAt] > 0 && reusable(i, j)) {
                        now.pairs[k] = ref->pairs[keptAt];
                        now.steps[k] = static_cast<unsigned char>(ref->steps[keptAt] - 1);
                        taken = true;
                    }
                }
                if (!taken) now.pairs[k] = pair(static_cast<const State&>(now), i, j, now.steps[k]);
                ++k;
            }
            now.columnStart[static_cast<std::size_t>(j) + 1] = k;
        }
        now.rows.resize(k);
        now.pairs.resize(k);
        now.steps.resize(k);
    }

    // The sum of column j of a state filled by fillNearPairs, in order of i.
    static double nearColumn(const State& state, int j) {
        const std::size_t last = state.columnStart[static_cast<std::size_t>(j) + 1];
        double column = 0.0;
        for (std::size_t k = state.columnStart[static_cast<std::size_t>(j)]; k < last; ++k) column += state.pairs[k];
        return column;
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

    // The leading residues the state just placed shares bit for bit with
    // the reference, and the first residue of its rigid tail (n when none,
    // or when pairs are not kept).
    int shared() const { return mShared; }
    int tail() const { return mTail; }
    // Residues whose pairs among themselves were taken from the reference.
    int reusedResidues(int n) const { return mShared + (n - std::max(mShared, std::min(mTail, n))); }

    // The state just placed, and the one it was compared with (only while
    // shared() is above 0 or tail() below the residue count).
    State& current() { return mSlot[mCurrent]; }
    const State& current() const { return mSlot[mCurrent]; }
    const State& reference() const { return mSlot[mReference >= 0 ? mReference : mCurrent]; }

private:
    // Swaps fresh into the least recently used slot other than the
    // reference, and marks both used now.
    void store(State& fresh) {
        mCurrent = -1;
        for (int c = 0; c < kSlots; ++c)
            if (c != mReference && (mCurrent < 0 || mUsed[c] < mUsed[mCurrent])) mCurrent = c;
        std::swap(fresh, mSlot[mCurrent]);
        if (mReference >= 0) mUsed[mReference] = ++mClock;
        mUsed[mCurrent] = ++mClock;
    }

    // Whether s holds the pairs of n residues.
    static bool holdsPairsOf(const State& s, int n) { return s.columnStart.size() == static_cast<std::size_t>(n) + 1; }

    // Empties s.pairs, for states that keep pairs.
    template <class S>
    static auto clearPairs(S& s, int) -> decltype(s.pairs.clear(), void()) {
        s.pairs.clear();
    }
    template <class S>
    static void clearPairs(S&, long) {}

    State mSlot[kSlots];
    long long mUsed[kSlots] = {};  // when a slot was last placed or used as reference; 0: never placed
    long long mClock = 0;
    int mCurrent = 0;
    int mReference = -1;
    int mShared = 0;
    int mTail = 0;
};
