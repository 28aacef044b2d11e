// Segment draws of the second build's gated sampler (orders 2 and 4): seeded
// draws against enumeration of the draw's own target, the reseeding before
// every draw, the masks and the refusals.
#include "SecondOrderTestUtil.h"
#include "sampler/SamplerTestUtil.h"

#include "cnf/CnfTestUtil.h"
#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace sampler2test;

namespace {

// Step weight of entering `state` at t from `previous`: position 0 is always
// the boundary label L - 1 (the last label).
double step(const GatedSpec& spec, int t, int previous, int state) {
    if (t == 0) return state == spec.L - 1 ? spec.factor(0, state) : 0.0;
    return spec.factor(t, state) * spec.transition(previous, state);
}

int stateAt(const GatedSpec& spec, const std::vector<int>& y, int t) {
    return t == 0 ? y[0] : (y[static_cast<std::size_t>(t - 1)] + 1) * spec.L + y[static_cast<std::size_t>(t)];
}

// Product of the step weights of positions from..to of the labels y.
double weight(const GatedSpec& spec, const std::vector<int>& y, int from, int to) {
    double w = 1;
    for (int t = from; t <= to; ++t) w *= step(spec, t, t > 0 ? stateAt(spec, y, t - 1) : -1, stateAt(spec, y, t));
    return w;
}

std::map<std::vector<int>, double> target(const GatedSpec& spec, const std::vector<int>& context, int start, int end) {
    return drawTarget(context, spec.L, start, end,
                      [&](const std::vector<int>& y, int from, int to) { return weight(spec, y, from, to); });
}

struct Prepared {
    GatedSpec spec;
    std::unique_ptr<bCNFSampler> sampler;
    std::vector<int> context;
    std::vector<std::string> names;
};

// A loaded model with every label allowed everywhere, its seed source a
// seeded generator, and as context the heaviest label sequence.
Prepared prepare(int order) {
    Prepared s{readSpec(order, "n7.pretag"), loadSampler(order, "n7.pretag"), {}, {}};
    const int n = s.spec.n;
    cnftest::StderrCapture quiet;
    s.sampler->UseAllowedSet(1);
    s.sampler->setSequenceLength(n);
    for (int p = 0; p < n; ++p) s.sampler->setAllowedStates(p, s.spec.names);
    auto seeds = std::make_shared<std::mt19937>(20240 + order);
    s.sampler->seedSource = [seeds] { return static_cast<std::uint32_t>((*seeds)()); };
    s.sampler->processIdSource = [] { return 4242u; };
    double best = 0;
    forEachSequence(n, s.spec.L, [&](const std::vector<int>& y) {
        const double w = weight(s.spec, y, 0, n - 1);
        if (w > best) {
            best = w;
            s.context = y;
        }
    });
    for (int l : s.context) s.names.push_back(s.spec.names[l]);
    return s;
}

std::vector<int> indexes(const bCNFSampler& sampler, const std::vector<std::string>& names, int from, int to) {
    std::vector<int> k;
    for (int p = from; p <= to; ++p) k.push_back(sampler.getLabelIndex(names[p]));
    return k;
}

}  // namespace

class SecondOrderDraws : public ::testing::TestWithParam<int> {};

TEST_P(SecondOrderDraws, FollowTheTargetOfEachKindOfSegment) {
    Prepared s = prepare(GetParam());
    ASSERT_EQ(s.spec.n, 7);
    ASSERT_EQ(s.context[0], s.spec.L - 1);
    // Inner segments (one of them a single position), one from the chain
    // start, and ends at n - 2 and n - 1 (from further in, and the last
    // position alone).
    const std::vector<std::pair<int, int>> segments = {{2, 4}, {3, 3}, {0, 2}, {3, 5}, {2, 6}, {5, 6}, {6, 6}};
    const long N = 20000;
    cnftest::StderrCapture quiet;
    for (const auto& [start, end] : segments) {
        SCOPED_TRACE("segment " + std::to_string(start) + "-" + std::to_string(end));
        const auto expected = target(s.spec, s.context, start, end);
        std::map<std::vector<int>, long> counts;
        std::vector<std::string> names = s.names;
        for (long i = 0; i < N; ++i) {
            for (int p = start; p <= end; ++p) names[p] = s.names[p];
            s.sampler->sample(names, start, end);
            ++counts[indexes(*s.sampler, names, start, end)];
        }
        expectDrawsFollow(expected, counts, N);
        for (int p = 0; p < s.spec.n; ++p)
            if (p < start || p > end) {
                EXPECT_EQ(names[p], s.names[p]);
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, SecondOrderDraws, ::testing::Values(2, 4));

TEST(SecondOrderDraws, EveryDrawReseedsFromTheSeedSource) {
    Prepared s = prepare(4);
    cnftest::StderrCapture quiet;
    // The seed is s x s + pid x pid in 32 bits, pid the real process id
    // unless a test fixes it.
    const std::uint32_t value = 4000000000u;
    s.sampler->seedSource = [value] { return value; };
    s.sampler->processIdSource = nullptr;
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    const std::uint32_t seed = value * value + pid * pid;
    s.sampler->SetSeed();
    const double afterSetSeed = drand48();
    const long randomAfterSetSeed = random();
    srand48(static_cast<long>(static_cast<std::int32_t>(seed)));
    srandom(seed);
    EXPECT_EQ(afterSetSeed, drand48());
    EXPECT_EQ(randomAfterSetSeed, random());

    // Whatever the generators held before, one seed gives one draw...
    std::vector<std::string> first = s.names, second = s.names;
    srand48(1);
    s.sampler->sample(first, 1, 5);
    srand48(2);
    s.sampler->sample(second, 1, 5);
    EXPECT_EQ(first, second);
    // ... and two calls with the same labels and generator state draw
    // independently when the source gives two seeds.
    std::uint32_t next = 1;
    s.sampler->seedSource = [&next] { return next++; };
    std::set<std::vector<std::string>> seen;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::string> names = s.names;
        srand48(7);
        s.sampler->sample(names, 1, 5);
        seen.insert(names);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(SecondOrderDraws, MasksHoldInTheBackwardDrawAndStayOn) {
    Prepared s = prepare(2);
    // Unmasked, the segment 2-4 puts several labels at 3; allowing only the
    // context's own label there keeps every draw possible.
    std::set<int> unmasked;
    for (const auto& e : target(s.spec, s.context, 2, 4)) unmasked.insert(e.first[1]);
    ASSERT_GT(unmasked.size(), 1u);
    cnftest::StderrCapture quiet;
    for (const std::string& name : s.spec.names)
        if (name != s.names[3]) s.sampler->setDisallowedStates(3, {name});
    s.sampler->UseAllowedSet(0);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::string> names = s.names;
        names[2] = names[3] = "";
        s.sampler->sample(names, 2, 4);
        EXPECT_EQ(names[3], s.names[3]);
        EXPECT_EQ(s.sampler->m_bUseAllowSet, 1);
    }
}

TEST(SecondOrderDraws, APositionWithoutCandidatesLeavesTheNamesAsGiven) {
    Prepared s = prepare(4);
    s.sampler->setDisallowedStates(3, s.spec.names);
    std::vector<std::string> names = s.names;
    names[2] = names[3] = "";
    cnftest::StderrCapture capture;
    EXPECT_EQ(s.sampler->sample2order_new(names, 2, 4), 0);
    std::vector<std::string> expected = s.names;
    expected[2] = expected[3] = "";
    EXPECT_EQ(names, expected);
    // Nothing at 3 is allowed, so no pair at 4 has an allowed previous label.
    EXPECT_NE(capture.text().find("WARNING:CNF::sample2order(2,4),no state for position 4;scale=0;h="),
              std::string::npos)
        << capture.text();
}

TEST(SecondOrderDraws, UnknownNamesTheDrawReadsEndTheRun) {
    Prepared s = prepare(2);
    const std::string labelFile = dataPath("order2.labels");
    // Segment 3-4 reads the pair before it (positions 1, 2) and after it (5).
    for (int position : {1, 2, 5}) {
        std::vector<std::string> names = s.names;
        names[position] = "zz";
        const std::string message = samplertest::fatalMessage([&] { s.sampler->sample(names, 3, 4); });
        EXPECT_EQ(message.rfind(labelFile + ": no label named \"zz\"", 0), 0u) << message;
    }
    std::vector<std::string> names = s.names;
    names[0] = "zz";
    cnftest::StderrCapture quiet;
    s.sampler->sample(names, 3, 4);
    EXPECT_EQ(names[0], "zz");
}
