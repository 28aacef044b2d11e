// Brute force over every label sequence of a tiny chain: the score of a
// sequence summed straight from the model's feature list, independent of
// the scans, potentials and recursions under test.
#pragma once

#include "CnfTestUtil.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace cnftest {

class BruteForce {
public:
    // unseen_forbidden: a transition that no edge feature names has
    // potential 0 (decoding) instead of 1 (training). Order 1 scores label
    // transitions, order 2 pair transitions.
    BruteForce(const Model& m, bool unseen_forbidden) : mModel(m), mForbid(unseen_forbidden) {
        for (const feature& f : m.fgen.features) mIndex[{f.ftype, f.y, f.ftype <= 2 ? f.yp : f.cp}] = f.idx;
        L = m.opt.num_labels;
        if (m.opt.order == 2) first = m.opt.lfo >= 0 ? m.opt.lfo : L - 1;
    }

    int L = 0;
    int first = -1;  // label before position 0 (order 2)

    // Log of the unnormalised score; -inf for a sequence the model rules out.
    double log_score(const sequence& seq, const std::vector<int>& y, const std::vector<double>& lambda) const {
        const bool second = mModel.opt.order == 2;
        double s = 0.0;
        for (size_t q = 0; q < seq.size(); ++q) {
            const int prev = q > 0 ? y[q - 1] : first;
            if (second) {
                // Pairs after the pseudo-label live only at position 0.
                if (mModel.opt.lfo < 0 && q > 0 && prev == first) return -INFINITY;
                s += weight(1, y[q], prev, lambda);
            } else if (q > 0) {
                const int idx = find(1, y[q], prev);
                if (idx < 0 && mForbid) return -INFINITY;
                s += idx < 0 ? 0.0 : lambda[static_cast<size_t>(idx)];
            }
            const int pair = prev * L + y[q];
            if (second && q > 0) {
                const int idx = find(2, pair, pair_before(y, q));
                if (idx < 0 && mForbid) return -INFINITY;
                s += idx < 0 ? 0.0 : lambda[static_cast<size_t>(idx)];
            }
            for (const auto& [cp, val] : seq[q].cps) {
                s += val * weight(3, y[q], cp, lambda);
                if (second) s += val * weight(4, pair, cp, lambda);
            }
        }
        return s;
    }

    // Every label sequence of the chain with its log score, best first
    // (ties keep enumeration order); ruled-out sequences left out.
    std::vector<std::pair<double, std::vector<int>>> ranked(const sequence& seq,
                                                            const std::vector<double>& lambda) const {
        std::vector<std::pair<double, std::vector<int>>> all;
        const size_t n = seq.size();
        std::vector<int> y(n, 0);
        for (;;) {
            const double s = log_score(seq, y, lambda);
            if (std::isfinite(s)) all.push_back({s, y});
            size_t q = 0;
            while (q < n && ++y[q] == L) y[q++] = 0;
            if (q == n) break;
        }
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        return all;
    }

    // log Z: log of the sum of exp(score) over every sequence.
    double log_z(const sequence& seq, const std::vector<double>& lambda) const {
        const auto all = ranked(seq, lambda);
        double z = 0.0;
        for (const auto& entry : all) z += std::exp(entry.first - all.front().first);
        return all.front().first + std::log(z);
    }

    // Index of a feature: kind, y, and yp (edges) or cp (states); -1 when absent.
    int find(int kind, int y, int other) const {
        const auto it = mIndex.find({kind, y, other});
        return it == mIndex.end() ? -1 : it->second;
    }

private:
    double weight(int kind, int y, int other, const std::vector<double>& lambda) const {
        const int idx = find(kind, y, other);
        return idx < 0 ? 0.0 : lambda[static_cast<size_t>(idx)];
    }
    // The pair state of position q - 1.
    int pair_before(const std::vector<int>& y, size_t q) const {
        const int prev2 = q >= 2 ? y[q - 2] : first;
        return prev2 * L + y[q - 1];
    }

    const Model& mModel;
    bool mForbid;
    std::map<std::tuple<int, int, int>, int> mIndex;
};

}  // namespace cnftest
