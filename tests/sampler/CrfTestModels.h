// CRF-path chains for the sampler tests: small first- and second-order
// models with seeded random weights, set up the way the facade sets up a
// chain (a model4sampling around it, apply4Sampling, then let it go), and
// brute-force enumeration of their label sequences.
#pragma once

#include "cnf/CnfModelBuilder.h"
#include "cnf/CnfTestUtil.h"
#include "sampler/model4sampling.h"
#include "sampler/viterbi4sampling.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace crftest {

using cnftest::Model;

// Weights in [lo, hi) from drand48.
inline double weight(double lo, double hi) { return lo + (hi - lo) * drand48(); }

// First order: labels l0 .. l{L-1}, ncps predicates, every transition but
// the forbidden (previous, current) pairs, a state feature for every
// (label, predicate).
inline void first_order_model(Model& m, int L, int ncps, long seed, double lo, double hi,
                              const std::set<std::pair<int, int>>& forbidden = {}) {
    m.opt.order = 1;
    std::vector<std::string> labels;
    std::vector<std::string> cps;
    for (int i = 0; i < L; ++i) labels.push_back("l" + std::to_string(i));
    for (int i = 0; i < ncps; ++i) cps.push_back("c" + std::to_string(i));
    cnftest::set_maps(m, labels, cps);
    srand48(seed);
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < L; ++b)
            if (!forbidden.count({a, b})) cnftest::add_edge(m, 1, b, a, weight(lo, hi));
    for (int cp = 0; cp < ncps; ++cp)
        for (int y = 0; y < L; ++y) cnftest::add_state(m, 3, y, cp, weight(lo, hi));
}

// Second order: R real labels r0 .. r{R-1} and "#FOL#" last (L = R + 1),
// pairs numbered previous x L + current. Every consistent transition
// between pairs whose current labels are real, first-order edges between
// real labels, and first- and second-order state features.
inline void second_order_model(Model& m, int R, int ncps, long seed, double lo, double hi) {
    m.opt.order = 2;
    std::vector<std::string> labels;
    std::vector<std::string> cps;
    for (int i = 0; i < R; ++i) labels.push_back("r" + std::to_string(i));
    labels.push_back("#FOL#");
    for (int i = 0; i < ncps; ++i) cps.push_back("#c" + std::to_string(i));
    cnftest::set_maps(m, labels, cps);
    const int L = R + 1;
    srand48(seed);
    for (int a = 0; a < L; ++a)
        for (int b = 0; b < R; ++b)
            for (int c = 0; c < R; ++c) cnftest::add_edge(m, 2, b * L + c, a * L + b, weight(lo, hi));
    for (int b = 0; b < R; ++b)
        for (int c = 0; c < R; ++c) cnftest::add_edge(m, 1, c, b, weight(lo, hi));
    for (int cp = 0; cp < ncps; ++cp) {
        for (int y = 0; y < R; ++y) cnftest::add_state(m, 3, y, cp, weight(lo, hi));
        for (int a = 0; a < L; ++a)
            for (int b = 0; b < R; ++b) cnftest::add_state(m, 4, a * L + b, cp, weight(lo, hi));
    }
}

// n positions, position i carrying predicates i mod ncps and (i + 1) mod ncps.
inline sequence chain_observations(int n, int ncps) {
    sequence seq;
    for (int i = 0; i < n; ++i) seq.push_back(cnftest::observation(-1, {i % ncps, (i + 1) % ncps}));
    return seq;
}

// A chain sampler with its potentials computed for the observations.
struct Chain {
    Model m;
    viterbi4sampling chain;

    void setup(const sequence& seq) {
        cnftest::StderrCapture quiet;
        m.dt.pulbdata = std::make_unique<dataset>();
        m.dt.pulbdata->push_back(seq);
        model4sampling mdl(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, &chain, nullptr);
        mdl.apply4Sampling();
    }
    int L() const { return m.opt.num_labels; }
    int id(const std::string& label) const { return m.dt.plbs2i->at(label); }
    // The potential of state s at position i.
    double V(int i, int s) const { return (*chain.arrVi[static_cast<size_t>(i)])[s]; }
    // The transition value between two states (pair ids for order 2).
    double M(int from, int to) const {
        if (m.opt.order == 1) return chain.Mi->get(from, to);
        return chain.sparseMi.getA()[chain.sparseMi.position(static_cast<unsigned>(from), static_cast<unsigned>(to))];
    }
    // The states of a label sequence: labels, or pairs with `before` ahead
    // of position 0 for order 2.
    std::vector<int> states(const std::vector<int>& labels, int before) const {
        if (m.opt.order == 1) return labels;
        std::vector<int> s;
        int previous = before;
        for (int l : labels) {
            s.push_back(previous * L() + l);
            previous = l;
        }
        return s;
    }
    // Unnormalised probability of a label sequence under the chain model.
    double path_weight(const std::vector<int>& labels, int before) const {
        const std::vector<int> s = states(labels, before);
        double w = V(0, s[0]);
        for (size_t i = 1; i < s.size(); ++i) w *= M(s[i - 1], s[i]) * V(static_cast<int>(i), s[i]);
        return w;
    }
    // The sampler's observation records of a label sequence.
    sequence4sampling records(const std::vector<int>& labels, int before) const {
        const std::vector<int> s = states(labels, before);
        sequence4sampling seq(s.size());
        for (size_t i = 0; i < s.size(); ++i) seq[i].model_label = s[i];
        return seq;
    }
};

// Calls f with every sequence of n labels out of 0 .. L-1.
inline void for_each_sequence(int n, int L, const std::function<void(const std::vector<int>&)>& f) {
    std::vector<int> labels(static_cast<size_t>(n), 0);
    for (;;) {
        f(labels);
        int i = n - 1;
        while (i >= 0 && ++labels[static_cast<size_t>(i)] == L) labels[static_cast<size_t>(i--)] = 0;
        if (i < 0) return;
    }
}

}  // namespace crftest
