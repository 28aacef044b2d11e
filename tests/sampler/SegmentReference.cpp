/*
 * Works out by brute force how likely each labelling of a segment is after one sampler draw. Label
 * paths from the segment start are enumerated and their step weights multiplied, which gives the
 * forward weight of each end state. The draw is then followed from the segment end back to its
 * start, splitting into a weighted branch per candidate state. The cost grows as L to the power of
 * the segment length, so segments must be short. The exported functions build a fresh Reference
 * per call.
 */
#include "SegmentReference.h"

#include <cmath>
#include <functional>

namespace samplertest {

namespace {

class Reference {
public:
    // The draw must carry a model, and below order 3 one list of allowed labels per position, even
    // with the mask off, because the table is filled either way.
    explicit Reference(const SegmentDraw& d)
        : d(d), sp(*d.spec), L(sp.L), O(sp.O()), n(static_cast<int>(d.context.size())) {
        if (sp.order == 3) return;  // order 3 has no allowed-state table
        allow.assign(n, std::vector<char>(sp.states(), 0));
        // Position 0 is marked by bare label; later positions of order 2 are marked by pair, so
        // both neighbours must be allowed. With L = 3, label 1 followed by label 2 marks state (1
        // + 1) * 3 + 2 = 8.
        for (int p = 0; p < n; ++p)
            for (int l : d.allowedLabels[p]) {
                if (sp.order == 1 || p == 0)
                    allow[p][l] = 1;
                else
                    for (int pl : d.allowedLabels[p - 1]) allow[p][(pl + 1) * L + l] = 1;
            }
    }

    bool allowed(int p, int s) const { return sp.order == 3 || !d.useMask || allow[p][s]; }
    // The current label is the last digit of a state in each order, so s % L finds it and the
    // state factor needs no earlier labels.
    double factor(int p, int s) const { return std::exp(sp.v[p][s % L]); }
    double T(int g, int s) const { return sp.transition(g, s); }

    // State of position i as the sampler reads it from the names.
    int contextState(int i) const {
        // Near the chain start there are fewer labels to pack, so position 0 gives a bare label
        // and position 1 of order 3 a pair. With L = 3 and labels 0, 1, 2 the order 3 state at
        // position 2 is ((0 + 1) * 3 + 1 + 1) * 3 + 2 = 17.
        const auto& c = d.context;
        if (sp.order == 1 || i == 0) return c[i];
        if (sp.order == 2 || i == 1) return (c[i - 1] + 1) * L + c[i];
        return ((c[i - 2] + 1) * L + c[i - 1] + 1) * L + c[i];
    }

    // Forward weight of every state at position s: the sum over all label
    // paths of start..s of the product of their step weights.
    std::map<int, double> forwardWeights(int s) const {
        std::map<int, double> alpha;
        const int len = s - d.start + 1;
        std::vector<int> y(len, 0);
        for (;;) {
            int last = -1;
            const double w = pathWeight(y, s, last);
            // Different paths can end in the same state, so their weights are added and not
            // overwritten.
            if (w > 0) alpha[last] += w;
            // y counts like an odometer in base L with the last position fastest. With L = 3, {0,
            // 2} wraps its last digit and becomes {1, 0}; when the first digit wraps too, k
            // reaches -1 and all paths have been seen.
            int k = len - 1;
            while (k >= 0 && ++y[k] == L) y[k--] = 0;
            if (k < 0) break;
        }
        return alpha;
    }

    std::map<std::vector<int>, double> distribution() const {
        struct Branch {
            int h;
            std::vector<int> drawn;  // labels from end downwards
            double p;
        };
        // The walk starts from the state just right of the segment, or from -1 when the segment
        // ends the chain and nothing lies to its right.
        std::vector<Branch> branches = {{d.end < n - 1 ? contextState(d.end + 1) : -1, {}, 1.0}};
        std::map<std::vector<int>, double> result;
        for (int s = d.end; s >= d.start; --s) {
            const std::map<int, double> alpha = forwardWeights(s);
            auto a = [&](int k) {
                const auto it = alpha.find(k);
                return it == alpha.end() ? 0.0 : it->second;
            };
            std::vector<Branch> next;
            for (const Branch& b : branches) {
                std::vector<std::pair<int, double>> candidates;
                if (sp.order == 1) {
                    for (int j = 0; j < L; ++j)
                        if (allowed(s, j)) candidates.push_back({j, a(j) * ((s == n - 1 || b.h < 0) ? 1.0 : T(j, b.h))});
                } else {
                    // For order 3 the kind of state is fixed by position: bare labels at 0, pairs
                    // at 1, triples from 2 on. The mask plays no part there.
                    auto fits = [&](int k) {
                        if (sp.order == 2) return allowed(s, k);
                        return s == 0 ? k < L : s == 1 ? (k >= L && k < O) : k >= O;
                    };
                    // The state to the right steers the choice only up to position n - 3. At the
                    // last two positions, or with no state to the right, the forward weight alone
                    // decides. With n = 10, positions 8 and 9 ignore it.
                    if (s < n - 2 && b.h >= 0) {
                        for (int k = 0; k < sp.states(); ++k)
                            if (T(k, b.h) > 0 && fits(k)) candidates.push_back({k, a(k) * T(k, b.h)});
                    } else {
                        for (int k : sp.validStates()) {
                            if (a(k) == 0 || !fits(k)) continue;
                            // Between position 2 and the one before last, order 3 may not pick the
                            // last label, L - 1; the final position may.
                            if (sp.order == 3 && s >= 2 && s < n - 1 && k % L == L - 1) continue;
                            candidates.push_back({k, a(k)});
                        }
                    }
                }
                double total = 0;
                for (const auto& c : candidates) total += c.second;
                // With no weight to draw from, the whole branch counts as nothing drawn: labels
                // already chosen further right are dropped and its probability goes to the empty
                // key.
                if (total == 0) {
                    result[{}] += b.p;
                    continue;
                }
                for (const auto& [k, w] : candidates) {
                    if (w == 0) continue;
                    // A branch shares its probability out by weight: 0.5 with candidates weighing
                    // 1 and 3 becomes 0.125 and 0.375. The full state is kept for the next step,
                    // but only its label is recorded.
                    Branch child{k, b.drawn, b.p * w / total};
                    child.drawn.push_back(sp.order == 1 ? k : k % L);
                    next.push_back(child);
                }
            }
            branches = std::move(next);
        }
        // Labels were collected from the end downwards, so they are reversed here; branches that
        // reach the same labels are added together.
        for (const Branch& b : branches) result[{b.drawn.rbegin(), b.drawn.rend()}] += b.p;
        return result;
    }

    // This follows no draw rules: each labelling is weighed whole, including the transition into
    // the label right of the segment, and then divided by the total. If no labelling has weight
    // the map stays empty and nothing is divided.
    std::map<std::vector<int>, double> firstOrderConditional() const {
        std::map<std::vector<int>, double> result;
        const int len = d.end - d.start + 1;
        std::vector<int> y(len, 0);
        double sum = 0;
        for (;;) {
            auto lab = [&](int i) { return i >= d.start && i <= d.end ? y[i - d.start] : d.context[i]; };
            double w = d.end < n - 1 ? T(y[len - 1], d.context[d.end + 1]) : 1.0;
            for (int q = d.start; q <= d.end; ++q)
                w *= allowed(q, lab(q)) ? factor(q, lab(q)) * (q == 0 ? 1.0 : T(lab(q - 1), lab(q))) : 0.0;
            if (w > 0) {
                result[y] += w;
                sum += w;
            }
            int k = len - 1;
            while (k >= 0 && ++y[k] == L) y[k--] = 0;
            if (k < 0) break;
        }
        for (auto& entry : result) entry.second /= sum;
        return result;
    }

    double contextWeight() const {
        const std::vector<int> y(d.context.begin() + d.start, d.context.begin() + d.end + 1);
        int last = -1;
        return pathWeight(y, d.end, last);
    }

private:
    // Product of the forward step weights of a label path y over start..s;
    // last receives the path's state at s. 0 when the path is impossible.
    double pathWeight(const std::vector<int>& y, int s, int& last) const {
        auto lab = [&](int i) { return i >= d.start && i <= s ? y[i - d.start] : d.context[i]; };
        // The first position of orders 2 and 3, and the second of order 3, have one fixed start
        // state whatever the label. O - 1 is the pair of two last labels: with L = 3 it is 11 = (2
        // + 1) * 3 + 2.
        auto state = [&](int q) {
            if (sp.order == 1) return lab(q);
            if (q == 0) return L - 1;
            if (sp.order == 3 && q == 1) return O - 1;
            if (sp.order == 2) return (lab(q - 1) + 1) * L + lab(q);
            return ((lab(q - 2) + 1) * L + lab(q - 1) + 1) * L + lab(q);
        };
        double weight = 1.0;
        for (int q = d.start; q <= s && weight > 0; ++q) {
            const int cur = state(q);
            // The step into the segment starts from the names around it, later steps from the path
            // itself. The two can differ, since contextState reads real labels where state() has
            // its fixed start states.
            const int before = q == d.start ? (q > 0 ? contextState(q - 1) : -1) : state(q - 1);
            switch (sp.order) {
                case 1:
                    weight *= allowed(q, cur) ? factor(q, cur) * (q == 0 ? 1.0 : T(lab(q - 1), cur)) : 0.0;
                    break;
                // The first step tests only the current state against the mask, since the state
                // before it lies outside the segment; later steps need both states to be allowed.
                case 2:
                    if (q == 0)
                        weight *= lab(0) == L - 1 ? factor(0, cur) : 0.0;  // the start pair of the boundary label
                    else if (q == d.start)
                        weight *= allowed(q, cur) ? factor(q, cur) * T(before, cur) : 0.0;
                    else if (d.useMask && !(allow[q][cur] && allow[q - 1][before]))
                        weight = 0;
                    else
                        weight *= factor(q, cur) * T(before, cur);
                    break;
                default:
                    // The first two positions of order 3 accept only label L - 1 and use no
                    // transition weight.
                    if (q == 0 || q == 1) {
                        weight *= lab(q) == L - 1 ? factor(q, cur) : 0.0;
                    } else if (q == d.start) {
                        // The first step asks only for a full triple; the ban on the last label
                        // inside the chain applies to later steps.
                        weight *= cur >= O ? factor(q, cur) * T(before, cur) : 0.0;
                    } else {
                        // At position 2 the state before is still a pair, from L up to O - 1;
                        // after that it must be a triple. The last label is let through at
                        // position 2 and at the chain end, nowhere between.
                        const bool beforeFits = q == 2 ? (before >= L && before < O) : before >= O;
                        const bool fits = cur >= O && (q == 2 || q >= n - 1 || cur % L != L - 1);
                        weight *= beforeFits && fits ? factor(q, cur) * T(before, cur) : 0.0;
                    }
            }
            last = cur;
        }
        return weight;
    }

    // Members are initialised in this order, and sp, L, O and n each need ones above them, so the
    // order must stay. The draw and model are referenced, not copied, and must outlive the object.
    const SegmentDraw& d;
    const ModelSpec& sp;
    const int L, O, n;
    std::vector<std::vector<char>> allow;
};

}  // namespace

std::map<std::vector<int>, double> referenceDistribution(const SegmentDraw& draw) {
    return Reference(draw).distribution();
}

double contextWeight(const SegmentDraw& draw) { return Reference(draw).contextWeight(); }

std::map<std::vector<int>, double> firstOrderConditional(const SegmentDraw& draw) {
    return Reference(draw).firstOrderConditional();
}

}  // namespace samplertest
