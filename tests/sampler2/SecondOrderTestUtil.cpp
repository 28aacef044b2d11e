/*
 * Recomputes a gated model from its text files and derives exact distributions from it to hold a
 * sampler's draws against. readSpec fills a GatedSpec in dependency order: sizes and weights
 * first, then names and rows, then the gates and potentials for each position. Its methods read
 * transitions straight from the flat weight array. drawTarget sums path weights, supplied by the
 * caller, over the sequences forEachSequence produces, and expectDrawsFollow tests counted draws
 * against such a distribution.
 */
#include "SecondOrderTestUtil.h"

#include "cnf/CnfTestUtil.h"
#include "sampler/SamplerTestUtil.h"
#include "sampler/bCNFSampler.h"

#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace sampler2test {

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

std::string dataPath(const std::string& name) { return std::string(TESSARIN_TEST_DATA) + "/sampler2/" + name; }

// Inverts the index c + L * (p + 1) of weightT. With L = 3, a non-zero weight at i = 28 has p = 8
// and c = 1: it leaves state 8 (labels 1, 2) and enters (8 % 3 + 1) * 3 + 1 = 10 (labels 2, 1).
// The set removes duplicates and sorts.
std::vector<int> GatedSpec::validStates() const {
    std::set<int> states;
    for (int i = 0; i < gateStart(); ++i) {
        if (w[static_cast<std::size_t>(i)] == 0) continue;
        const int p = i / L - 1;
        const int c = i % L;
        if (p < 0) {
            states.insert(c);
        } else {
            states.insert(p);
            states.insert((p % L + 1) * L + c);
        }
    }
    return {states.begin(), states.end()};
}

bool GatedSpec::valid(int state) const {
    const std::vector<int> v = validStates();
    return std::find(v.begin(), v.end(), state) != v.end();
}

// State j can follow p only if its previous label is the current label of p; p % L gives that for
// start states and pairs alike. For L = 3, state 10 may follow 8 because 10 / 3 - 1 = 2 = 8 % 3.
// Start states are never entered from another state.
double GatedSpec::transition(int p, int j) const {
    if (p < 0 || j < L || (j / L - 1) != p % L) return 0.0;
    const double weight = weightT(p, j % L);
    return weight == 0 ? 0.0 : std::exp(weight);
}

// A valid state that does not fit t has log potential 0 and so factor 1, not 0; callers must pair
// states with positions themselves.
double GatedSpec::factor(int t, int j) const {
    return valid(j) ? std::exp(logPot[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)]) : 0.0;
}

GatedSpec readSpec(int order, const std::string& pretag) {
    GatedSpec spec;
    spec.order = order;
    std::istringstream weights(readFile(dataPath("order" + std::to_string(order) + ".weights")));
    std::string line;
    while (std::getline(weights, line)) {
        std::istringstream fields(line);
        std::string key;
        int value = 0;
        fields >> key >> value;
        // Stops with the stream just past this line, so the loop below reads the weights from
        // their first number. Header keys not listed here are skipped.
        if (key == "weights:") break;
        if (key == "num_gates:") spec.G = value;
        if (key == "num_gates2:") spec.G2 = value;
        if (key == "window_size:") spec.W = value;
        if (key == "dim_features:") spec.DF = value;
        if (key == "num_labels:") spec.L = value;
        if (key == "dim_one_pos:") spec.D = value;
    }
    for (double x; weights >> x;) spec.w.push_back(x);

    std::istringstream labels(readFile(dataPath("order" + std::to_string(order) + ".labels")));
    std::string word;
    int count = 0;
    labels >> word >> count;
    spec.names.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int index = 0;
        labels >> index;
        // Each name is stored under the index given beside it, so the entries may come in any
        // order.
        labels >> spec.names[static_cast<std::size_t>(index)];
    }

    std::istringstream rows(readFile(dataPath(pretag)));
    rows >> spec.n;
    spec.rows.assign(static_cast<std::size_t>(spec.n), std::vector<double>(static_cast<std::size_t>(spec.D - 1)));
    for (auto& row : spec.rows)
        for (double& x : row) rows >> x;

    const int S = spec.S();
    // The weights lie in one array: transitions, G gate weights per state, for order 4 the G * G2
    // weights between the gate layers, then the feature weights. With L = 3, G = 2 and G2 = 5, the
    // parts after the transitions start at 39, 63 and 73.
    const int gate2Start = spec.gateStart() + spec.G * S;
    const int featureStart = order == 4 ? gate2Start + spec.G * spec.G2 : gate2Start;
    for (int t = 0; t < spec.n; ++t) {
        const std::vector<double> x = samplertest::windowFeatures(spec.rows, t, spec.W);
        auto layer = [&](int k) {
            double a = 0;
            for (int d = 0; d < spec.DF; ++d) a += spec.w[featureStart + spec.DF * k + d] * x[d];
            return sigmoid(a);
        };
        std::vector<double> g(static_cast<std::size_t>(spec.G)), g2;
        // In order 4 the features feed the G2 gates and those feed the G gates; otherwise the
        // features feed the G gates directly.
        if (order == 4) {
            for (int k2 = 0; k2 < spec.G2; ++k2) g2.push_back(layer(k2));
            for (int k = 0; k < spec.G; ++k) {
                double a = 0;
                for (int k2 = 0; k2 < spec.G2; ++k2) a += spec.w[gate2Start + spec.G2 * k + k2] * g2[k2];
                g[k] = sigmoid(a);
            }
        } else {
            for (int k = 0; k < spec.G; ++k) g[k] = layer(k);
        }
        spec.gates.push_back(g);
        spec.gates2.push_back(g2);
        std::vector<double> pot(static_cast<std::size_t>(S), 0.0);
        for (int p = 0; p < S; ++p) {
            // Position 0 takes only start states and later positions only pairs; the rest keep
            // potential 0.
            if ((t == 0) != (p < spec.L)) continue;
            for (int k = 0; k < spec.G; ++k) pot[p] += spec.w[spec.gateStart() + spec.G * p + k] * g[k];
        }
        spec.logPot.push_back(pot);
    }
    return spec;
}

// Loads the same three files as readSpec does for equal arguments, so the two can be compared.
std::unique_ptr<bCNFSampler> loadSampler(int order, const std::string& pretag) {
    cnftest::StderrCapture quiet;
    auto sampler = std::make_unique<bCNFSampler>();
    const std::string stem = dataPath("order" + std::to_string(order));
    sampler->Initialize4Sampler(stem + ".weights", stem + ".labels", dataPath(pretag), order);
    return sampler;
}

// Counts like an odometer with the last label fastest: for n = 2, L = 3 it gives 00, 01, 02, 10
// and so on. With n = 0 it calls f once with an empty sequence, which drawTarget relies on when no
// label is free. L must be at least 1 if n is not 0.
void forEachSequence(int n, int L, const std::function<void(const std::vector<int>&)>& f) {
    std::vector<int> labels(static_cast<std::size_t>(n), 0);
    for (;;) {
        f(labels);
        int i = n - 1;
        while (i >= 0 && ++labels[static_cast<std::size_t>(i)] == L) labels[static_cast<std::size_t>(i--)] = 0;
        if (i < 0) return;
    }
}

namespace {

// Calls f with y holding context and every choice of labels at from..to.
void forEachFill(const std::vector<int>& context, int from, int to, int L,
                 const std::function<void(const std::vector<int>&)>& f) {
    std::vector<int> y = context;
    forEachSequence(to >= from ? to - from + 1 : 0, L, [&](const std::vector<int>& fill) {
        for (std::size_t i = 0; i < fill.size(); ++i) y[static_cast<std::size_t>(from) + i] = fill[i];
        f(y);
    });
}

}  // namespace

std::map<std::vector<int>, double> drawTarget(const std::vector<int>& context, int L, int start, int end,
                                              const PathWeight& weight) {
    const int n = static_cast<int>(context.size());
    auto key = [](const std::vector<int>& y, int from, int to) {
        return std::vector<int>(y.begin() + from, y.begin() + to + 1);
    };
    std::map<std::vector<int>, double> p;
    // The weight runs to end + 1 because the state there also holds label(end). With n = 6, start
    // = 1, end = 3, labels 1 and 2 vary and label 3 comes from the context.
    if (end <= n - 3) {
        forEachFill(context, start, end - 1, L,
                    [&](const std::vector<int>& y) { p[key(y, start, end)] += weight(y, start, end + 1); });
    } else {
        // With n = 6, start = 3, end = 5 the cut is 4: head covers labels 3 and 4, last covers
        // label 5. If start is n - 1, head stays empty.
        const int cut = std::min(end, n - 2);
        std::map<std::vector<int>, double> head;  // labels start..cut
        if (start <= cut)
            forEachFill(context, start, cut, L,
                        [&](const std::vector<int>& y) { head[key(y, start, cut)] += weight(y, start, cut); });
        std::map<int, double> last;  // label n-1
        if (end == n - 1)
            forEachFill(context, start, n - 1, L,
                        [&](const std::vector<int>& y) { last[y[n - 1]] += weight(y, start, n - 1); });
        if (last.empty()) p = head;
        for (const auto& [c, v] : last) {
            if (head.empty()) p[{c}] += v;
            for (const auto& [labels, w] : head) {
                std::vector<int> k = labels;
                k.push_back(c);
                // A plain product, as the two parts are independent; neither is normalised before
                // this.
                p[k] += w * v;
            }
        }
    }
    // At least one path must have positive weight, or this divides by zero.
    double total = 0;
    for (const auto& e : p) total += e.second;
    for (auto& e : p) e.second /= total;
    return p;
}

void expectDrawsFollow(const std::map<std::vector<int>, double>& expected,
                       const std::map<std::vector<int>, long>& counts, long draws) {
    for (const auto& [outcome, count] : counts) {
        const auto it = expected.find(outcome);
        EXPECT_TRUE(it != expected.end() && it->second > 0) << "drew an outcome the target excludes, " << count << " times";
    }
    double chi2 = 0;
    double pooledExpected = 0;
    long pooledCount = 0;
    int bins = 0;
    for (const auto& [outcome, p] : expected) {
        if (!(p > 0)) continue;
        const auto it = counts.find(outcome);
        // An outcome never drawn still counts: with p = 0.1 and 1000 draws it adds 100 * 100 / 100
        // = 100 to the statistic.
        const long count = it == counts.end() ? 0 : it->second;
        const double mean = p * draws;
        if (mean < 5) {
            pooledExpected += mean;
            pooledCount += count;
            continue;
        }
        chi2 += (count - mean) * (count - mean) / mean;
        ++bins;
    }
    if (pooledExpected > 0) {
        chi2 += (pooledCount - pooledExpected) * (pooledCount - pooledExpected) / pooledExpected;
        ++bins;
    }
    if (bins < 2) return;  // a single outcome: the support check says it all
    // The counts add up to the number of draws, which costs one degree of freedom: 4 bins give 3,
    // and a limit of about 16.3.
    const double limit = gsl_cdf_chisq_Qinv(0.001, bins - 1);
    EXPECT_LT(chi2, limit) << bins << " bins, " << draws << " draws";
}

}  // namespace sampler2test
