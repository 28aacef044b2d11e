// Moves on the fold fixtures (protein 2drp1, 34 residues): segment choice,
// label and angle draws, rebuilds and clash removal, against what each move
// may and may not change.
#include "FoldTestUtil.h"

#include "common/FatalError.h"
#include "driver/Edition.h"
#include "sampler/Vantrel.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace {

using foldtest::quietly;
typedef ConformationOptimizer::Vector3 Vector3;

const int N = 34;

typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;
typedef foldtest::Folding<foldtest::PhiPsiUnderTest, PhiPsiBuilder> PhiPsiSetup;

double distance(const Vector3& a, const Vector3& b) { return (a - b).getLength(); }

Vector3 unit(const Vector3& v) { return v / v.getLength(); }

// Direction of Cα j+1 in the frame of Cα j-2, j-1, j: the quantity a unit
// vector encodes, computed here from coordinates alone.
Vector3 localDirection(const std::vector<Vector3>& s, int j) {
    const Vector3 x = unit(s[j - 1] - s[j]);
    const Vector3 z = unit((s[j] - s[j - 1]) % (s[j - 2] - s[j - 1]));
    const Vector3 y = unit(x % z);
    const Vector3 d = unit(s[j + 1] - s[j]);
    return Vector3(d * x, d * y, d * z);
}

TEST(Moves, ThetaTauSegmentsStayInsideTheChain) {
    ThetaTauSetup s("gated-thetatau");
    for (int step : {0, 1}) {
        s.opt.mCurrentSimulationStep = step;  // uniform, then entropy-weighted starts
        int start = 0, end = 0;
        for (int k = 0; k < 3000; ++k) {
            s.opt.SampleASegment(&start, &end);
            ASSERT_GE(start, 2);
            ASSERT_LE(start, end);
            ASSERT_LE(end, N - 2);
            ASSERT_LE(end - start, 14);
        }
    }
    // The base choice (the phi/psi one): anywhere, clipped at the last residue.
    int start = 0, end = 0;
    bool sawLast = false;
    for (int k = 0; k < 3000; ++k) {
        s.opt.ConformationOptimizer::SampleASegment(&start, &end);
        ASSERT_GE(start, 0);
        ASSERT_LE(start, end);
        ASSERT_LE(end, N - 1);
        ASSERT_LE(end - start, 14);
        sawLast = sawLast || start == N - 1;
    }
    EXPECT_TRUE(sawLast);
}

TEST(Moves, EntropyWeightedStartFollowsTheEntropies) {
    ThetaTauSetup s("gated-thetatau");
    // Every entropy 1 and length offset 6 (window of 4): starts 2..N-5 equally likely.
    std::map<int, int> counts;
    const int draws = 28000;
    for (int k = 0; k < draws; ++k) ++counts[s.opt.entropyWeightedStart(6, -1)];
    ASSERT_EQ(counts.begin()->first, 2);
    ASSERT_EQ(counts.rbegin()->first, N - 5);
    for (const auto& c : counts) EXPECT_NEAR(c.second, draws / 28.0, draws / 28.0 * 0.2) << "start " << c.first;

    // Entropy 3 at position 10, length offset 0: P(10) = e^3 / (e^3 + 30 e).
    s.opt.mVantrel->entropies[10] = 3.0;
    int hits = 0;
    for (int k = 0; k < 20000; ++k) hits += s.opt.entropyWeightedStart(0, -1) == 10;
    const double expected = std::exp(3.0) / (std::exp(3.0) + 30 * std::exp(1.0));
    EXPECT_NEAR(hits / 20000.0, expected, 0.012);
}

TEST(Moves, RefinementSegmentsBoundTheDraws) {
    ThetaTauSetup s("gated-thetatau");
    struct Case {
        std::pair<int, int> segment;
        int firstStart, lastStart;
    };
    for (const Case& c : {Case{{0, 10}, 2, 8}, Case{{20, 30}, 20, 30}}) {
        s.opt.refine_segments = {c.segment};
        int start = 0, end = 0;
        for (int k = 0; k < 2000; ++k) {
            s.opt.SampleASegment(&start, &end);
            ASSERT_GE(start, c.firstStart);
            ASSERT_LE(start, c.lastStart);
            ASSERT_GE(end, start);
            ASSERT_LE(end, std::min(c.segment.second, start + 14));
        }
    }
}

TEST(Moves, SecondBuildStartFollowsSecondaryStructure) {
    foldtest::ThetaTauUnderTest opt;
    opt.setEdition(kSecondEdition);
    opt.mProteinSize = 8;
    opt.mSecStruSeq = "CCHHEECC";
    opt.mSimulationWeightAlpha = 2;
    opt.fillSegmentStartDistribution();
    const double lower[] = {0.0, 1.0 / 3, 2.0 / 3, 5.0 / 6};
    for (int i = 2; i <= 5; ++i) EXPECT_NEAR(opt.mProbAsSegmentStart[i], lower[i - 2], 1e-12) << i;

    opt.mCurrentSimulationStep = 1;
    foldtest::seedAll(3);
    std::map<int, int> counts;
    const int draws = 30000;
    int start = 0, end = 0;
    for (int k = 0; k < draws; ++k) {
        opt.SampleASegment(&start, &end);
        ASSERT_LE(end, 6);
        ++counts[start];
    }
    const double weight[] = {2, 2, 1, 1};
    for (int i = 2; i <= 5; ++i) EXPECT_NEAR(counts[i] / double(draws), weight[i - 2] / 6, 0.01) << i;
    EXPECT_EQ(counts.size(), 4u);

    // No weight at all: the second build cannot draw a start; the first never reads the table.
    opt.mSimulationWeightAlpha = opt.mSimulationWeightBeta = opt.mSimulationWeightCoil = 0;
    EXPECT_THROW(opt.fillSegmentStartDistribution(), FatalError);
    opt.setEdition(kFirstEdition);
    EXPECT_NO_THROW(opt.fillSegmentStartDistribution());
}

TEST(Moves, LabelDrawMarksThetaTauChainEnds) {
    ThetaTauSetup s("crf-thetatau");
    s.opt.SampleLabels(0, N - 1);
    for (int i = 0; i < N; ++i) {
        const std::string& label = s.opt.mLabel[i];
        if (i == 0 || i == 1 || i == N - 1)
            EXPECT_EQ(label, "d0") << i;
        else
            EXPECT_TRUE(label.size() == 2 && label[0] == 'f' && label[1] >= '0' && label[1] <= '3') << i << label;
    }
    for (const std::string& kept : s.opt.mBestLabel) EXPECT_EQ(kept, "");  // only KeepStructure writes these
}

TEST(Moves, PhiPsiRunsKeepTheDrawnEndLabels) {
    for (const char* fixture : {"gated-phipsi", "crf-phipsi"}) {
        PhiPsiSetup s(fixture);
        s.opt.SampleLabels(0, N - 1);
        EXPECT_EQ(s.opt.mLabel[0][0], 'h') << fixture;
        EXPECT_EQ(s.opt.mLabel[N - 1][0], 't') << fixture;
        for (int i = 1; i < N - 1; ++i) EXPECT_EQ(s.opt.mLabel[i][0], 'm') << fixture << " " << i;
    }
}

TEST(Moves, ThetaTauMoveChangesOnlyItsSegmentAndWhatFollows) {
    ThetaTauSetup s("gated-thetatau");
    auto& o = s.opt;
    o.moveSegment(0, N - 1);
    o.KeepStructure();
    EXPECT_EQ(o.mBestStructure, o.mStructure);
    EXPECT_EQ(o.mBestFBVec, o.mFBVec);
    EXPECT_EQ(o.mBestLabel, o.mLabel);

    o.SampleLabels(5, 9);
    o.SampleAngles(5, 9);
    for (int i = 0; i < N; ++i) {
        if (i >= 5 && i <= 9)
            EXPECT_NEAR(o.mFBVec[i].getLength(), 1.0, 1e-5) << i;
        else
            EXPECT_EQ(o.mFBVec[i], o.mBestFBVec[i]) << i;
    }
    o.BuildStructure(5, 9);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(o.mStructure[i], o.mBestStructure[i]) << i;
    for (int i = 0; i + 1 < N; ++i) EXPECT_NEAR(distance(o.mStructure[i], o.mStructure[i + 1]), 3.8, 1e-4) << i;
    // Every rebuilt Cα sits where its unit vector points from the three before it.
    for (int j = 5; j <= N - 2; ++j) {
        const Vector3 d = localDirection(o.mStructure, j);
        EXPECT_NEAR(d.x, o.mFBVec[j].x, 1e-3) << j;
        EXPECT_NEAR(d.y, o.mFBVec[j].y, 1e-3) << j;
        EXPECT_NEAR(d.z, o.mFBVec[j].z, 1e-3) << j;
    }

    // The move above is not kept: the next move starts from the kept state.
    const std::vector<Vector3> rejected = o.mFBVec;
    o.moveSegment(20, 24);
    for (int i = 5; i <= 9; ++i) EXPECT_EQ(o.mFBVec[i], o.mBestFBVec[i]) << i;
    EXPECT_NE(rejected, o.mFBVec);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(o.mStructure[i], o.mBestStructure[i]) << i;
}

TEST(Moves, ThetaTauAngleDrawRefusesLabelsItCannotDraw) {
    ThetaTauSetup s("gated-thetatau");
    auto& o = s.opt;
    o.moveSegment(0, N - 1);
    o.KeepStructure();
    struct Case {
        int pos;
        const char* label;
        std::string message;
    };
    const std::string fb5 = "data/sampler/models/clusters/fb5.txt";
    const Case cases[] = {
        {5, "x3", "Fatal error: an incorrect label x3 sampled for position 5"},
        {5, "d0", "Fatal error: an incorrect label d0 sampled for position 5"},
        {5, "f9", fb5 + ": the label f9 sampled for position 5 names no cluster of the 4 in the file"},
        {5, "f", fb5 + ": the label f sampled for position 5 names no cluster of the 4 in the file"},
        // A d0 next to the last residue is drawn from cluster 67, which this set lacks.
        {N - 2, "d0", fb5 + ": the label f67 sampled for position 32 names no cluster of the 4 in the file"},
    };
    for (const Case& c : cases) {
        o.mLabel = o.mBestLabel;
        o.mLabel[c.pos] = c.label;
        try {
            o.SampleAngles(c.pos, c.pos);
            ADD_FAILURE() << c.label;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
    }
    // d0 at the chain ends keeps the kept vectors.
    o.mLabel = o.mBestLabel;
    o.SampleAngles(0, 1);
    o.SampleAngles(N - 1, N - 1);
    EXPECT_EQ(o.mFBVec, o.mBestFBVec);
}

TEST(Moves, PhiPsiEndLabelsDrawOneAngleEach) {
    PhiPsiSetup s("gated-phipsi");
    auto& o = s.opt;
    quietly([&] { o.moveSegment(0, N - 1); });
    o.KeepStructure();
    for (int i = 0; i + 1 < N; ++i) EXPECT_NEAR(distance(o.mStructure[i], o.mStructure[i + 1]), 3.8, 0.05) << i;

    o.mBestAngles.assign(N, ConformationOptimizer::Vector2(1.0f, 2.0f));
    o.mLabel = o.mBestLabel;
    quietly([&] {
        o.SampleAngles(0, 0);          // psi-only cluster: phi kept
        o.SampleAngles(N - 1, N - 1);  // phi-only cluster: psi kept (the copy of the kept angles is fresh)
    });
    EXPECT_EQ(o.mAngles[N - 1].y, 2.0f);
    EXPECT_NE(o.mAngles[N - 1].x, 1.0f);
    EXPECT_EQ(o.mAngles[0], o.mBestAngles[0]);  // the second draw started again from the kept angles
    quietly([&] { o.SampleAngles(0, 0); });
    EXPECT_EQ(o.mAngles[0].x, 1.0f);
    EXPECT_NE(o.mAngles[0].y, 2.0f);

    o.mLabel[5] = "q1";
    EXPECT_THROW(o.SampleAngles(5, 5), FatalError);
    o.mLabel[5] = "m7";
    try {
        o.SampleAngles(5, 5);
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "data/sampler/models/clusters/phipsi.txt: the label m7 sampled for position 5 names no cluster "
                  "of the 3 in the file");
    }
}

TEST(Moves, ClashRemovalEndsWhenNoChainIsFree) {
    // Four clusters that all fold the chain back onto itself: every chain clashes.
    foldtest::WorkDir probe;  // only for a path to write the cluster file to
    const std::string file = probe.path + "/back.fb5";
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<FB5_Emission num_nodes=\"4\">\n";
        for (int k = 0; k < 4; ++k)
            out << "<H h=\"" << k << "\">\n  <Beta> 1 </Beta>\n  <Kappa> 200 </Kappa>\n"
                << "  <Gamma n=\"0\"> 0.996195 0.087156 0 </Gamma>\n  <Gamma n=\"1\"> -0.087156 0.996195 0 </Gamma>\n"
                << "  <Gamma n=\"2\"> 0 0 1 </Gamma>\n  <Mean_Theta_Tau> 5 0 </Mean_Theta_Tau>\n</H>\n";
        out << "</FB5_Emission>\n";
    }
    ThetaTauSetup s("gated-thetatau", "thetaTauClusterFile = " + file + "\n");
    s.opt.mClashRemovalCap = 25;
    int start = 0, end = N - 1, fewest = 0;
    const std::string err = quietly([&] { fewest = s.opt.removeClashes(start, end, false, 0); });
    EXPECT_GT(fewest, 0);
    EXPECT_EQ(fewest, s.opt.countClashes());  // the fewest-clash chain is current again
    EXPECT_EQ(s.opt.mStructure, s.opt.mBestStructure);
    EXPECT_NE(err.find("warning: no chain with at most 0 clashes after 25 moves"), std::string::npos) << err;
}

}  // namespace
