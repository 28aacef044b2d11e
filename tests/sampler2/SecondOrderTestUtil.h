// Helpers of the second build's sampler tests: an independent reading of the
// synthetic order-2/4 gated models (tests/data/sampler2) with their gates,
// potentials and transitions computed from scratch, label-sequence
// enumeration, and the chi-square check of seeded draws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class bCNFSampler;

namespace sampler2test {

std::string dataPath(const std::string& name);

// A second-build gated model read without the sampler's code.
struct GatedSpec {
    int order = 0;
    int L = 0, G = 0, G2 = 0, W = 0, D = 0, DF = 0;  // labels, gates, gates2, window, dim_one_pos, features
    int n = 0;                                        // residues
    std::vector<double> w;
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;    // pretag rows, bias not included
    std::vector<std::vector<double>> gates;   // [t][k]
    std::vector<std::vector<double>> gates2;  // [t][k2], order 4
    std::vector<std::vector<double>> logPot;  // [t][state]: 0 where the state does not fit t

    int S() const { return (L + 1) * L; }
    int gateStart() const { return L * (S() + 1); }
    double weightT(int p, int c) const { return w[static_cast<std::size_t>(c + L * (p + 1))]; }
    // States that a non-zero transition weight leaves or enters.
    std::vector<int> validStates() const;
    bool valid(int state) const;
    // exp(transition weight) from state p to state j, 0 without one.
    double transition(int p, int j) const;
    // The sampler's factor of state j at t: exp of its potential (valid states).
    double factor(int t, int j) const;
};

// order2/order4 weights and labels with the given pretag file.
GatedSpec readSpec(int order, const std::string& pretag);
std::unique_ptr<bCNFSampler> loadSampler(int order, const std::string& pretag);

// Calls f with every sequence of n labels out of 0 .. L-1.
void forEachSequence(int n, int L, const std::function<void(const std::vector<int>&)>& f);

// Weight of the labels y over the positions from..to (both included).
using PathWeight = std::function<double(const std::vector<int>& y, int from, int to)>;

// The distribution of labels start..end after one second-order segment
// draw (either engine), normalised. An inner segment is drawn given the
// state before it and the state after it, which holds label(end): labels
// start..end-1 are free, label(end) stays. The last two positions of the
// chain are drawn from their forward weights alone: labels start..n-2
// follow the chain cut after n-2, and label(n-1) (when drawn) its own
// forward marginal, independently.
std::map<std::vector<int>, double> drawTarget(const std::vector<int>& context, int L, int start, int end,
                                              const PathWeight& weight);

// Counts of seeded draws against an exact distribution: no draw outside
// its support, and a chi-square statistic (outcomes expected fewer than
// five times pooled) below the 0.999 quantile.
void expectDrawsFollow(const std::map<std::vector<int>, double>& expected,
                       const std::map<std::vector<int>, long>& counts, long draws);

}  // namespace sampler2test
