// The native-decoy separation on a corpus whose numbers can be worked by
// hand: chains whose first Cα lies at x = 100 k, scored by a term that
// returns that x, so every native and decoy value is known.
#include "DecoySeparation.h"

#include "common/FatalError.h"

#include "scoring/ScoringFunction.h"
#include "structure/BackboneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class FirstCaX : public ScoringFunction {
public:
    double evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) override {
        return structure.empty() ? 0.0 : structure[0].getAtom("CA").x;
    }
};

class Constant : public ScoringFunction {
public:
    double evaluate(std::string&, std::string&, std::vector<RESIDUE>&, int) override { return 1.0; }
};

// A helix-like trace of n Cα (3.8 A steps) whose first Cα sits at (x0, 0, 0).
std::vector<BALL::Vector3> trace(int n, double x0) {
    std::vector<BALL::Vector3> t;
    for (int i = 0; i < n; ++i) {
        const double a = 100.0 * i * M_PI / 180.0;
        t.emplace_back(x0 + 2.3 * std::cos(a) - 2.3, 2.3 * std::sin(a), 1.5 * i);
    }
    return t;
}

std::vector<CorpusChain> corpusOf(const std::vector<int>& lengths) {
    std::vector<CorpusChain> corpus;
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        CorpusChain c;
        c.name = "s" + std::to_string(k) + "/0";
        c.sequence = std::string(static_cast<std::size_t>(lengths[k]), 'A');
        c.ss = std::string(c.sequence.size(), 'H');
        c.trace = trace(lengths[k], 100.0 * static_cast<double>(k));
        corpus.push_back(c);
    }
    assembleCorpus(corpus, bbqtest::shippedConfig(""));
    return corpus;
}

}  // namespace

TEST(DecoySeparation, MeansOverNativesAgainstHandWorkedDecoys) {
    // Three runs of 40 residues: each native's decoys are the two others
    // (stride 5 over 3 runs visits both), so native k scores 100 k and its
    // decoys the other two hundreds.
    const std::vector<CorpusChain> corpus = corpusOf({40, 40, 40});
    ASSERT_NEAR(corpus[2].residues[0].getAtom("CA").x, 200.0, 1e-3);
    FirstCaX x;
    Constant flat;
    std::vector<SeparatedTerm> terms{{"X", &x}, {"FLAT", &flat}};
    const Separation s = separateNatives(corpus, bbqtest::shippedConfig(""), terms);
    EXPECT_EQ(s.natives, 3);
    EXPECT_EQ(s.decoys, 6);
    // Native 0: decoys 100, 200: gap 150, sd 70.71; native 1: decoys 0, 200:
    // gap 0, sd 141.42; native 2: decoys 0, 100: gap -150, sd 70.71.
    const double sd1 = std::sqrt(5000.0), sd2 = std::sqrt(20000.0);
    EXPECT_NEAR(terms[0].gap, 0.0, 1e-3);
    EXPECT_NEAR(terms[0].gapPerResidue, 0.0, 1e-3);
    EXPECT_NEAR(terms[0].spread, (2 * sd1 + sd2) / 3, 1e-3);
    EXPECT_NEAR(terms[0].z, 0.0, 1e-4);
    // A term that never differs has no spread, no z and no weight.
    EXPECT_EQ(terms[1].spread, 0.0);
    EXPECT_EQ(terms[1].z, 0.0);
    EXPECT_EQ(separationWeight(terms[1]), 0.0);
}

TEST(DecoySeparation, DecoysAreCentralPiecesOfLongerRunsOnly) {
    // Native 0 (40 residues) visits runs 1, 2, 3: run 1 (39) is too short,
    // runs 2 and 3 (50) lend residues 5 to 44. Runs 2 and 3 find one decoy
    // each (no other run is 50 long), too few for a spread; run 1 is too
    // short to be a native.
    const std::vector<CorpusChain> corpus = corpusOf({40, 39, 50, 50});
    FirstCaX x;
    std::vector<SeparatedTerm> terms{{"X", &x}};
    const Separation s = separateNatives(corpus, bbqtest::shippedConfig(""), terms);
    EXPECT_EQ(s.natives, 1);
    EXPECT_EQ(s.decoys, 2);
    const double offset = 2.3 * std::cos(500.0 * M_PI / 180.0) - 2.3;  // x of residue 5 from its run's start
    EXPECT_NEAR(terms[0].gap, 250.0 + offset, 1e-3);
    EXPECT_NEAR(terms[0].gapPerResidue, (250.0 + offset) / 40, 1e-4);
    EXPECT_NEAR(terms[0].spread, std::sqrt(5000.0), 1e-3);
    EXPECT_NEAR(terms[0].z, (250.0 + offset) / std::sqrt(5000.0), 1e-4);
}

TEST(DecoySeparation, FittedRunsAreLongRunsWithTwoDecoysFromOtherStructures) {
    // a/0 (40) meets b/0 and c/0 (a/1 is its own structure, d/0 too short);
    // a/1 (60) finds no other structure as long; b/0 and c/0 (50) each find
    // a/1 and the other; d/0 (39) is too short to be a native.
    std::vector<CorpusChain> corpus;
    for (const auto& [name, n] : std::vector<std::pair<std::string, int>>{
             {"a/0", 40}, {"a/1", 60}, {"b/0", 50}, {"c/0", 50}, {"d/0", 39}}) {
        CorpusChain c;
        c.name = name;
        c.trace = trace(n, 0.0);
        corpus.push_back(c);
    }
    EXPECT_EQ(threadingSources(corpus, 0), (std::vector<std::size_t>{2, 3}));
    EXPECT_TRUE(threadingSources(corpus, 1).empty());
    EXPECT_EQ(threadingSources(corpus, 4).size(), 4u);  // decoys enough, but too short itself
    std::ostringstream listed;
    listFittedRuns(corpus, listed);
    EXPECT_EQ(listed.str(), "a/0\nb/0\nc/0\n");
}

TEST(DecoySeparation, WeightIsZOverSpreadAndNothingForAWrongWayTerm) {
    SeparatedTerm good{"G", nullptr};
    good.z = 2.0;
    good.spread = 4.0;
    EXPECT_DOUBLE_EQ(separationWeight(good), 0.5);
    SeparatedTerm wrong{"W", nullptr};
    wrong.z = -0.1;
    wrong.spread = 40.0;
    EXPECT_EQ(separationWeight(wrong), 0.0);
}

TEST(DecoySeparation, EveryOtherRunOnceWhenTheStrideDividesTheRuns) {
    // Ten runs: a stride of 5 alone would give native 0 the run 5 five times
    // and no other, a spread of 0; each native must meet the nine others once.
    const std::vector<CorpusChain> corpus = corpusOf({40, 40, 40, 40, 40, 40, 40, 40, 40, 40});
    FirstCaX x;
    std::vector<SeparatedTerm> terms{{"X", &x}};
    const Separation s = separateNatives(corpus, bbqtest::shippedConfig(""), terms);
    EXPECT_EQ(s.natives, 10);
    EXPECT_EQ(s.decoys, 90);
    // Native k scores 100 k and its decoys the nine other hundreds: gap
    // (4500 - 1000 k) / 9, 0 over all k; spread that of the nine.
    double sd = 0;
    for (int k = 0; k < 10; ++k) {
        double mean = 0, square = 0;
        for (int j = 0; j < 10; ++j) mean += j == k ? 0 : 100.0 * j / 9;
        for (int j = 0; j < 10; ++j) square += j == k ? 0 : (100.0 * j - mean) * (100.0 * j - mean);
        sd += std::sqrt(square / 8) / 10;
    }
    EXPECT_NEAR(terms[0].gap, 0.0, 1e-3);
    EXPECT_NEAR(terms[0].spread, sd, 1e-3);
}

TEST(DecoySeparation, NamedDecoysJoinTheirRunByKindInOrderOfAppearance) {
    const std::vector<CorpusChain> corpus = corpusOf({40, 40, 40});
    // Named decoys: the traces of other runs under a run's name; their kinds
    // are numbered after "threading" as they first appear.
    std::vector<CorpusChain> named;
    for (const auto& [run, kind, from] : std::vector<std::tuple<std::string, std::string, int>>{
             {"s1/0", "radius", 2}, {"s0/0", "full1", 1}, {"s1/0", "radius", 0}, {"s0/0", "radius", 2}}) {
        CorpusChain d = corpus[static_cast<std::size_t>(from)];
        d.name = run + "@" + kind;
        named.push_back(d);
    }
    FirstCaX x;
    const ScoredDecoys scored = scoreDecoys(corpus, named, "decoys.txt", bbqtest::shippedConfig(""), {&x});
    ASSERT_EQ(scored.kinds, (std::vector<std::string>{"threading", "radius", "full1"}));
    ASSERT_EQ(scored.chains.size(), 3u);
    const ChainEnergies& s0 = scored.chains[0];
    EXPECT_NEAR(s0.native[0], 0.0, 1e-3);
    ASSERT_EQ(s0.decoys[1].size(), 1u);
    EXPECT_NEAR(s0.decoys[1][0][0], 200.0, 1e-3);
    ASSERT_EQ(s0.decoys[2].size(), 1u);
    EXPECT_NEAR(s0.decoys[2][0][0], 100.0, 1e-3);
    const ChainEnergies& s1 = scored.chains[1];
    ASSERT_EQ(s1.decoys[1].size(), 2u);
    EXPECT_NEAR(s1.decoys[1][0][0], 200.0, 1e-3);
    EXPECT_NEAR(s1.decoys[1][1][0], 0.0, 1e-3);
    EXPECT_TRUE(s1.decoys[2].empty());
    EXPECT_TRUE(scored.chains[2].decoys[1].empty());

    // Pooled over the search kinds: native 0 meets 200 and 100, native 1 200 and 0.
    std::vector<SeparatedTerm> terms{{"X", &x}};
    EXPECT_EQ(separate(scored, {1, 2}, terms), 2);
    EXPECT_NEAR(terms[0].gap, (150.0 + 0.0) / 2, 1e-3);
}

TEST(DecoySeparation, NamedDecoysOfNoRunOrOfAnotherLengthAreRefused) {
    const std::vector<CorpusChain> corpus = corpusOf({40, 40, 40, 50});
    FirstCaX x;
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
        {"s9/0@radius", 0, "names no corpus run"},
        {"s0/0", 0, "names no corpus run"},
        {"s1/0@radius", 3, "has 50 residues, its run 40"},
    };
    for (const auto& [name, from, message] : cases) {
        CorpusChain d = corpus[from];
        d.name = name;
        try {
            scoreDecoys(corpus, {d}, "decoys.txt", bbqtest::shippedConfig(""), {&x});
            ADD_FAILURE() << name << " accepted";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find("decoys.txt"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(DecoySeparation, FoldsScoredApartMergeByKindName) {
    // s3 (50 residues) has no run as long to thread on, so it is not scored
    // and its named decoy is passed by; the natives are scored in two folds
    // whose decoy kinds appear in different orders.
    const std::vector<CorpusChain> corpus = corpusOf({40, 40, 40, 50});
    auto named = [&](const std::string& name, std::size_t from) {
        CorpusChain d = corpus[from];
        d.name = name;
        return d;
    };
    const std::vector<CorpusChain> decoys = {named("s3/0@radius", 3), named("s0/0@full1", 1),
                                             named("s1/0@radius", 2), named("s2/0@radius", 0),
                                             named("s2/0@full1", 1)};
    FirstCaX x;
    ScoredDecoys first = scoreDecoys(corpus, decoys, "decoys.txt", bbqtest::shippedConfig(""), {&x},
                                     [](const std::string& run) { return run == "s0/0"; });
    const ScoredDecoys second = scoreDecoys(corpus, decoys, "decoys.txt", bbqtest::shippedConfig(""), {&x},
                                            [](const std::string& run) { return run != "s0/0"; });
    ASSERT_EQ(first.kinds, (std::vector<std::string>{"threading", "full1"}));
    ASSERT_EQ(second.kinds, (std::vector<std::string>{"threading", "radius", "full1"}));
    ASSERT_EQ(first.chains.size(), 1u);
    ASSERT_EQ(second.chains.size(), 2u);
    mergeScored(first, second);
    ASSERT_EQ(first.kinds, (std::vector<std::string>{"threading", "full1", "radius"}));
    ASSERT_EQ(first.chains.size(), 3u);
    const std::vector<std::string> names{"s0/0", "s1/0", "s2/0"};
    const std::vector<std::vector<double>> firsts{{100}, {}, {100}};  // full1
    const std::vector<std::vector<double>> radius{{}, {200}, {0}};
    for (std::size_t c = 0; c < 3; ++c) {
        const ChainEnergies& chain = first.chains[c];
        EXPECT_EQ(chain.name, names[c]);
        ASSERT_EQ(chain.decoys.size(), 3u);
        EXPECT_EQ(chain.decoys[0].size(), 3u);  // the two other 40s and the centre of s3
        ASSERT_EQ(chain.decoys[1].size(), firsts[c].size()) << names[c];
        ASSERT_EQ(chain.decoys[2].size(), radius[c].size()) << names[c];
        for (std::size_t d = 0; d < firsts[c].size(); ++d) EXPECT_NEAR(chain.decoys[1][d][0], firsts[c][d], 1e-3);
        for (std::size_t d = 0; d < radius[c].size(); ++d) EXPECT_NEAR(chain.decoys[2][d][0], radius[c][d], 1e-3);
    }
}
