// Second-order draws of the CRF path in the second build: seeded draws
// against enumeration of the draw's own target, the start pair of position
// 0, the set-up's printouts, and failed draws.
#include "SecondOrderTestUtil.h"
#include "sampler/CrfTestModels.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using crftest::Chain;
using sampler2test::drawTarget;
using sampler2test::expectDrawsFollow;
using sampler2test::forEachSequence;

namespace {

// Step weight of entering pair k at t from pair previous; position 0 starts
// from the start pairs (those after the label before the chain), or from
// the one start pair the chain names.
double step(const Chain& c, int t, int previous, int k) {
    if (t == 0) {
        const int start = c.chain.start_pair();
        const bool starts = start >= 0 ? k == start : k / c.L() == c.chain.label_before_first();
        return starts ? c.V(0, k) : 0.0;
    }
    return c.V(t, k) * c.M(previous, k);
}

double weight(const Chain& c, const std::vector<int>& y, int from, int to) {
    const std::vector<int> s = c.states(y, c.chain.label_before_first());
    double w = 1;
    for (int t = from; t <= to; ++t) w *= step(c, t, t > 0 ? s[t - 1] : -1, s[t]);
    return w;
}

std::map<std::vector<int>, double> target(const Chain& c, const std::vector<int>& context, int start, int end) {
    return drawTarget(context, c.L(), start, end,
                      [&](const std::vector<int>& y, int from, int to) { return weight(c, y, from, to); });
}

// Draws of labels start..end from a chain over the context labels.
std::map<std::vector<int>, long> draws(Chain& c, const std::vector<int>& context, int start, int end, long N) {
    std::map<std::vector<int>, long> counts;
    const sequence4sampling fixed = c.records(context, c.chain.label_before_first());
    for (long i = 0; i < N; ++i) {
        sequence4sampling seq = fixed;
        c.chain.sample(seq, start, end);
        std::vector<int> k;
        for (int p = start; p <= end; ++p) k.push_back(seq[p].model_label);
        ++counts[k];
        for (int p = 0; p < static_cast<int>(seq.size()); ++p)
            if (p < start || p > end) {
                EXPECT_EQ(seq[p].model_label, fixed[p].model_label);
            }
    }
    return counts;
}

// The heaviest label sequence of the chain.
std::vector<int> heaviest(const Chain& c, int n) {
    std::vector<int> best;
    double bestWeight = 0;
    forEachSequence(n, c.L(), [&](const std::vector<int>& y) {
        const double w = weight(c, y, 0, n - 1);
        if (w > bestWeight) {
            bestWeight = w;
            best = y;
        }
    });
    return best;
}

}  // namespace

TEST(CrfSecondOrderDraws, FollowTheTargetOfEachKindOfSegment) {
    Chain c;
    crftest::second_order_model(c.m, 2, 3, 71, -1.0, 1.0);
    const int n = 7;
    c.setup(crftest::chain_observations(n, 3));
    ASSERT_EQ(c.chain.start_pair(), -1);  // no pair id 10302 in 3 x 3 pairs
    const std::vector<int> context = heaviest(c, n);
    ASSERT_FALSE(context.empty());
    srand48(4242);
    const long N = 20000;
    cnftest::StderrCapture quiet;
    for (const auto& [start, end] : std::vector<std::pair<int, int>>{{2, 4}, {0, 3}, {3, 5}, {2, 6}, {6, 6}}) {
        SCOPED_TRACE("segment " + std::to_string(start) + "-" + std::to_string(end));
        expectDrawsFollow(target(c, context, start, end), draws(c, context, start, end, N), N);
        EXPECT_EQ(c.chain.m_bUseAllowSet, 0);  // the masks are never applied
    }
}

TEST(CrfSecondOrderDraws, PairIdTenThreeHundredTwoStartsEveryChainThatHasIt) {
    // 101 labels and "#FOL#" (id 101): pair 10302 = 101 x 102 + 0 is
    // ("#FOL#", r0). Transitions among r0 and r1 only.
    Chain c;
    c.m.opt.order = 2;
    std::vector<std::string> labels;
    for (int i = 0; i < 101; ++i) labels.push_back("r" + std::to_string(i));
    labels.push_back("#FOL#");
    cnftest::set_maps(c.m, labels, {"#c0", "#c1"});
    const int L = 102;
    srand48(5);
    for (int a : {0, 1, 101})
        for (int b : {0, 1})
            for (int d : {0, 1}) cnftest::add_edge(c.m, 2, b * L + d, a * L + b, crftest::weight(-1, 1));
    for (int cp = 0; cp < 2; ++cp)
        for (int k : {101 * L, 101 * L + 1, 0, 1, L, L + 1})
            cnftest::add_state(c.m, 4, k, cp, crftest::weight(-1, 1));
    c.setup(crftest::chain_observations(4, 2));
    ASSERT_EQ(c.chain.start_pair(), viterbi4sampling::kStartPairId);

    // Without the fixed start both start pairs (#FOL#, r0) and (#FOL#, r1)
    // could begin the chain; with it, r0 always does.
    srand48(6);
    cnftest::StderrCapture quiet;
    std::set<int> second;
    for (int i = 0; i < 200; ++i) {
        sequence4sampling seq = c.records({0, 1, 0, 1}, 101);
        ASSERT_EQ(c.chain.sample2order_new(seq, 0, 2), 1);
        EXPECT_EQ(seq[0].model_label, 0);
        second.insert(seq[1].model_label);
    }
    EXPECT_EQ(second.size(), 2u);
}

TEST(CrfSecondOrderDraws, FailedDrawsLeaveTheChainAsItWas) {
    Chain c;
    crftest::second_order_model(c.m, 2, 3, 72, -1.0, 1.0);
    c.setup(crftest::chain_observations(7, 3));
    const int L = c.L();
    sequence4sampling seq = c.records({0, 1, 0, 1, 1, 0, 1}, 2);
    const sequence4sampling before = seq;
    // No transition enters a pair whose label is "#FOL#".
    seq[5].model_label = 0 * L + 2;
    sequence4sampling given = seq;
    cnftest::StderrCapture capture;
    EXPECT_EQ(c.chain.sample2order_new(seq, 2, 4), 0);
    for (std::size_t i = 0; i < seq.size(); ++i) EXPECT_EQ(seq[i].model_label, given[i].model_label);
    EXPECT_NE(capture.text().find("WARNING:CNF::sample2order(2,4),no state for position 4;scale=0;h=2"),
              std::string::npos)
        << capture.text();

    // A right neighbour beyond the pair ids ends the run.
    seq = before;
    seq[5].model_label = 9;
    try {
        c.chain.sample2order_new(seq, 2, 4);
        ADD_FAILURE() << "no FatalError";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "9*** sparse matrix has fatal error in location for the label(4) of 9");
        EXPECT_EQ(e.status(), 1);
    }
}

TEST(CrfSecondOrderSetUp, PrintsTheSecondBuildsTables) {
    {
        Chain c;
        crftest::second_order_model(c.m, 2, 3, 73, -1.0, 1.0);
        cnftest::StderrCapture capture;
        c.m.dt.pulbdata = std::make_unique<dataset>();
        c.m.dt.pulbdata->push_back(crftest::chain_observations(4, 3));
        model4sampling mdl(&c.m.opt, &c.m.dt, &c.m.dict, &c.m.fgen, nullptr, &c.chain, nullptr);
        mdl.apply4Sampling();
        EXPECT_NE(capture.text().find("sparseMi.nnz()="), std::string::npos);
        EXPECT_NE(capture.text().find("\nCopy Vi\n"), std::string::npos);
        EXPECT_EQ(c.chain.seq_length, 4);
    }
    // First order: the tables under the theta/tau names, "-" for a name the
    // model lacks (here "f2").
    Chain c;
    crftest::first_order_model(c.m, 3, 2, 74, -1.0, 1.0);
    (*c.m.dt.plbs2i).clear();
    (*c.m.dt.plbs2i)["f0"] = 0;
    (*c.m.dt.plbs2i)["d0"] = 1;
    (*c.m.dt.plbs2i)["x"] = 2;
    cnftest::StderrCapture capture;
    c.m.dt.pulbdata = std::make_unique<dataset>();
    c.m.dt.pulbdata->push_back(crftest::chain_observations(2, 2));
    model4sampling mdl(&c.m.opt, &c.m.dt, &c.m.dict, &c.m.fgen, nullptr, &c.chain, nullptr);
    mdl.apply4Sampling();
    const std::string log = capture.text();
    auto value = [](double v) {
        std::ostringstream s;
        s << v << " ";
        return s.str();
    };
    std::string expected = "compute Mi and Vi for the first position in the sequence...\nCRF's Transition matrix:\n";
    expected += "$$$f0: " + value(c.M(0, 0)) + "- " + value(c.M(0, 1)) + "\n";
    expected += "$$$f1: - - - \n";
    expected += "$$$d0: " + value(c.M(1, 0)) + "- " + value(c.M(1, 1)) + "\n";
    expected += "CRF's state matrix:\n";
    for (int q = 0; q < 2; ++q) expected += "%%%" + std::to_string(q) + ": " + value(c.V(q, 0)) + "- " + value(c.V(q, 1)) + "\n";
    expected += "finished computing Mi and Vi for the first position in the sequence...Vi.size=2\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}
