// The native-decoy separation on a corpus whose numbers can be worked by
// hand: chains whose first Cα lies at x = 100 k, scored by a term that
// returns that x, so every native and decoy value is known.
#include "DecoySeparation.h"

#include "scoring/ScoringFunction.h"
#include "structure/BackboneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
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
