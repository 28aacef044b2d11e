// Log-space inference of the per-protein state (order 1): partition function,
// posterior marginals and decodings against brute-force enumeration of every
// label path of the tiny fixture model.
#include "SamplerTestUtil.h"

#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace samplertest;

namespace {

struct BruteForce {
    double logZ = 0;
    std::vector<std::vector<double>> marginal;  // [t][label]
    std::vector<int> best;                      // highest-scoring path
};

// Every path y_0..y_{n-1} whose steps are allowed transitions scores
// w(start, y_0) + v(y_0, 0) + sum_t [w(y_{t-1}, y_t) + v(y_t, t)].
BruteForce enumerate(const ModelSpec& spec) {
    const int L = spec.L, n = spec.n;
    std::vector<double> scores;
    std::vector<std::vector<int>> paths;
    std::vector<int> y(n, 0);
    for (;;) {
        double score = spec.weightT(-1, y[0]) + spec.v[0][y[0]];
        bool possible = true;
        for (int t = 1; t < n && possible; ++t) {
            possible = spec.flags[y[t - 1]][y[t]] != 0;
            score += spec.weightT(y[t - 1], y[t]) + spec.v[t][y[t]];
        }
        if (possible) {
            scores.push_back(score);
            paths.push_back(y);
        }
        int t = n - 1;
        while (t >= 0 && ++y[t] == L) y[t--] = 0;
        if (t < 0) break;
    }
    BruteForce result;
    const double top = *std::max_element(scores.begin(), scores.end());
    double sum = 0;
    for (double s : scores) sum += std::exp(s - top);
    result.logZ = top + std::log(sum);
    result.marginal.assign(n, std::vector<double>(L, 0.0));
    for (std::size_t p = 0; p < paths.size(); ++p) {
        for (int t = 0; t < n; ++t) result.marginal[t][paths[p][t]] += std::exp(scores[p] - result.logZ);
        if (scores[p] == top) result.best = paths[p];
    }
    return result;
}

// The log-space passes read log scores from the per-label table.
void fillLogTable(bCNFSampler& s) {
    SEQUENCE& seq = s.seq4sampling;
    seq.ComputeVi();
    for (int y = 0; y < s.num_labels; ++y)
        for (int t = 0; t < seq.length_seq; ++t) (*seq.arrVi)(y, t) = std::log((*seq.arrVi)(y, t));
}

}  // namespace

TEST(GatedSequence, PartitionAndMarginalsMatchEnumeration) {
    const ModelSpec spec = readSpec(1);
    ASSERT_EQ(spec.L, 4);
    ASSERT_EQ(spec.n, 5);
    const BruteForce truth = enumerate(spec);
    auto sampler = loadFixture(1);
    fillLogTable(*sampler);
    SEQUENCE& seq = sampler->seq4sampling;

    seq.MAP4Sampling();
    EXPECT_NEAR(seq.Partition, truth.logZ, 1e-9);
    for (int t = 0; t < spec.n; ++t) {
        double sum = 0;
        for (int y = 0; y < spec.L; ++y) {
            sum += seq.arrMAP(t, y);
            if (truth.marginal[t][y] == 0) {
                EXPECT_EQ(seq.arrMAP(t, y), 0.0);
            } else {
                EXPECT_NEAR(std::log(seq.arrMAP(t, y)), std::log(truth.marginal[t][y]), 1e-9) << "t " << t << " y " << y;
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        // The forward/backward tables agree position by position.
        double z = LogScore_ZERO;
        for (int y = 0; y < spec.L; ++y) LogScore_PLUS_EQUALS(z, (*seq.forward)(y, t) + (*seq.backward)(y, t));
        EXPECT_NEAR(z, truth.logZ, 1e-9);
    }

    // MAP4Sampling and MAP pick the most probable label per position.
    for (int t = 0; t < spec.n; ++t) {
        const auto& m = truth.marginal[t];
        EXPECT_EQ(seq.predicted_label[t], std::max_element(m.begin(), m.end()) - m.begin());
    }
    seq.MAP();
    for (int t = 0; t < spec.n; ++t) {
        const auto& m = truth.marginal[t];
        EXPECT_EQ(seq.predicted_label[t], std::max_element(m.begin(), m.end()) - m.begin());
    }
}

TEST(GatedSequence, ViterbiFindsTheBestPathAndAccuracyCountsIt) {
    const ModelSpec spec = readSpec(1);
    const BruteForce truth = enumerate(spec);
    auto sampler = loadFixture(1);
    fillLogTable(*sampler);
    SEQUENCE& seq = sampler->seq4sampling;
    seq.ComputeViterbi();
    EXPECT_EQ(seq.predicted_label, truth.best);

    seq.obs_label = truth.best;
    seq.obs_label[0] = (truth.best[0] + 1) % spec.L;  // one wrong position
    seq.ComputeTestAccuracy();
    EXPECT_EQ(sampler->totalPos, spec.n);
    EXPECT_EQ(sampler->totalCorrect, spec.n - 1);
    EXPECT_NEAR(sampler->apw, (spec.n - 1) / double(spec.n), 1e-15);
}

TEST(GatedSequence, LogSpacePassesNeedAStateTable) {
    auto sampler = loadFixture(1);
    // Loading hands the per-label table to the sampler and frees it.
    EXPECT_EQ(fatalMessage([&] { sampler->seq4sampling.ComputeForward(); }).find("SEQUENCE:"), 0u);
}
