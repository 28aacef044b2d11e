// The derived example data (examples/, scripts/derive_example_data.py) read
// through the program's own readers: the FB5 cluster file round-trips and
// its clusters sample around their mean directions; the native labels, the
// fragment library and the clusters agree with the chain builder's theta/tau
// convention; the label statistics are probability tables; and the label
// model's moves on the example protein only use transitions the model has.
#include "ExampleTestUtil.h"

#include "driver/LabelStatistics.h"
#include "driver/ProteinInputs.h"
#include "sampler/Vantrel.h"
#include "structure/PdbModelReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

using namespace exampletest;

namespace {

const double kPi = 3.14159265358979323846;

// The values of one node as the file's text gives them, parsed here
// independently of the program's reader.
struct NodeText {
    double beta = 0, kappa = 0, gamma[3][3] = {}, theta = 0, tau = 0;
};

std::vector<NodeText> nodesFromText() {
    std::vector<NodeText> nodes;
    for (const std::string& line : lines(examples() + "config/fb5_clusters.txt")) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "<H") nodes.emplace_back();
        if (nodes.empty()) continue;
        NodeText& n = nodes.back();
        if (tag == "<Beta>") in >> n.beta;
        if (tag == "<Kappa>") in >> n.kappa;
        if (tag == "<Mean_Theta_Tau>") in >> n.theta >> n.tau;
        if (tag == "<Gamma") {
            std::string index;
            in >> index;  // n="i">
            const int row = index[3] - '0';
            in >> n.gamma[row][0] >> n.gamma[row][1] >> n.gamma[row][2];
        }
    }
    return nodes;
}

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Difference of two angles in degrees, folded into [-180, 180].
double angleDifference(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(ExampleData, Fb5ClusterFileRoundTripsThroughTheReader) {
    const std::vector<NodeText> text = nodesFromText();
    testing::internal::CaptureStderr();
    const FB5Cluster clusters = loadClusters();
    testing::internal::GetCapturedStderr();

    // At least 68 (the moves may force "f67"), below 100 (the label tables).
    ASSERT_GE(clusters.mNumCluster, 68);
    ASSERT_LT(clusters.mNumCluster, 100);
    ASSERT_EQ(static_cast<int>(text.size()), clusters.mNumCluster);
    EXPECT_EQ(runConfiguration()["libLen"], std::to_string(clusters.mNumCluster));

    std::ifstream in(examples() + "config/fb5_clusters.txt", std::ios::binary);
    ParseFB5 parser(in, "fb5_clusters.txt");
    for (int k = 0; k < clusters.mNumCluster; ++k) {
        const FB5ClusterNode& node = clusters.mCluster[k];
        const NodeText& t = text[k];
        EXPECT_EQ(node.beta, t.beta) << k;
        EXPECT_EQ(node.kappa, t.kappa) << k;
        const double* g[3] = {node.gamma1, node.gamma2, node.gamma3};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(g[r][c], t.gamma[r][c]) << k;

        // The reader's dump gives the same numbers to its six digits.
        ASSERT_TRUE(parser.parseNode(in));
        std::ostringstream dump;
        parser.writeNode(dump);
        std::istringstream back(dump.str());
        int number;
        double beta, kappa, rows[3][3], theta, tau;
        back >> number >> beta >> kappa;
        for (auto& row : rows) back >> row[0] >> row[1] >> row[2];
        back >> theta >> tau;
        ASSERT_FALSE(back.fail()) << dump.str();
        EXPECT_EQ(number, k);
        EXPECT_NEAR(beta, t.beta, 5e-6 * std::fabs(t.beta) + 1e-9) << k;
        EXPECT_NEAR(kappa, t.kappa, 5e-6 * t.kappa) << k;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rows[r][c], t.gamma[r][c], 1e-6) << k;
        EXPECT_NEAR(theta, t.theta, 1e-2) << k;
        EXPECT_NEAR(angleDifference(tau, t.tau), 0.0, 1e-2) << k;

        // Kent parameters the sampler accepts; a right-handed orthonormal frame.
        EXPECT_GE(node.beta, 0.0) << k;
        EXPECT_GT(node.kappa, 2.0 * node.beta) << k;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(dot3(g[r], g[c]), r == c ? 1.0 : 0.0, 1e-5) << k;
        const double crossZ[3] = {g[0][1] * g[1][2] - g[0][2] * g[1][1], g[0][2] * g[1][0] - g[0][0] * g[1][2],
                                  g[0][0] * g[1][1] - g[0][1] * g[1][0]};
        EXPECT_NEAR(dot3(crossZ, g[2]), 1.0, 1e-5) << k;
        // The mean angles are those of the mean direction (degrees).
        EXPECT_NEAR(t.theta, std::acos(node.gamma1[0]) * 180 / kPi, 0.006) << k;
        EXPECT_NEAR(angleDifference(t.tau, std::atan2(node.gamma1[2], node.gamma1[1]) * 180 / kPi), 0.0, 0.006) << k;
    }
    EXPECT_FALSE(parser.parseNode(in));  // "</FB5_Emission>"
}

TEST(ExampleData, EveryClusterSamplesAroundItsMeanDirection) {
    testing::internal::CaptureStderr();
    const FB5Cluster clusters = loadClusters();
    testing::internal::GetCapturedStderr();
    srand48(5);
    for (int k = 0; k < clusters.mNumCluster; ++k) {
        double sum[3] = {0, 0, 0};
        const int draws = 400;
        for (int i = 0; i < draws; ++i) {
            double v[3];
            clusters.sample(v, k);
            ASSERT_NEAR(dot3(v, v), 1.0, 1e-5);  // axes held in single precision
            for (int c = 0; c < 3; ++c) sum[c] += v[c];
        }
        const double length = std::sqrt(dot3(sum, sum));
        // Within about 3 degrees of the fitted mean direction; kappa ranges
        // from about 60 to 1200 here, so the spread of one draw is at most
        // about 10 degrees.
        EXPECT_GT(dot3(sum, clusters.mCluster[k].gamma1) / length, 0.9985) << "cluster " << k;
    }
}

TEST(ExampleData, NativeLabelsAreTheNearestClustersUnderTheBuildersConvention) {
    testing::internal::CaptureStderr();
    const FB5Cluster clusters = loadClusters();
    std::vector<BALL::TVector3<float>> native;
    int first = 0;
    std::ostringstream log;
    const int found = readNativeConformation(examples() + "native/2sdf.pdb", native, first, log);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(found, 1);
    const auto rows = pretagRows();
    const int n = static_cast<int>(rows.size());
    ASSERT_EQ(static_cast<int>(native.size()), n);
    EXPECT_EQ(first, 1);

    std::string sequence;
    for (const std::string& line : lines(examples() + "protein/2sdf.seq"))
        if (!line.empty() && line[0] != '>') sequence += line;
    std::string ss;
    for (const std::string& line : lines(examples() + "protein/2sdf.newss"))
        if (!line.empty() && line[0] != '>') ss += line;
    ASSERT_EQ(static_cast<int>(sequence.size()), n);
    ASSERT_EQ(static_cast<int>(ss.size()), n);

    int matches = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(rows[i].size(), 4u) << i;
        EXPECT_EQ(rows[i][0], std::string(1, sequence[i])) << i;
        EXPECT_EQ(rows[i][1], std::string(1, ss[i])) << i;
        EXPECT_EQ(rows[i][2], i < 2 ? "S" : i == n - 1 ? "E" : "M") << i;
        if (i < 2 || i == n - 1) {
            EXPECT_EQ(rows[i][3], "d0") << i;
            continue;
        }
        const int k = nearestCluster(clusters, native[i - 2], native[i - 1], native[i], native[i + 1]);
        EXPECT_EQ(rows[i][3], "f" + std::to_string(k)) << "residue " << i;
        matches += rows[i][3] == "f" + std::to_string(k);
    }
    EXPECT_EQ(matches, n - 3);
}

TEST(ExampleData, FragmentLibraryReadsWholeAndEachFragmentLiesInItsCluster) {
    testing::internal::CaptureStderr();
    const FB5Cluster clusters = loadClusters();
    testing::internal::GetCapturedStderr();
    auto keys = runConfiguration();
    const int libLen = std::atoi(keys["libLen"].c_str());
    const int fragLen = std::atoi(keys["fragLen"].c_str());
    ASSERT_EQ(libLen, clusters.mNumCluster);
    ASSERT_EQ(fragLen, 5);

    std::ifstream in(examples() + keys["fragLibFile"], std::ios::binary);
    // A library short of records would end the run here.
    const auto fragments = readFragmentLibrary(in, "fragments.lib", libLen, fragLen);
    ASSERT_EQ(static_cast<int>(fragments.size()), libLen);
    for (int k = 0; k < libLen; ++k) {
        std::vector<BALL::TVector3<float>> w;
        for (const auto& p : fragments[k])
            w.emplace_back(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        for (int j = 0; j + 1 < fragLen; ++j) {
            const double step = (w[j + 1] - w[j]).getLength();
            EXPECT_GT(step, 2.8) << k;
            EXPECT_LT(step, 4.2) << k;
        }
        // The window is centred on the residue the label describes (ReLabel
        // compares Cα pos-2 .. pos+2): its step 2 -> 3 lies in cluster k.
        EXPECT_EQ(nearestCluster(clusters, w[0], w[1], w[2], w[3]), k) << "fragment " << k;
    }
}

TEST(ExampleData, LabelStatisticsAreProbabilityTables) {
    testing::internal::CaptureStderr();
    const int clusters = loadClusters().mNumCluster;
    testing::internal::GetCapturedStderr();
    clearLabelStatistics();
    std::ostringstream log;
    std::ifstream triples(examples() + "probT.txt", std::ios::binary);
    std::ifstream pairs(examples() + "2probT.txt", std::ios::binary);
    const int tripleRecords = readTripletStatistics(triples, "probT.txt", log);
    const int pairRecords = readPairStatistics(pairs, "2probT.txt", log);
    EXPECT_EQ(log.str(), "");
    // Every record was stored: the reader stopped at the end of the file.
    EXPECT_EQ(tripleRecords, static_cast<int>(lines(examples() + "probT.txt").size()));
    EXPECT_EQ(pairRecords, static_cast<int>(lines(examples() + "2probT.txt").size()));

    double total = 0;
    for (int a = 0; a < kLabelStatisticsSize; ++a) {
        for (int b = 0; b < kLabelStatisticsSize; ++b) {
            total += Prob2[a][b];
            double context = 0;
            for (int c = 0; c < kLabelStatisticsSize; ++c) {
                context += ProbT[a][b][c];
                if (ProbT[a][b][c] != 0) {
                    EXPECT_TRUE(a < clusters && b < clusters && c < clusters);
                }
            }
            // ProbT[a][b][.] is the distribution of the third label after a, b.
            if (context != 0) {
                EXPECT_NEAR(context, 1.0, 1e-4) << a << " " << b;
            }
            if (Prob2[a][b] != 0) {
                EXPECT_TRUE(a < clusters && b < clusters);
            }
        }
    }
    EXPECT_NEAR(total, 1.0, 1e-3);
    clearLabelStatistics();
}

// Edges of the first-order model: (previous label, label) of every "e1_"
// feature line ("e1_<label>_<previous>").
std::set<std::pair<std::string, std::string>> modelEdges() {
    std::set<std::pair<std::string, std::string>> edges;
    for (const std::string& line : lines(examples() + "model/model.txt")) {
        if (line.compare(0, 3, "e1_") != 0) continue;
        const std::string id = line.substr(3, line.find(' ') - 3);
        const std::size_t cut = id.find('_');
        edges.insert({id.substr(cut + 1), id.substr(0, cut)});
    }
    return edges;
}

TEST(ExampleData, LabelModelMovesUseOnlyTransitionsTheModelHas) {
    const auto edges = modelEdges();
    ASSERT_FALSE(edges.empty());
    const auto rows = pretagRows();
    const int n = static_cast<int>(rows.size());
    std::string sequence, ss;
    for (const auto& row : rows) {
        sequence += row[0];
        ss += row[1];
    }
    testing::internal::CaptureStderr();
    const int clusters = loadClusters().mNumCluster;
    Vantrel sampler;
    ASSERT_EQ(sampler.InitSampler(examples() + "model", "option.txt", "templates.txt"), 0);
    // Stop on any mismatch between the protein and its pretag file.
    ASSERT_EQ(sampler.Initialize(sequence, ss, examples() + "protein/2sdf.pretag", 1, 1), 0);
    testing::internal::GetCapturedStderr();

    // The allowed sets of the theta/tau set-up.
    std::vector<std::string> fLabels;
    for (int k = 0; k < clusters; ++k) fLabels.push_back("f" + std::to_string(k));
    sampler.UseAllowedSet(1);
    sampler.setSequenceLength(n);
    sampler.setAllowedStates(0, {"d0"});
    sampler.setAllowedStates(1, {"d0"});
    sampler.setAllowedStates(n - 1, {"d0"});
    for (int i = 2; i < n; ++i) sampler.setAllowedStates(i, fLabels);

    const std::set<std::string> allowed(fLabels.begin(), fLabels.end());
    auto consistent = [&](const std::vector<std::string>& labels, const std::string& when) {
        for (int i = 0; i < n; ++i) {
            if (i < 2 || i == n - 1) {
                ASSERT_EQ(labels[i], "d0") << when;
            } else {
                ASSERT_EQ(allowed.count(labels[i]), 1u) << when << ": position " << i << " " << labels[i];
            }
            if (i > 0) {
                ASSERT_EQ(edges.count({labels[i - 1], labels[i]}), 1u)
                    << when << ": no edge " << labels[i - 1] << " -> " << labels[i] << " at " << i;
            }
        }
    };

    srand48(17);
    srandom(17);
    testing::internal::CaptureStderr();
    // As the search does: the whole chain first, then segments of the kept
    // chain within 2 .. n-2, the ends set back to "d0" after every draw.
    std::vector<std::string> kept(n);
    sampler.Sample(kept, 0, n - 1, 0);
    kept[n - 1] = kept[0] = kept[1] = "d0";
    consistent(kept, "first draw");
    int changed = 0;
    for (int move = 0; move < 3000 && !HasFatalFailure(); ++move) {
        const int length = static_cast<int>(random() % 15);
        const int start = 2 + static_cast<int>(random() % (n - 3));
        const int end = std::min(start + length, n - 2);
        std::vector<std::string> labels = kept;
        sampler.Sample(labels, start, end, 0);
        labels[n - 1] = labels[0] = labels[1] = "d0";
        consistent(labels, "move " + std::to_string(move));
        changed += labels != kept;
        kept = labels;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("WARNING"), std::string::npos) << err.substr(0, 500);
    EXPECT_GT(changed, 2500);
}

}  // namespace
