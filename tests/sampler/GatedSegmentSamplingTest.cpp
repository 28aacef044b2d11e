// Segment draws of the gated CNF sampler: seeded draws against the exact
// distribution of the drawing algorithm (SegmentReference), the allowed-label
// lists and table, and the input checks of a draw.
#include "SamplerTestUtil.h"
#include "SegmentReference.h"

#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace samplertest;

namespace {

// The lists the search sets (boundary label at 0, 1 and n - 1, cluster
// labels elsewhere), with position 3 narrowed so the masks matter.
std::vector<std::vector<std::string>> searchLists(const ModelSpec& spec) {
    // The name d0 is the boundary label, and every other name counts as a cluster label.
    std::vector<std::string> clusters;
    for (const std::string& name : spec.names)
        if (name != "d0") clusters.push_back(name);
    std::vector<std::vector<std::string>> lists(spec.n, clusters);
    // For n = 5 this gives d0 at 0, 1 and 4, all cluster labels at 2, and f0 or f1 at 3. The chain
    // needs at least five positions, because with four the next line would replace the boundary
    // label at the end.
    lists[0] = lists[1] = lists[spec.n - 1] = {"d0"};
    lists[3] = {"f0", "f1"};
    return lists;
}

// The outer index stays the position and each inner list keeps its order, so the reference gets
// the same masks as the sampler, as label numbers instead of names.
std::vector<std::vector<int>> indexes(const ModelSpec& spec, const std::vector<std::vector<std::string>>& lists) {
    std::vector<std::vector<int>> out;
    for (const auto& list : lists) {
        out.emplace_back();
        for (const auto& name : list) out.back().push_back(spec.label(name));
    }
    return out;
}

// The most likely whole label sequence under the masks: a context every
// draw can condition on.
std::vector<int> bestContext(const ModelSpec& spec, const std::vector<std::vector<int>>& allowed) {
    // The segment spans the whole chain, so the weight covers every label and step, and the zeros
    // are the first of L^n sequences to try.
    SegmentDraw whole{&spec, std::vector<int>(spec.n, 0), 0, spec.n - 1, true, allowed};
    std::vector<int> best;
    // Starting at 0 with a strict comparison means a sequence of weight 0 is never picked, and of
    // equal weights the first one found stays.
    double bestWeight = 0;
    for (;;) {
        const double w = contextWeight(whole);
        if (w > bestWeight) {
            bestWeight = w;
            best = whole.context;
        }
        // The context counts up like a number in base L. The last digit is raised, and one that
        // reaches L goes back to 0 and carries to the left: with L = 4, an ending of 1, 3 becomes
        // 2, 0. Once the carry runs off the front, every sequence has been seen.
        int k = spec.n - 1;
        while (k >= 0 && ++whole.context[k] == spec.L) whole.context[k--] = 0;
        if (k < 0) break;
    }
    // Failing here keeps callers from conditioning on an empty context, which would make each
    // later index into it invalid.
    if (best.empty()) throw std::runtime_error("the fixture allows no label sequence under the masks");
    return best;
}

std::vector<std::string> namesOf(const ModelSpec& spec, const std::vector<int>& labels) {
    std::vector<std::string> names;
    for (int l : labels) names.push_back(spec.names[l]);
    return names;
}

// The context and names fields are the same labelling, once as numbers and once as text. A
// SegmentDraw holds a pointer to spec, so the Prepared object has to outlive any draw built from
// it.
struct Prepared {
    ModelSpec spec;
    std::unique_ptr<bCNFSampler> sampler;
    std::vector<std::vector<int>> allowed;
    std::vector<int> context;
    std::vector<std::string> names;
};

// A fixture model set up as the search sets it up.
Prepared prepare(int order) {
    Prepared s{readSpec(order), loadFixture(order), {}, {}, {}};
    const auto lists = searchLists(s.spec);
    s.sampler->UseAllowedSet(1);
    s.sampler->setSequenceLength(s.spec.n);
    for (int p = 0; p < s.spec.n; ++p) s.sampler->setAllowedStates(p, lists[p]);
    // Sampler and reference are fed from the same lists, so a difference between them can't come
    // from the setup.
    s.allowed = indexes(s.spec, lists);
    s.context = bestContext(s.spec, s.allowed);
    s.names = namesOf(s.spec, s.context);
    return s;
}

}  // namespace

class SegmentDraws : public ::testing::TestWithParam<int> {};

TEST_P(SegmentDraws, MatchTheExactDistributionOfTheDraw) {
    const int order = GetParam();
    Prepared s = prepare(order);
    ASSERT_FALSE(s.context.empty());
    const int n = s.spec.n;
    // An inner segment and one that runs to the chain's end.
    const std::vector<std::pair<int, int>> segments = {{1, n - 3}, {n - 3, n - 1}};
    const long N = 100000;
    int run = 0;
    for (const bool useMask : {true, false})
        for (const auto& [start, end] : segments) {
            SCOPED_TRACE("order " + std::to_string(order) + (useMask ? " masked" : " unmasked") + " segment " +
                         std::to_string(start) + "-" + std::to_string(end));
            const SegmentDraw draw{&s.spec, s.context, start, end, useMask, s.allowed};
            const auto expected = referenceDistribution(draw);
            // The empty label list is the key that stands for a draw that changes nothing. It must
            // have no probability here, since each draw counted below is taken to be a full
            // segment.
            ASSERT_EQ(expected.count({}), 0u) << "the context leaves the segment nothing to draw";
            double total = 0;
            for (const auto& e : expected) total += e.second;
            EXPECT_NEAR(total, 1.0, 1e-12);
            if (order == 1) {
                // The draw of order 1 is the exact conditional distribution.
                const auto conditional = firstOrderConditional(draw);
                ASSERT_EQ(conditional.size(), expected.size());
                for (const auto& [labels, p] : conditional) EXPECT_NEAR(expected.at(labels), p, 1e-12);
            }

            // The sampler's switch has to follow the reference's useMask, as both runs share one
            // sampler.
            s.sampler->UseAllowedSet(useMask ? 1 : 0);
            // Each of the four runs per order has its own fixed seed, 1000 to 1003, so the
            // statistical check below gives the same verdict every time.
            srand48(1000 + run++);
            std::map<std::vector<int>, long> counts;
            std::vector<std::string> names = s.names;
            std::vector<int> key(end - start + 1);
            for (long i = 0; i < N; ++i) {
                // The segment goes back to the context before each draw, because orders 2 and 3
                // read the labels at its end. Positions outside aren't restored, which leaves a
                // stray write there for the check after the loop.
                for (int p = start; p <= end; ++p) names[p] = s.names[p];
                s.sampler->sample(names, start, end);
                for (int p = start; p <= end; ++p) key[p - start] = s.sampler->getLabelIndex(names[p]);
                ++counts[key];
            }
            // This direction catches segments the reference rules out; the loop over expected
            // can't see them.
            for (const auto& [labels, count] : counts)
                EXPECT_TRUE(expected.count(labels)) << "drew an impossible segment, " << count << " times";
            for (const auto& [labels, p] : expected) {
                // A count of independent draws is binomial, with mean N * p and deviation sqrt(N *
                // p * (1 - p)). For p = 0.25 that is 25000 and about 137, so up to about 548 off
                // is accepted. The small constant covers p = 1, where the deviation is 0.
                const double mean = N * p;
                const double sigma = std::sqrt(N * p * (1 - p));
                // A segment never drawn counts as 0 and is still tested, so a likely one that is
                // missing fails.
                const long count = counts.count(labels) ? counts.at(labels) : 0;
                EXPECT_LE(std::fabs(count - mean), 4 * sigma + 1e-9) << "p " << p << " count " << count;
            }
            // Positions outside the segment are never touched.
            for (int p = 0; p < n; ++p) {
                if (p < start || p > end) {
                    EXPECT_EQ(names[p], s.names[p]);
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Orders, SegmentDraws, ::testing::Values(1, 2, 3));

TEST(SegmentDraws, SegmentsAtTheChainStartFixTheBoundaryLabel) {
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Prepared s = prepare(order);
        const SegmentDraw draw{&s.spec, s.context, 0, 2, true, s.allowed};
        const auto expected = referenceDistribution(draw);
        ASSERT_EQ(expected.count({}), 0u);
        srand48(77);
        std::map<std::vector<int>, long> counts;
        const long N = 20000;
        for (long i = 0; i < N; ++i) {
            std::vector<std::string> names = s.names;
            s.sampler->sample(names, 0, 2);
            // Order 1 has no separate check of this label; its first position is covered by the
            // comparison with the reference below.
            if (order > 1) {
                EXPECT_EQ(names[0], "d0");
            }
            ++counts[std::vector<int>{s.sampler->getLabelIndex(names[0]), s.sampler->getLabelIndex(names[1]),
                                      s.sampler->getLabelIndex(names[2])}];
        }
        for (const auto& [labels, p] : expected) {
            const long count = counts.count(labels) ? counts.at(labels) : 0;
            EXPECT_LE(std::fabs(count - N * p), 4 * std::sqrt(N * p * (1 - p)) + 1e-9);
        }
    }
}

TEST(SegmentDraws, UnknownNeighbourNamesEndTheRun) {
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Prepared s = prepare(order);
        const std::string labelFile = dataPath("order" + std::to_string(order) + ".labels");
        for (int position : {1, 4}) {  // just before and just after the segment 2-3
            std::vector<std::string> names = s.names;
            names[position] = "zz";
            const std::string message = fatalMessage([&] { s.sampler->sample(names, 2, 3); });
            // The message has to start with the label file, as that is where the name was looked
            // up, and it has to quote the name.
            EXPECT_EQ(message.rfind(labelFile + ": no label named \"zz\"", 0), 0u) << message;
        }
        // Names further out are not read (order 3 reads three on the left).
        std::vector<std::string> names = s.names;
        // A draw at 4 reads 1, 2 and 3 at most, so position 0 is the nearest one that no order
        // looks at. The call must return normally and leave the unknown name as it was.
        names[0] = "zz";
        s.sampler->sample(names, 4, 4);
        EXPECT_EQ(names[0], "zz");
    }
}

TEST(SegmentDraws, EmptyNamesInsideTheSegmentAreDrawn) {
    for (int order : {1, 2, 3}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Prepared s = prepare(order);
        const int n = s.spec.n;
        // Order 1 conditions on both sides; orders 2 and 3 keep the label at
        // a segment's end, so their segment runs to the chain's end.
        const int start = 2, end = order == 1 ? n - 2 : n - 1;
        srand48(5);
        for (int i = 0; i < 50; ++i) {
            std::vector<std::string> names = s.names;
            for (int p = start; p <= end; ++p) names[p] = "";
            s.sampler->sample(names, start, end);
            // A name that is no label gives -1, so an index of 0 or more shows that the empty name
            // was replaced.
            for (int p = start; p <= end; ++p) EXPECT_GE(s.sampler->getLabelIndex(names[p]), 0) << p;
        }
    }
}

TEST(SegmentDraws, OrdersTwoAndThreeKeepTheLabelsTheNextStateFixes) {
    // The state after an inner segment fixes its last label (order 2) or its
    // last two labels (order 3): those are never redrawn.
    for (int order : {2, 3}) {
        Prepared s = prepare(order);
        srand48(9);
        for (int i = 0; i < 200; ++i) {
            std::vector<std::string> names = s.names;
            // Position 4 lies just after the segment. Its state covers positions 3 and 4 in order
            // 2, and 2 to 4 in order 3, so in order 3 both labels of this segment are already
            // settled.
            s.sampler->sample(names, 2, 3);
            EXPECT_EQ(names[3], s.names[3]);
            if (order == 3) {
                EXPECT_EQ(names[2], s.names[2]);
            }
        }
    }
}

TEST(SegmentDraws, AProteinLongerThanItsPretagRowsEndsTheRun) {
    for (int order : {1, 2, 3}) {
        Prepared s = prepare(order);
        std::vector<std::string> names = s.names;
        // One name too many for the n pretag rows. The segment 2-3 itself still lies inside them,
        // so it is the length of the whole chain that has to be checked.
        names.push_back("d0");
        // With the masks off, the lists, which were set for n positions, play no part in the
        // outcome.
        s.sampler->UseAllowedSet(0);
        const std::string message = fatalMessage([&] { s.sampler->sample(names, 2, 3); });
        EXPECT_EQ(message.rfind(dataPath("order" + std::to_string(order) + ".pretag") + ":", 0), 0u) << message;
    }
}

TEST(SegmentDraws, RefusedOrImpossibleDrawsLeaveTheNamesAndWarnOnce) {
    Prepared s = prepare(1);
    // Outside the names: refused.
    for (const auto& [start, end] : std::vector<std::pair<int, int>>{{3, 2}, {-1, 1}, {2, 5}}) {
        // The three ranges are an end before its start, a start below 0, and an end of 5 where the
        // last index is 4. None may change a name.
        std::vector<std::string> names = s.names;
        testing::internal::CaptureStderr();
        s.sampler->sample(names, start, end);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING"), std::string::npos);
        EXPECT_EQ(names, s.names);
    }
    // d0 -> f2 is not an allowed transition of the fixture: with position 2
    // allowed only f2 after a d0, nothing can be drawn there.
    ASSERT_EQ(s.spec.flags[s.spec.label("d0")][s.spec.label("f2")], 0);
    // Position 2 starts with all cluster labels, so removing f0 and f1 leaves f2, and adding f2
    // again changes nothing. After d0 its only candidate then has a transition of weight zero.
    s.sampler->setDisallowedStates(2, {"f0", "f1"});
    s.sampler->setAllowedStates(2, {"f2"});
    std::vector<std::string> names = s.names;
    names[1] = "d0";
    const std::vector<std::string> before = names;
    testing::internal::CaptureStderr();
    s.sampler->sample(names, 2, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names, before);
    // Comparing the whole captured text, not just searching it, proves that there is a single
    // warning and no other output.
    EXPECT_EQ(err, "WARNING: in viterbi::sample1order(seq, start, end), no new state resampled for position 2\n");
}

TEST(AllowedLabels, ListsKeepFirstAdditionOrderWithoutRepeats) {
    bCNFSampler s;
    s.setAllowedStates(3, {"a", "b", "a"});
    s.setDisallowedStates(3, {"b"});
    // Setting position 3 on a new sampler extends the list of lists to four entries, and the
    // positions passed over get empty ones.
    ASSERT_EQ(s.m_allowed_labels.size(), 4u);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(s.m_allowed_labels[p].empty());
    EXPECT_EQ(s.m_allowed_labels[3], (std::vector<std::string>{"a"}));
    EXPECT_EQ(s.m_bAllowSetSorted, 0);
}

TEST(AllowedLabels, TableFollowsTheListsAtEveryRebuild) {
    Prepared s = prepare(2);
    const int L = s.spec.L;
    s.sampler->CheckAllowSet();
    const auto& table = s.sampler->mtrxAllow;
    const int f0 = s.spec.label("f0"), f1 = s.spec.label("f1"), f2 = s.spec.label("f2"), d0 = s.spec.label("d0");
    // A state of one label uses that label as its index, and a pair uses (previous + 1) * L +
    // current. Position 0 has nothing before it, so the bare d0 is set there and the pair d0, d0
    // is clear.
    EXPECT_EQ(table[0][d0], 1);  // position 0: the bare label
    EXPECT_EQ(table[0][(d0 + 1) * L + d0], 0);
    EXPECT_EQ(table[2][(d0 + 1) * L + f1], 1);
    // A pair needs both labels allowed: f1 in the list of position 2 and f0 in the list of
    // position 3.
    EXPECT_EQ(table[3][(f1 + 1) * L + f0], 1);
    EXPECT_EQ(table[3][(f1 + 1) * L + f2], 0);  // f2 is not in position 3's list
    s.sampler->setDisallowedStates(2, {"f1"});
    s.sampler->CheckAllowSet();
    EXPECT_EQ(table[2][(d0 + 1) * L + f1], 0);
    // Taking f1 from position 2 also clears the pairs at position 3 that have f1 as previous
    // label, although the list of position 3 didn't change.
    EXPECT_EQ(table[3][(f1 + 1) * L + f0], 0);
}

TEST(AllowedLabels, TheHundredAndFirstNameIsClearedBeyondPositionZero) {
    // Order 1 with 102 labels, set up without files.
    bCNFSampler s;
    s.nModel = 1;
    s.num_labels = s.num_states = 102;
    s.labelMapI2S.resize(102);
    std::vector<std::string> names;
    for (int i = 0; i < 102; ++i) {
        s.addLabel(i, "f" + std::to_string(i));
        // The lists get f0 to f100, which is 101 names, and f101 stays out, so its entry is 0 at
        // both positions.
        if (i < 101) names.push_back("f" + std::to_string(i));
    }
    s.seq_length = 2;
    s.CheckAllowSet();  // creates the table
    s.setAllowedStates(0, names);
    s.setAllowedStates(1, names);
    s.CheckAllowSet();
    int first = 0, second = 0;
    for (int l = 0; l < 102; ++l) {
        // Entries are 0 or 1, so the sums count the allowed labels: 101 at position 0, and 100 at
        // position 1, where index 100 is the one cleared.
        first += s.mtrxAllow[0][l];
        second += s.mtrxAllow[1][l];
    }
    EXPECT_EQ(first, 101);
    EXPECT_EQ(second, 100);
    EXPECT_EQ(s.mtrxAllow[1][100], 0);
}
