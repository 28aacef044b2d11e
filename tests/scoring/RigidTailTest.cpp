// The rigid tail of a chain against a kept one (scoring/RigidTail.h), and the
// pair values the incremental cache takes from it (scoring/IncrementalCache.h):
// chains of made-up residues moved by known rotations and translations.
#include "scoring/IncrementalCache.h"
#include "scoring/ResidueNeighbours.h"
#include "scoring/RigidTail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

struct Atom {
    double x, y, z;
    int kind;
};

// A chain of residues, each a few atoms, laid out as a wandering helix-like trace.
struct Chain {
    std::vector<Atom> atoms;
    std::vector<int> first;  // residue r: [first[r], first[r + 1])

    int residues() const { return static_cast<int>(first.size()) - 1; }
    std::pair<const Atom*, const Atom*> of(int r) const {
        return {atoms.data() + first[r], atoms.data() + first[r + 1]};
    }
};

Chain makeChain(int n, int atomsPerResidue) {
    Chain c;
    for (int r = 0; r < n; ++r) {
        c.first.push_back(static_cast<int>(c.atoms.size()));
        const double t = 1.7 * r;
        for (int a = 0; a < atomsPerResidue; ++a)
            c.atoms.push_back({2.3 * std::cos(t) + 0.6 * a, 2.3 * std::sin(t) + 0.3 * a * a, 1.5 * r - 0.4 * a, a});
    }
    c.first.push_back(static_cast<int>(c.atoms.size()));
    return c;
}

// Rotates (about a tilted axis, by angle) and shifts the residues from `from` on, in place.
void moveRigidly(Chain& c, int from, double angle, const double shift[3]) {
    const double k[3] = {0.48, -0.6, 0.64};  // unit axis
    const double cs = std::cos(angle), sn = std::sin(angle);
    for (int i = c.first[from]; i < static_cast<int>(c.atoms.size()); ++i) {
        Atom& a = c.atoms[i];
        const double v[3] = {a.x, a.y, a.z};
        const double dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
        const double cr[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
        double out[3];
        for (int d = 0; d < 3; ++d) out[d] = v[d] * cs + cr[d] * sn + k[d] * dot * (1 - cs) + shift[d];
        a.x = out[0];
        a.y = out[1];
        a.z = out[2];
    }
}

int tailOf(const Chain& now, const Chain& kept, int floor) {
    const auto atoms = [](const Chain& c) { return [&c](int r) { return c.of(r); }; };
    return rigidTailStart(now.residues(), floor, atoms(now), atoms(kept), [&](int r) {
        const auto a = now.of(r);
        const auto b = kept.of(r);
        if (a.second - a.first != b.second - b.first) return false;
        for (auto p = a.first, q = b.first; p != a.second; ++p, ++q)
            if (p->kind != q->kind) return false;
        return true;
    });
}

const double kShift[3] = {7.5, -3.25, 12.0};

}  // namespace

TEST(RigidTail, FindsTheResiduesMovedAsOneBody) {
    // A move changes residues 10-14 and carries 15 on rigidly.
    const Chain kept = makeChain(40, 4);
    Chain now = kept;
    moveRigidly(now, 10, 0.9, kShift);
    for (int r = 10; r < 15; ++r)
        for (int i = now.first[r]; i < now.first[r + 1]; ++i) now.atoms[i].x += 0.05 * (r - 9);
    EXPECT_EQ(tailOf(now, kept, 10), 15);
    // The floor bounds the walk: the tail never reaches into the prefix.
    EXPECT_EQ(tailOf(now, kept, 20), 20);
    // Unmoved residues are a rigid image too (the identity).
    EXPECT_EQ(tailOf(kept, kept, 0), 0);
}

TEST(RigidTail, StopsAtTheFirstResidueThatDiffers) {
    const Chain kept = makeChain(30, 5);
    struct Case {
        const char* what;
        void (*change)(Chain&);
        int tail;
    };
    const Case cases[] = {
        // Rounding far below the tolerance leaves the residue in the tail.
        {"an atom off by 1e-6 Å", [](Chain& c) { c.atoms[c.first[20] + 2].y += 1e-6; }, 12},
        {"an atom off by 1e-3 Å", [](Chain& c) { c.atoms[c.first[20] + 2].y += 1e-3; }, 21},
        {"another kind", [](Chain& c) { c.atoms[c.first[25]].kind = 9; }, 26},
        {"an atom fewer", [](Chain& c) { c.first[18] += 1; }, 19},
        {"the last residue moved", [](Chain& c) { c.atoms.back().z += 0.5; }, 30},
    };
    for (const Case& k : cases) {
        Chain now = kept;
        k.change(now);
        moveRigidly(now, 12, -2.1, kShift);
        now.atoms[now.first[11]].x += 0.3;  // the moved segment
        EXPECT_EQ(tailOf(now, kept, 5), k.tail) << k.what;
    }
}

TEST(RigidTail, NoMotionFromResiduesOnALine) {
    // Every atom on one line: no rotation can be fitted, so no tail.
    Chain kept;
    for (int r = 0; r < 6; ++r) {
        kept.first.push_back(static_cast<int>(kept.atoms.size()));
        for (int a = 0; a < 3; ++a) kept.atoms.push_back({1.5 * (3 * r + a), 0.0, 0.0, a});
    }
    kept.first.push_back(static_cast<int>(kept.atoms.size()));
    EXPECT_EQ(tailOf(kept, kept, 0), 6);
}

namespace {

struct PairState {
    Chain chain;
    std::vector<double> columns, pairs;
    std::vector<std::size_t> columnStart;
    std::vector<int> rows;
    std::vector<unsigned char> steps;
};

bool anyPair(int, int) { return true; }

// A move of kept: residues [s, e) changed, those from e on carried rigidly.
Chain movedChain(const Chain& kept, int s, int e) {
    Chain now = kept;
    moveRigidly(now, e, drand48() * 3.0, kShift);
    for (int r = s; r < e; ++r) now.atoms[now.first[r]].y += 0.2 + drand48();
    return now;
}

// The leading residues whose first atoms agree, and the rigid tail.
int sharedLeading(const PairState& a, const PairState& b) {
    int r = 0;
    while (r < a.chain.residues() && a.chain.atoms[a.chain.first[r]].y == b.chain.atoms[b.chain.first[r]].y &&
           a.chain.atoms[a.chain.first[r]].x == b.chain.atoms[b.chain.first[r]].x)
        ++r;
    return r;
}
int tailOfStates(const PairState& a, const PairState& b, int floor) { return tailOf(a.chain, b.chain, floor); }

double pairValue(const Chain& c, int i, int j) {
    const Atom& a = c.atoms[c.first[i]];
    const Atom& b = c.atoms[c.first[j]];
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return 1.0 / std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

TEST(IncrementalCachePairs, RescoresOnlyThePairsAMoveChanged) {
    // Over random moves (a segment changed, the rest carried rigidly), the
    // cache computes exactly the pairs that are not within the unchanged
    // prefix or within the rigid tail, and its sum stays the full sum's.
    typedef IncrementalCache<PairState> Cache;
    const int n = 24;
    Cache cache;
    PairState fresh;
    LowerNeighbours every;
    every.reset(nullptr, n);
    Chain kept = makeChain(n, 3);
    srand48(11);
    for (int move = 0; move < 40; ++move) {
        const int s = 2 + static_cast<int>(drand48() * (n - 7));
        const int e = s + 1 + static_cast<int>(drand48() * 4);
        const Chain now = movedChain(kept, s, e);
        fresh.chain = now;
        cache.place(fresh, true, n, sharedLeading, tailOfStates);
        long computed = 0;
        cache.fillNearPairs(
            n, every,
            [&](const PairState& state, int i, int j, unsigned char& steps) {
                ++computed;
                steps = 255;  // more reuses than there are moves
                return pairValue(state.chain, i, j);
            },
            anyPair);
        const double sum = cache.columnSum(cache.shared(), n, Cache::nearColumn);
        double full = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < j; ++i) full += pairValue(now, i, j);
        EXPECT_NEAR(sum, full, 1e-9 * std::fabs(full)) << "move " << move;
        if (move > 0) {
            // Against the kept chain: prefix [0, s), tail [e, n).
            EXPECT_EQ(cache.shared(), s) << "move " << move;
            EXPECT_EQ(cache.tail(), e) << "move " << move;
            const long kept = static_cast<long>(s) * (s - 1) / 2 + static_cast<long>(n - e) * (n - e - 1) / 2;
            EXPECT_EQ(computed, static_cast<long>(n) * (n - 1) / 2 - kept) << "move " << move;
        }
        // Every other move is accepted.
        if (move % 2 == 0) kept = now;
    }
}

TEST(IncrementalCachePairs, ATailPairIsTakenOverOnlyAsOftenAsItsStepsAllow) {
    // Every move changes the first residue and carries the rest rigidly, and
    // is kept: the tail's pairs are taken over twice, then scored afresh.
    typedef IncrementalCache<PairState> Cache;
    const int n = 10;
    const long tailPairs = static_cast<long>(n - 1) * (n - 2) / 2;
    Cache cache;
    PairState fresh;
    LowerNeighbours every;
    every.reset(nullptr, n);
    Chain now = makeChain(n, 3);
    const auto shared = [](const PairState&, const PairState&) { return 0; };
    const auto tail = tailOfStates;
    for (int move = 0; move < 7; ++move) {
        if (move > 0) {
            moveRigidly(now, 1, 0.3, kShift);
            now.atoms[0].x += 0.5;
        }
        fresh.chain = now;
        cache.place(fresh, true, n, shared, tail);
        long computed = 0;
        // Every pair named: entries in the order of pairIndex.
        cache.fillNearPairs(
            n, every,
            [&](const PairState& state, int i, int j, unsigned char& steps) {
                ++computed;
                steps = 2;
                return pairValue(state.chain, i, j);
            },
            anyPair);
        const std::vector<unsigned char>& steps = cache.current().steps;
        if (move == 0 || move % 3 == 0) {
            EXPECT_EQ(computed, static_cast<long>(n) * (n - 1) / 2) << "move " << move;
        } else {
            EXPECT_EQ(cache.tail(), 1) << "move " << move;
            EXPECT_EQ(computed, static_cast<long>(n) * (n - 1) / 2 - tailPairs) << "move " << move;
            // A pair taken over carries one reuse fewer.
            EXPECT_EQ(steps[Cache::pairIndex(1, n - 1)], 2 - move % 3) << "move " << move;
        }
        EXPECT_EQ(steps[Cache::pairIndex(0, n - 1)], 2) << "move " << move;
    }
}

TEST(IncrementalCachePairs, KeepsOnlyTheNamedPairsAndTakesTailPairsTheKeptStateHolds) {
    // Pairs named by a distance (first atoms within 6 Å), others adding
    // nothing: the sum is the full one, and a move scores exactly the named
    // pairs with a residue in the changed segment or across it, and those
    // the kept state does not hold.
    typedef IncrementalCache<PairState> Cache;
    const int n = 30;
    const double reach = 6.0;
    const auto near = [&](const Chain& c, int i, int j) { return 1.0 / pairValue(c, i, j) <= reach; };
    const auto value = [&](const Chain& c, int i, int j) { return near(c, i, j) ? pairValue(c, i, j) : 0.0; };
    Cache cache;
    PairState fresh;
    Chain kept = makeChain(n, 3);
    std::vector<std::vector<int>> lists(n);
    const auto named = [&](int j) {
        return ResidueNeighbours::Range{lists[j].data(), lists[j].data() + lists[j].size()};
    };
    srand48(5);
    for (int move = 0; move < 30; ++move) {
        const int s = 2 + static_cast<int>(drand48() * (n - 8));
        const int e = s + 1 + static_cast<int>(drand48() * 4);
        const Chain now = movedChain(kept, s, e);
        // Odd moves also name pairs seven apart, out of reach or not, that
        // the kept state does not hold: they are scored, never taken over.
        const bool extra = move % 2 == 1;
        long changing = 0;
        for (int j = 0; j < n; ++j) {
            lists[j].clear();
            for (int i = 0; i < j; ++i)
                if (near(now, i, j) || (extra && j - i == 7)) {
                    lists[j].push_back(i);
                    if (j >= s && (i < e || move == 0)) ++changing;
                }
        }
        fresh.chain = now;
        cache.place(fresh, true, n, sharedLeading, tailOfStates);
        long computed = 0;
        cache.fillNearPairs(
            n, named,
            [&](const PairState& state, int i, int j, unsigned char& steps) {
                ++computed;
                steps = 255;
                return value(state.chain, i, j);
            },
            anyPair);
        const double sum = cache.columnSum(cache.shared(), n, Cache::nearColumn);
        double full = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < j; ++i) full += value(now, i, j);
        EXPECT_NEAR(sum, full, 1e-9 * std::fabs(full)) << "move " << move;
        if (move > 0 && !extra) {
            EXPECT_EQ(computed, changing) << "move " << move;
        }
        if (move % 2 == 0) kept = now;
    }
}