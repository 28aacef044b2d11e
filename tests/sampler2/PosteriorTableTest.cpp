// The posterior label table (tessarin2 -p): marginals of both engines
// against brute-force enumeration on n = 4, L = 3, and the printed table.
#include "SecondOrderTestUtil.h"
#include "sampler/CrfTestModels.h"

#include "cnf/CnfTestUtil.h"
#include "sampler/Vantrel.h"
#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace sampler2test;

namespace {

// Gated path: the model's own distribution over label sequences. The
// first state is any valid start state, entered with the start weight;
// every later state is entered by a stored transition.
double gatedPathWeight(const GatedSpec& spec, const std::vector<int>& y) {
    // Works in logs and exponentiates once at the end. A state number packs the previous label and
    // the current one: with L = 3, label 1 followed by label 2 is state (1 + 1) * 3 + 2 = 8, while
    // numbers below L are start states with no previous label. A path that the model cannot take
    // weighs 0, so it drops out of every sum built on it.
    const int L = spec.L;
    if (!spec.valid(y[0])) return 0;
    double logw = spec.weightT(-1, y[0]) + spec.logPot[0][y[0]];
    int previous = y[0];
    for (int t = 1; t < spec.n; ++t) {
        const int state = (y[t - 1] + 1) * L + y[t];
        // A stored weight of exactly zero means no transition, so this has to be tested before the
        // weight is added: adding 0 to the log would let the path through with factor 1.
        if (!(spec.transition(previous, state) > 0)) return 0;
        logw += spec.weightT(previous, y[t]) + spec.logPot[t][state];
        previous = state;
    }
    return std::exp(logw);
}

// One printed entry, in percent with two decimals and the trailing separator: a label H with p =
// 0.0567 gives "H( 5.67), ".
std::string share(const std::string& name, double p) {
    char text[64];
    std::snprintf(text, sizeof text, "%s(%5.2f), ", name.c_str(), 100 * p);
    return text;
}

}  // namespace

class GatedPosterior : public ::testing::TestWithParam<int> {};

// For one position at a time, the weights of all 3^4 = 81 sequences are added up under the label
// and under the state each has there. Dividing by their sum Z gives the exact marginals.
TEST_P(GatedPosterior, MarginalsEqualEnumeration) {
    const int order = GetParam();
    const GatedSpec spec = readSpec(order, "n4.pretag");
    ASSERT_EQ(spec.n, 4);
    ASSERT_EQ(spec.L, 3);
    auto sampler = loadSampler(order, "n4.pretag");
    const int L = spec.L;
    for (int t0 = 0; t0 < spec.n; ++t0) {
        std::vector<double> label(L, 0.0), state(spec.S(), 0.0);
        double Z = 0;
        forEachSequence(spec.n, L, [&](const std::vector<int>& y) {
            const double w = gatedPathWeight(spec, y);
            Z += w;
            label[y[t0]] += w;
            // At position 0 the state is the bare label; later it is the pair number, so the array
            // needs all S = 12 entries.
            state[t0 == 0 ? y[0] : (y[t0 - 1] + 1) * L + y[t0]] += w;
        });
        const SEQUENCE::Posterior p = sampler->seq4sampling.posteriorAt(t0);
        for (int l = 0; l < L; ++l) EXPECT_NEAR(p.label[l], label[l] / Z, 1e-9) << "t0 " << t0 << " label " << l;
        for (int j = 0; j < spec.S(); ++j) EXPECT_NEAR(p.state[j], state[j] / Z, 1e-9) << "t0 " << t0 << " state " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, GatedPosterior, ::testing::Values(2, 4));

// Position 0 has only start states and position 2 only label pairs, so the two positions cover
// both forms of a state entry.
TEST(GatedPosterior, PrintsEntriesOnOneStreamAndTheFrameOnTheOther) {
    auto sampler = loadSampler(2, "n4.pretag");
    const int L = 3;
    for (int t0 : {0, 2}) {
        const SEQUENCE::Posterior p = sampler->seq4sampling.posteriorAt(t0);
        std::ostringstream out, frame;
        sampler->seq4sampling.printMargin(t0, out, frame);
        EXPECT_EQ(frame.str(), "3 -- " + std::to_string(t0) + ": \n\t\t2order: \n");
        std::string expected;
        double shown = 0, total = 0;
        for (int l = 0; l < L; ++l) {
            total += p.label[l];
            // This cut-off and the 0.01 for states below must match those of printMargin, since
            // the strings are compared exactly.
            if (p.label[l] > 0.005) {
                expected += share(sampler->labelMapI2S[l], p.label[l]);
                shown += p.label[l];
            }
        }
        // The label entries with those left out add up to 100.
        EXPECT_NEAR(total, 1.0, 1e-12);
        // Three labels can lose at most 3 * 0.005 = 0.015 between them, so the bound leaves ample
        // room.
        EXPECT_GT(shown, 0.9);
        for (int j = 0; j < sampler->num_states; ++j) {
            if (!(p.state[j] > 0.01)) continue;
            // A start state has no previous label.
            if (j >= L) expected += sampler->labelMapI2S[j / L - 1] + "~";
            // With L = 3, state 8 prints label 8 / 3 - 1 = 1, the tilde, then label 8 % 3 = 2.
            expected += share(sampler->labelMapI2S[j % L], p.state[j]);
        }
        EXPECT_EQ(out.str(), expected);
        EXPECT_EQ(out.str().find('~') == std::string::npos, t0 == 0);
    }
}

// Same enumeration for the other engine, with a second-order and a first-order model. The array
// called pair is indexed by whatever c.states returns, which takes L * L entries in the first case
// and L in the second.
TEST(CrfPosterior, MarginalsEqualEnumeration) {
    for (const int order : {2, 1}) {
        SCOPED_TRACE("order " + std::to_string(order));
        crftest::Chain c;
        if (order == 2) crftest::second_order_model(c.m, 2, 3, 81, -1.0, 1.0);
        else crftest::first_order_model(c.m, 3, 3, 82, -1.0, 1.0, {{0, 2}});
        const int n = 4;
        c.setup(crftest::chain_observations(n, 3));
        const int L = c.L();
        // The first position also needs a predecessor; the same one goes to path_weight and to
        // states, so weights and indices describe the same path.
        const int before = c.chain.label_before_first();
        for (int t0 = 0; t0 < n; ++t0) {
            std::vector<double> label(L, 0.0), pair(order == 2 ? L * L : L, 0.0);
            double Z = 0;
            crftest::for_each_sequence(n, L, [&](const std::vector<int>& y) {
                const double w = c.path_weight(y, before);
                Z += w;
                label[y[t0]] += w;
                pair[c.states(y, before)[t0]] += w;
            });
            const viterbi4sampling::Posterior p = c.chain.posteriorAt(t0);
            EXPECT_NEAR(p.total, 1.0, 1e-9);
            for (int l = 0; l < L; ++l) EXPECT_NEAR(p.label[l], label[l] / Z, 1e-9) << "t0 " << t0 << " label " << l;
            for (std::size_t k = 0; k < pair.size(); ++k)
                EXPECT_NEAR(p.pair[k], pair[k] / Z, 1e-9) << "t0 " << t0 << " pair " << k;
        }
    }
}

TEST(CrfPosterior, PrintsEntriesOnOneStreamAndTheFrameOnTheOther) {
    crftest::Chain c;
    crftest::second_order_model(c.m, 2, 3, 83, -1.0, 1.0);
    c.setup(crftest::chain_observations(5, 3));
    const viterbi4sampling::Posterior p = c.chain.posteriorAt(3);
    std::ostringstream out, frame, expectedFrame;
    c.chain.printVi(3, out, frame);
    // Streamed with the default number format, so Z and total must print digit for digit as
    // printVi writes them.
    expectedFrame << p.Z << " -- 3: \n\t" << p.total << " 2order: \n";
    EXPECT_EQ(frame.str(), expectedFrame.str());
    std::string expected;
    for (int l = 0; l < c.L(); ++l)
        if (p.label[l] / p.total > 0.005) expected += share(c.m.dt.plbi2s->at(l), p.label[l] / p.total);
    // Pairs are expected in the iteration order of this map, previous label first, so a change of
    // order in printVi fails the comparison.
    for (const auto& [k, labels] : *c.m.dt.plb2to1)
        if (p.pair[k] / p.total > 0.01)
            expected += c.m.dt.plbi2s->at(labels.first) + "~" + share(c.m.dt.plbi2s->at(labels.second), p.pair[k] / p.total);
    EXPECT_EQ(out.str(), expected);
    EXPECT_NE(out.str().find("r0~r1("), std::string::npos) << out.str();
}
