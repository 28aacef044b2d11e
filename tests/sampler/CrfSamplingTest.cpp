// Segment draws and sequence scores of the CRF-path chain, checked against
// brute-force enumeration of the chain model on tiny chains.
#include "CrfTestModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

using namespace crftest;
using cnftest::StderrCapture;

namespace {

constexpr int kDraws = 100000;

struct Segment {
    int start;
    int end;
};

// The labels at the given positions of a sampled record sequence.
std::vector<int> labels_at(const sequence4sampling& seq, const std::vector<int>& positions) {
    std::vector<int> key;
    for (int p : positions) key.push_back(seq[static_cast<size_t>(p)].model_label);
    return key;
}

// Draws the segment kDraws times from `init` and compares the joint
// frequencies of the labels at `free` with the exact conditional of the
// chain model given the other labels (and, with lists, only labels that
// the lists allow at the free positions).
void expect_exact_conditional(Chain& c, const std::vector<int>& init, int before, Segment seg,
                              const std::vector<int>& free, int num_labels,
                              const std::vector<std::vector<int>>* lists = nullptr) {
    const int n = static_cast<int>(init.size());
    std::map<std::vector<int>, double> exact;
    double total = 0.0;
    for_each_sequence(n, num_labels, [&](const std::vector<int>& labels) {
        for (int i = 0; i < n; ++i) {
            const bool isFree = std::find(free.begin(), free.end(), i) != free.end();
            if (!isFree && labels[static_cast<size_t>(i)] != init[static_cast<size_t>(i)]) return;
            if (isFree && lists) {
                const auto& list = (*lists)[static_cast<size_t>(i)];
                if (std::find(list.begin(), list.end(), labels[static_cast<size_t>(i)]) == list.end()) return;
            }
        }
        const double w = c.path_weight(labels, before);
        std::vector<int> key;
        for (int p : free) key.push_back(labels[static_cast<size_t>(p)]);
        exact[key] += w;
        total += w;
    });
    ASSERT_GT(total, 0.0);

    std::map<std::vector<int>, int> counts;
    srand48(20240611);
    for (int k = 0; k < kDraws; ++k) {
        sequence4sampling seq = c.records(init, before);
        c.chain.sample(seq, seg.start, seg.end);
        ++counts[labels_at(seq, free)];
    }
    for (const auto& [key, count] : counts)
        EXPECT_TRUE(exact.count(key)) << "a configuration outside the support was drawn";
    for (const auto& [key, w] : exact) {
        const double p = w / total;
        const double f = static_cast<double>(counts[key]) / kDraws;
        const double sigma = std::sqrt(p * (1.0 - p) / kDraws);
        EXPECT_LE(std::fabs(f - p), 4.0 * sigma + 1e-12)
            << "segment [" << seg.start << ", " << seg.end << "] p=" << p << " f=" << f;
    }
}

std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// ---- first order ----

struct FirstOrder : ::testing::Test {
    Chain c;
    void SetUp() override {
        // l2 never follows l2: a forbidden transition the draws must respect.
        first_order_model(c.m, 3, 3, 7, -1.0, 1.0, {{2, 2}});
        c.setup(chain_observations(5, 3));
    }
};

TEST_F(FirstOrder, SegmentDrawsMatchTheExactConditional) {
    const std::vector<int> init = {1, 0, 2, 1, 0};
    for (Segment seg : {Segment{0, 0}, Segment{1, 3}, Segment{2, 4}, Segment{0, 4}, Segment{4, 4}})
        expect_exact_conditional(c, init, -1, seg, range(seg.start, seg.end), 3);
}

TEST_F(FirstOrder, SegmentDrawsWithMasksMatchTheRestrictedConditional) {
    const std::vector<std::vector<int>> lists = {{0, 1, 2}, {0, 2}, {1, 2}, {0, 1}, {2, 0}};
    c.chain.UseAllowedSet(1);
    c.chain.setSequenceLength(5);
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> names;
        for (int l : lists[static_cast<size_t>(i)]) names.push_back("l" + std::to_string(l));
        c.chain.setAllowedStates(i, names);
    }
    const std::vector<int> init = {1, 0, 2, 1, 0};
    for (Segment seg : {Segment{0, 1}, Segment{1, 3}, Segment{0, 4}})
        expect_exact_conditional(c, init, -1, seg, range(seg.start, seg.end), 3, &lists);
}

TEST_F(FirstOrder, ScoresSumToOneOverAllSequences) {
    double sum = 0.0;
    for_each_sequence(5, 3, [&](const std::vector<int>& labels) {
        sum += std::exp(c.chain.calc_LSP(c.records(labels, -1)));
    });
    EXPECT_NEAR(sum, 1.0, 1e-9);
    // A forbidden transition scores log 0; a score matches its path weight.
    EXPECT_EQ(c.chain.calc_LSP(c.records({0, 2, 2, 1, 0}, -1)), -INFINITY);
    const double a = c.chain.calc_LSP(c.records({0, 1, 2, 1, 0}, -1));
    const double b = c.chain.calc_LSP(c.records({1, 1, 2, 0, 0}, -1));
    EXPECT_NEAR(a - b, std::log(c.path_weight({0, 1, 2, 1, 0}, -1) / c.path_weight({1, 1, 2, 0, 0}, -1)), 1e-12);
}

TEST_F(FirstOrder, RangeErrorsWarnAndChangeNothing) {
    struct Case {
        Segment seg;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {{2, 5}, "WARNING: In viterbi4sampling::sample, end(5) is larger than sequence length(5)\n"},
        {{-1, 2}, "WARNING: In viterbi4sampling::sample, start is smaller than 0\n"},
        {{3, 2}, "WARNING: In viterbi4sampling::sample, start is larger than end\n"},
    };
    for (const Case& cs : cases) {
        sequence4sampling seq = c.records({1, 0, 2, 1, 0}, -1);
        StderrCapture err;
        c.chain.sample(seq, cs.seg.start, cs.seg.end);
        EXPECT_EQ(err.text(), cs.warning);
        EXPECT_EQ(labels_at(seq, range(0, 4)), (std::vector<int>{1, 0, 2, 1, 0}));
    }
    // A chain asked for more positions than its potentials cover.
    sequence4sampling longer = c.records({1, 0, 2, 1, 0, 1}, -1);
    StderrCapture err;
    c.chain.sample(longer, 0, 1);
    EXPECT_NE(err.text().find("larger than the chain(5)"), std::string::npos);
    EXPECT_EQ(longer[0].model_label, 1);
}

TEST_F(FirstOrder, NoDrawableLabelWarnsWithThePosition) {
    // Only l2 may stand at position 2, and l2 may not precede the fixed l2 at 3.
    c.chain.UseAllowedSet(1);
    c.chain.setSequenceLength(5);
    for (int i = 0; i < 5; ++i) c.chain.setAllowedStates(i, {i == 2 ? "l2" : "l0", "l1"});
    c.chain.setDisallowedStates(2, {"l1"});
    sequence4sampling seq = c.records({1, 0, 1, 2, 0}, -1);
    StderrCapture err;
    c.chain.sample(seq, 2, 2);
    EXPECT_EQ(err.text(),
              "WARNING: in viterbi::sample1order(seq, start, end), no new state resampled for position 2\n");
    EXPECT_EQ(seq[2].model_label, 1);
}

TEST_F(FirstOrder, NegativeStateBeforeTheSegmentStopsTheDraw) {
    sequence4sampling seq = c.records({1, 0, 2, 1, 0}, -1);
    seq[1].model_label = -1;
    StderrCapture err;
    c.chain.sample(seq, 2, 3);
    EXPECT_EQ(err.text(), "ERROR: prev_state=-1\n");
    EXPECT_EQ(labels_at(seq, {2, 3}), (std::vector<int>{2, 1}));
}

// sample_max takes one number more than the positions it draws.
TEST_F(FirstOrder, MaximumModeDrawCount) {
    sequence4sampling seq = c.records({1, 0, 2, 1, 0}, -1);
    srand48(5);
    c.chain.sample_max(seq, 1, 3);
    const double next = drand48();
    srand48(5);
    for (int k = 0; k < 4; ++k) drand48();
    EXPECT_EQ(next, drand48());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(seq[static_cast<size_t>(i)].model_label >= 0);
}

// With a fresh table and start >= 2 the maximum mode still draws: its
// max-product rows are rebuilt from position 0 on every call.
TEST_F(FirstOrder, MaximumModeNeedsNoEarlierCall) {
    Chain fresh;
    first_order_model(fresh.m, 3, 3, 7, -1.0, 1.0);
    fresh.setup(chain_observations(5, 3));
    sequence4sampling seq = fresh.records({1, 0, 2, 1, 0}, -1);
    for (int i = 2; i <= 4; ++i) seq[static_cast<size_t>(i)].model_label = -1;
    fresh.chain.sample_max(seq, 2, 4);
    for (int i = 2; i <= 4; ++i) EXPECT_TRUE(seq[static_cast<size_t>(i)].model_label >= 0 && seq[static_cast<size_t>(i)].model_label < 3);
}

// ---- second order ----

struct SecondOrder : ::testing::Test {
    Chain c;
    int fol = 0;
    void SetUp() override {
        second_order_model(c.m, 3, 3, 11, -1.0, 1.0);
        c.setup(chain_observations(5, 3));
        fol = c.id("#FOL#");
    }
    // The free labels of a segment: start..end, and the last label when the
    // segment ends one before it (the pair there is drawn freely).
    static std::vector<int> free_of(Segment seg, int n) {
        std::vector<int> free = range(seg.start, seg.end);
        if (seg.end == n - 2) free.push_back(n - 1);
        return free;
    }
};

TEST_F(SecondOrder, SegmentDrawsMatchTheExactConditional) {
    const std::vector<int> init = {2, 0, 1, 1, 0};
    for (Segment seg : {Segment{0, 1}, Segment{1, 2}, Segment{2, 3}, Segment{3, 4}, Segment{0, 4}})
        expect_exact_conditional(c, init, fol, seg, free_of(seg, 5), 3);
}

// The pair after the segment carries the segment's last label and comes
// back as the label it was.
TEST_F(SecondOrder, PositionAfterTheSegmentKeepsItsLabel) {
    srand48(3);
    for (int k = 0; k < 200; ++k) {
        sequence4sampling seq = c.records({2, 0, 1, 1, 0}, fol);
        c.chain.sample(seq, 1, 1);
        EXPECT_EQ(seq[2].model_label, 1);
        EXPECT_EQ(seq[3].model_label, 1 * c.L() + 1);  // untouched pair id
    }
}

TEST_F(SecondOrder, MaskedDrawsStayInTheAllowedLabels) {
    const std::vector<std::vector<std::string>> lists = {
        {"r0", "r1", "r2"}, {"r0", "r2"}, {"r1"}, {"r1", "r2"}, {"r0", "r1"}};
    c.chain.UseAllowedSet(1);
    c.chain.setSequenceLength(5);
    for (int i = 0; i < 5; ++i) c.chain.setAllowedStates(i, lists[static_cast<size_t>(i)]);
    srand48(9);
    for (Segment seg : {Segment{0, 1}, Segment{1, 3}, Segment{3, 4}}) {
        std::set<std::vector<int>> seen;
        for (int k = 0; k < 2000; ++k) {
            sequence4sampling seq = c.records({0, 0, 1, 2, 1}, fol);
            c.chain.sample(seq, seg.start, seg.end);
            for (int i : free_of(seg, 5)) {
                const std::string name = "r" + std::to_string(seq[static_cast<size_t>(i)].model_label);
                const auto& list = lists[static_cast<size_t>(i)];
                ASSERT_NE(std::find(list.begin(), list.end(), name), list.end()) << "position " << i;
            }
            seen.insert(labels_at(seq, free_of(seg, 5)));
        }
        EXPECT_GT(seen.size(), 1u);
    }
}

TEST_F(SecondOrder, ScoresSumToOneOverAllSequences) {
    double sum = 0.0;
    for_each_sequence(5, c.L(), [&](const std::vector<int>& labels) {
        sum += std::exp(c.chain.calc_LSP(c.records(labels, fol)));
    });
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_EQ(c.chain.ref_length, 5);
    // The reference of another length is computed when first needed.
    double shorter = 0.0;
    for_each_sequence(3, c.L(), [&](const std::vector<int>& labels) {
        shorter += std::exp(c.chain.calc_LSP(c.records(labels, fol)));
    });
    EXPECT_NEAR(shorter, 1.0, 1e-9);
}

// Each backward position takes two numbers; a segment that reaches the
// chain's end takes one more for the last pair.
TEST_F(SecondOrder, DrawCounts) {
    struct Case {
        Segment seg;
        int numbers;
    };
    for (const Case& cs : {Case{{1, 2}, 6}, Case{{2, 4}, 5}, Case{{3, 3}, 3}, Case{{2, 3}, 5}}) {
        sequence4sampling seq = c.records({2, 0, 1, 1, 0}, fol);
        srand48(77);
        c.chain.sample(seq, cs.seg.start, cs.seg.end);
        const double next = drand48();
        srand48(77);
        for (int k = 0; k < cs.numbers; ++k) drand48();
        EXPECT_EQ(next, drand48()) << cs.seg.start << ".." << cs.seg.end;
    }
}

TEST_F(SecondOrder, FailedDrawLeavesTheLabelsAsTheyWere) {
    c.chain.UseAllowedSet(1);
    c.chain.setSequenceLength(5);
    for (int i = 0; i < 5; ++i) c.chain.setAllowedStates(i, {"r0", "r1", "r2"});
    c.chain.setDisallowedStates(2, {"r0", "r1", "r2"});  // nothing may stand at 2, so no pair at 3
    const sequence4sampling before = c.records({2, 0, 1, 1, 0}, fol);
    sequence4sampling seq = before;
    StderrCapture err;
    c.chain.sample(seq, 1, 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seq[static_cast<size_t>(i)].model_label, before[static_cast<size_t>(i)].model_label);
    EXPECT_EQ(err.text().rfind("WARNING: viterbi4sampling::sample2order(seq, 1, 4), no new state resampled for position 3;", 0),
              0u)
        << err.text();
}

TEST_F(SecondOrder, ConfiguredFirstLabelStandsBeforeTheChain) {
    Chain d;
    second_order_model(d.m, 3, 3, 11, -1.0, 1.0);
    d.m.opt.lfo = 1;  // r1 before position 0
    d.setup(chain_observations(4, 3));
    d.chain.UseAllowedSet(1);
    d.chain.setSequenceLength(4);
    for (int i = 0; i < 4; ++i) d.chain.setAllowedStates(i, {"r0", "r1", "r2"});
    double sum = 0.0;
    for_each_sequence(4, d.L(), [&](const std::vector<int>& labels) {
        sum += std::exp(d.chain.calc_LSP(d.records(labels, 1)));
    });
    EXPECT_NEAR(sum, 1.0, 1e-9);
    srand48(4);
    for (int k = 0; k < 100; ++k) {
        sequence4sampling seq = d.records({0, 2, 1, 0}, 1);
        StderrCapture err;
        d.chain.sample(seq, 0, 1);
        ASSERT_TRUE(err.text().empty()) << err.text();
        EXPECT_EQ(seq[2].model_label, 1);
    }
}

// ---- long chains ----

// Potentials below 1 everywhere: under a rule that leaves row totals below 1
// unscaled, a whole-chain forward pass of 2000 positions underflows to 0.
TEST(CrfLongChain, FirstOrderSamplesAndScoresWithoutOverflow) {
    Chain c;
    first_order_model(c.m, 4, 5, 21, -2.0, -0.5);
    const int n = 2000;
    c.setup(chain_observations(n, 5));
    std::vector<int> labels(n, 0);
    sequence4sampling seq = c.records(labels, -1);
    srand48(8);
    StderrCapture err;
    c.chain.sample(seq, 0, n - 1);
    for (int k = 0; k < 200; ++k) {
        const int start = static_cast<int>(drand48() * (n - 10));
        c.chain.sample(seq, start, start + 9);
    }
    EXPECT_TRUE(err.text().empty()) << err.text();
    for (const auto& o : seq) ASSERT_TRUE(o.model_label >= 0 && o.model_label < 4);
    const double lsp = c.chain.calc_LSP(seq);
    EXPECT_TRUE(std::isfinite(lsp));
    EXPECT_LT(lsp, 0.0);
    EXPECT_TRUE(std::isfinite(c.chain.log_RefLSP));
}

TEST(CrfLongChain, SecondOrderSamplesAndScoresWithoutOverflow) {
    Chain c;
    second_order_model(c.m, 4, 5, 22, -2.0, -0.5);
    const int n = 2000;
    c.setup(chain_observations(n, 5));
    const int fol = c.id("#FOL#");
    std::vector<int> labels(n, 1);
    sequence4sampling seq = c.records(labels, fol);
    srand48(8);
    StderrCapture err;
    c.chain.sample(seq, 0, n - 1);
    // The sampler hands back labels for the drawn positions; the next move
    // needs pairs again.
    for (int i = 0; i < n; ++i) labels[static_cast<size_t>(i)] = seq[static_cast<size_t>(i)].model_label;
    for (int k = 0; k < 100; ++k) {
        seq = c.records(labels, fol);
        const int start = static_cast<int>(drand48() * (n - 10));
        c.chain.sample(seq, start, start + 9);
        for (int i = start; i <= start + 10; ++i) labels[static_cast<size_t>(i)] = seq[static_cast<size_t>(i)].model_label;
    }
    EXPECT_TRUE(err.text().empty()) << err.text();
    for (int l : labels) ASSERT_TRUE(l >= 0 && l < 4);
    const double lsp = c.chain.calc_LSP(c.records(labels, fol));
    EXPECT_TRUE(std::isfinite(lsp));
    EXPECT_LT(lsp, 0.0);
}

}  // namespace

namespace {

// The second-order model file of the CNF tests allows one transition only,
// (#FOL#, a) -> (a, b): every two-position draw gives a, b, with
// probability 1.
TEST(CrfLoadedModel, OnlyPathIsDrawnAndScoresZero) {
    Chain c;
    c.m.opt.order = 2;
    {
        StderrCapture quiet;
        cnftest::read_model_text(c.m, cnftest::read_fixture("cnf/model2.txt"), "model2.txt");
    }
    c.setup(chain_observations(2, 2));
    const int a = c.id("a");
    const int b = c.id("b");
    const int fol = c.id("#FOL#");
    srand48(1);
    for (int k = 0; k < 20; ++k) {
        sequence4sampling seq = c.records({b, a}, fol);
        c.chain.sample(seq, 0, 1);
        EXPECT_EQ(labels_at(seq, {0, 1}), (std::vector<int>{a, b}));
    }
    EXPECT_NEAR(c.chain.calc_LSP(c.records({a, b}, fol)), 0.0, 1e-12);
    EXPECT_EQ(c.chain.calc_LSP(c.records({b, a}, fol)), -INFINITY);
}

}  // namespace
