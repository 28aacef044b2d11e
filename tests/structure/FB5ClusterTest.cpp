/*
 * Checks how FB5 cluster text is turned into clusters, densities and samplers, and which inputs
 * end the run instead. Most tests assemble the text from kHeader, node and kEnd, pass it through a
 * string stream, and then look at mCluster, mDens and mSampler, which run parallel to each other.
 * Tolerated oddities show up as text on stderr, so the tests capture it around construction; fatal
 * ones arrive as FatalError, whose message and status are compared. Expected messages carry line
 * numbers, so they depend on how many lines the helpers emit. Tests that draw random numbers call
 * srand48 first, which makes their values repeatable.
 */
#include "structure/FB5Cluster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "GeometryTestUtil.h"
#include "common/FatalError.h"

using namespace geomtest;

namespace {

const std::string kHeader = "<?xml version=\"1.0\"?>\n<FB5_Emission>\n";
const std::string kEnd = "</FB5_Emission>\n";

std::string node(int h, const std::string& body) {
    return "<H h=\"" + std::to_string(h) + "\">\n" + body + "</H>\n";
}

const std::string kAxes =
    "<Gamma n=\"0\"> 1 0 0 </Gamma>\n<Gamma n=\"1\"> 0 1 0 </Gamma>\n<Gamma n=\"2\"> 0 0 1 </Gamma>\n";

std::string withCRLF(std::string s) {
    std::string out;
    // Both arms have to be std::string, because a conditional expression needs one common type.
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct Read {
    FB5Cluster* set;
    std::string err;
};

}  // namespace

TEST(FB5Cluster, ReadsTheFixtureInFileOrder) {
    testing::internal::CaptureStderr();
    FB5Cluster set(TESSARIN_TEST_DATA "/structure/fb5_three_nodes.txt");
    // The whole of stderr is compared, so the fixture must also load without a single warning.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Read in 3 FB clusters\n");
    ASSERT_EQ(set.getNumClusters(), 3);
    ASSERT_EQ(set.mDens.size(), 3u);
    ASSERT_EQ(set.mSampler.size(), 3u);
    const int index[] = {5, 3, 9};
    const double beta[] = {2.5, 5, 5};  // node 9 omits <Beta>: it inherits node 3's
    const double kappa[] = {40, 120.25, 15};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(set.mCluster[k].index, index[k]);
        EXPECT_EQ(set.mCluster[k].beta, beta[k]);
        EXPECT_EQ(set.mCluster[k].kappa, kappa[k]);
        EXPECT_EQ(set.mDens[k].kappa, kappa[k]);
        EXPECT_EQ(set.mDens[k].beta, beta[k]);
    }
    // This node's axes are a cyclic permutation, z then x then y, not a symmetric frame. A
    // rotation stored transposed would have row 0 equal to gamma1 = (0, 0, 1), so the checks on
    // rho[0] tell rows from columns.
    const FB5ClusterNode& c = set.mCluster[1];
    EXPECT_EQ(c.gamma1[2], 1.0);
    EXPECT_EQ(c.gamma2[0], 1.0);
    EXPECT_EQ(c.gamma3[1], 1.0);
    EXPECT_EQ(c.theta, 2.1);
    EXPECT_EQ(c.tau, -2.9);
    EXPECT_EQ(set.mSampler[1].rho[0].z, 0.0f);  // row 0 = (g1[0], g2[0], g3[0]) = (0, 1, 0)
    EXPECT_EQ(set.mSampler[1].rho[0].y, 1.0f);
}

TEST(FB5Cluster, MissingFileEndsTheRunWithStatusOne) {
    try {
        FB5Cluster set("/nonexistent/fb5.txt");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Can not find cluster file /nonexistent/fb5.txt");
        EXPECT_EQ(e.status(), 1);
    }
}

// Each case is text the reader must accept. A line it cannot take leaves the field as it was, and
// a node starts from the values of the node before it: with beta 1 in node 1, a glued "<Beta>3" in
// node 2 still gives 1. Tags may be indented by spaces but not by a tab, so of the betas 2, 3 and
// 4 in the indentation case only 3 counts.
TEST(FB5Cluster, ReaderEdgeCases) {
    const std::string longLine(6000, 'x');
    struct Case {
        const char* name;
        std::string text;
        int count;
        // May be null when the count and the stderr text already say enough.
        std::function<void(const FB5Cluster&)> check;
        const char* err;  // expected inside the warnings, "" for none
    } cases[] = {
        {"nodes keep file order", kHeader + node(5, "<Kappa> 1\n") + node(3, "<Kappa> 2\n") + node(9, "<Kappa> 3\n"),
         3, [](const FB5Cluster& s) {
             EXPECT_EQ(s.mCluster[0].index, 5);
             EXPECT_EQ(s.mCluster[2].kappa, 3);
         }, ""},
        {"fields start at 0", kHeader + node(1, "<Beta> 1\n"), 1,
         [](const FB5Cluster& s) {
             // Nothing comes before the first node, so fields it leaves out are 0. Kappa 0 with
             // beta 1 still loads as a cluster, with only a warning about its density.
             EXPECT_EQ(s.mCluster[0].kappa, 0);
             EXPECT_EQ(s.mCluster[0].gamma1[0], 0);
             EXPECT_EQ(s.mCluster[0].theta, 0);
         }, "density is undefined"},
        {"number glued to the tag", kHeader + node(1, "<Kappa> 9\n<Beta> 1\n") + node(2, "<Beta>3\n"), 2,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[1].beta, 1); }, ""},
        {"closing tag glued to the number", kHeader + node(1, "<Kappa> 9</Kappa>\n<Beta> 2.5</Beta>\n"), 1,
         [](const FB5Cluster& s) {
             EXPECT_EQ(s.mCluster[0].kappa, 9);
             EXPECT_EQ(s.mCluster[0].beta, 2.5);
         }, ""},
        {"tab-indented tag is ignored", kHeader + node(1, "<Kappa> 9\n\t<Beta> 2\n   <Beta> 3\n\t<Beta> 4\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].beta, 3); }, ""},
        {"CRLF line ends read like LF", withCRLF(kHeader + node(4, "<Kappa> 9\n<Beta> 2\n" + kAxes)), 1,
         [](const FB5Cluster& s) {
             EXPECT_EQ(s.mCluster[0].index, 4);
             EXPECT_EQ(s.mCluster[0].gamma3[2], 1);
         }, ""},
        {"minor axis from index 2", kHeader + node(1, "<Kappa> 9\n<Gamma n=\"2\"> 0 0 1\n"), 1,
         [](const FB5Cluster& s) {
             // Gamma n counts from 0 while the fields count from 1, so n="2" fills gamma3.
             EXPECT_EQ(s.mCluster[0].gamma3[0], 0);
             EXPECT_EQ(s.mCluster[0].gamma3[2], 1);
         }, ""},
        {"Gamma index 3 is ignored", kHeader + node(1, "<Kappa> 9\n" + kAxes + "<Gamma n=\"3\"> 7 7 7\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].gamma3[2], 1); },
         "src:8: <Gamma index 3 outside 0..2, line ignored"},
        {"Gamma index -1 is ignored", kHeader + node(1, "<Kappa> 9\n" + kAxes + "<Gamma n=\"-1\"> 7 7 7\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].gamma1[0], 1); },
         "<Gamma index -1 outside 0..2"},
        {"tag without its number", kHeader + node(1, "<Kappa> 9\n<Beta> 2\n") + node(2, "<Beta>\n"), 2,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[1].beta, 2); }, "src:8: <Beta> without a value"},
        {"Gamma short of values", kHeader + node(1, "<Kappa> 9\n" + kAxes + "<Gamma n=\"1\"> 5 5\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].gamma2[1], 1); }, "<Gamma without an index"},
        {"long lines are read whole", kHeader + "<!-- " + longLine + " -->\n" + node(1, "<Kappa> 9\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].kappa, 9); }, ""},
        {"text after the end tag is not read", kHeader + node(1, "<Kappa> 9\n") + "</FB5_Emission>\n" + node(2, ""),
         1, nullptr, ""},
        {"no nodes", kHeader + "</FB5_Emission>\n", 0, nullptr, "Read in 0 FB clusters"},
        {"header lines are skipped whatever they hold", "<H h=\"1\">\n</H>\n" + node(2, "<Kappa> 9\n"), 1,
         [](const FB5Cluster& s) { EXPECT_EQ(s.mCluster[0].index, 2); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every file ends with its end tag, but where the case places one.
        std::istringstream in(c.text.find(kEnd) == std::string::npos ? c.text + kEnd : c.text);
        testing::internal::CaptureStderr();
        FB5Cluster set(in, "src");
        // Fetched before the assertions, since a failing ASSERT leaves the test at once and the
        // capture would stay open.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(set.getNumClusters(), c.count);
        EXPECT_EQ(set.mDens.size(), static_cast<std::size_t>(c.count));
        // Calling an empty std::function throws, hence the test first.
        if (c.check) c.check(set);
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        // Searching for "" succeeds at position 0, so the line above proves nothing for cases
        // without a warning. Stderr cannot be required to be empty either, as the summary of
        // clusters read is printed there, so the wording of the warning is what must be absent.
        if (*c.err == '\0') {
            EXPECT_EQ(err.find("line ignored"), std::string::npos) << err;
        }
    }
}

// A file that is not a whole cluster file ends the run, as the missing one
// does: a file cut short would leave labels without their clusters. So does
// a parameter that is not a finite number, naming its line.
TEST(FB5Cluster, AFileThatIsNotWholeOrNotFiniteEndsTheRun) {
    const std::string two = kHeader + node(1, "<Kappa> 9\n") + node(2, "<Kappa> 5\n");
    auto secondNode = [](const char* body) { return kHeader + node(1, "<Kappa> 2\n") + node(2, body); };
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "src: the file ends without </FB5_Emission>, after 0 complete FB5 clusters"},
        {std::string("\x9c<H\x01\n\xff\x00\n<H h=1>\n", 16),
         "src: the file ends without </FB5_Emission>, after 0 complete FB5 clusters"},
        {two.substr(0, two.rfind("</H>")), "src: the file ends without </FB5_Emission>, after 1 complete FB5 clusters"},
        {kHeader + node(1, "<Kappa> 9\n") + "<H h=\"2\">\n<Kappa> 5\n" + kEnd,
         "src:6: the FB5 cluster begun here is not closed by </H>"},
        {"<?xml?>\n<FB5_Emission num_nodes=\"70\">\n" + node(1, "<Kappa> 9\n") + kEnd,
         "src: the file declares 70 FB5 clusters (num_nodes) but holds 1"},
        {kHeader + node(1, "<Kappa> 9\n<Beta> x@#\n") + kEnd, "src:5: <Beta> 'x@#' is not a number"},
        {kHeader + node(1, "<Kappa> 9\n<Gamma n=\"1\"> 0 abc 1\n") + kEnd, "src:5: <Gamma 'abc' is not a number"},
        {secondNode("<Kappa> nan\n"), "src:7: <Kappa> 'nan' is not a finite number"},
        {secondNode("<Kappa> 9\n<Beta> inf\n"), "src:8: <Beta> 'inf' is not a finite number"},
        {secondNode("<Kappa> 1e999\n"), "src:7: <Kappa> '1e999' is not a finite number"},
        {secondNode("<Kappa> 9\n<Gamma n=\"1\"> 0 -nan 1\n"), "src:8: <Gamma '-nan' is not a finite number"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        testing::internal::CaptureStderr();
        try {
            FB5Cluster set(in, "src");
            ADD_FAILURE() << "read: " << c.message;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
        // Nothing may be printed before the error, not even the summary. This also closes the
        // capture before the next case opens one, as Google Test allows only one at a time.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.message;
    }
}

// Writes six random clusters as text and expects every field back bit for bit. That works because
// 17 significant digits are enough to restore any double exactly.
TEST(FB5Cluster, WrittenClustersReadBackEqual) {
    srand48(17);
    std::vector<FB5ClusterNode> known(6);
    std::string text = kHeader;
    // Room for one node: 13 floating-point numbers of at most 24 characters come to 312, and the
    // tags and index add about 166.
    char buf[512];
    for (std::size_t k = 0; k < known.size(); ++k) {
        FB5ClusterNode& n = known[k];
        n.kappa = 5 + 100 * drand48();
        // Staying below 0.45 kappa keeps 2 * beta under kappa, the range in which an FB5 density
        // has a single peak.
        n.beta = drand48() * 0.45 * n.kappa;
        P3 e1 = unit({drand48() - 0.5, drand48() - 0.5, drand48() - 0.5});
        // The cross product makes e2 perpendicular to e1, and crossing those two gives e3, so the
        // three form a right-handed orthonormal frame.
        P3 e2 = unit(cross(e1, {drand48() - 0.5, drand48() - 0.5, drand48() - 0.5}));
        P3 e3 = cross(e1, e2);
        for (int i = 0; i < 3; ++i) {
            n.gamma1[i] = e1[i];
            n.gamma2[i] = e2[i];
            n.gamma3[i] = e3[i];
        }
        n.theta = M_PI * drand48();
        n.tau = 2 * M_PI * drand48() - M_PI;
        // Indices run down from 100 to 95, so they match neither the positions nor a sorted order.
        // A reader that sorted nodes or numbered them itself would fail.
        n.index = 100 - static_cast<int>(k);
        std::snprintf(buf, sizeof buf,
                      "<H h=\"%d\">\n<Beta> %.17g </Beta>\n<Kappa> %.17g </Kappa>\n"
                      "<Gamma n=\"0\"> %.17g %.17g %.17g </Gamma>\n"
                      "<Gamma n=\"1\"> %.17g %.17g %.17g </Gamma>\n"
                      "<Gamma n=\"2\"> %.17g %.17g %.17g </Gamma>\n"
                      "<Mean_Theta_Tau> %.17g %.17g </Mean_Theta_Tau>\n</H>\n",
                      n.index, n.beta, n.kappa, e1[0], e1[1], e1[2], e2[0], e2[1], e2[2], e3[0], e3[1],
                      e3[2], n.theta, n.tau);
        text += buf;
    }
    text += "</FB5_Emission>\n";
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    FB5Cluster set(in, "written");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(set.getNumClusters(), 6);
    for (std::size_t k = 0; k < known.size(); ++k) {
        const FB5ClusterNode& a = known[k];
        const FB5ClusterNode& b = set.mCluster[k];
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.beta, b.beta);
        EXPECT_EQ(a.kappa, b.kappa);
        EXPECT_EQ(a.theta, b.theta);
        EXPECT_EQ(a.tau, b.tau);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.gamma1[i], b.gamma1[i]);
            EXPECT_EQ(a.gamma2[i], b.gamma2[i]);
            EXPECT_EQ(a.gamma3[i], b.gamma3[i]);
        }
        // The density of the set is the cluster's own FB5 density.
        const KentDens d(a.kappa, a.beta, a.gamma1, a.gamma2, a.gamma3);
        double x[3];
        polar2xyz(a.theta, a.tau, x);
        // The last argument is the position in the file, 0 to 5, not the node's index of 100 to
        // 95. Exact equality requires getProb to do the same arithmetic as the density built here.
        EXPECT_EQ(set.getProb(a.theta, a.tau, static_cast<int>(k)), d.dens(x, true));
    }
}

// The two clusters point along +x and -z, so a draw shows which one it came from. With kappa 500
// and beta 0, the chance of a cosine below 0.9 to the main axis is about exp(-500 * 0.1), or
// e^-50, so the bounds do not depend on the seed.
TEST(FB5Cluster, SampleDrawsFromTheNamedClusterOnly) {
    std::istringstream in(kHeader + node(0, "<Kappa> 500\n<Beta> 0\n" + kAxes) +
                          node(1, "<Kappa> 500\n<Beta> 0\n<Gamma n=\"0\"> 0 0 -1\n") + kEnd);
    testing::internal::CaptureStderr();
    FB5Cluster set(in, "clusters.fb5");
    testing::internal::GetCapturedStderr();
    double x[3];
    srand48(1);
    set.sample(x, 1);
    EXPECT_LT(x[2], -0.9);
    set.sample(x, 0);
    EXPECT_GT(x[0], 0.9);
    // The nearest values on either side of the valid range 0 to 1.
    for (int bad : {-1, 2}) {
        try {
            set.sample(x, bad);
            FAIL() << bad;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "clusters.fb5: no FB5 cluster " + std::to_string(bad) + " (the file holds 2)");
        }
    }
}

// A node whose kappa line the reader does not take keeps kappa 0; with beta
// above 0 the rejection sampler accepts no attempt, and the draw used to
// spin forever (a fuzzed cluster file found it).
TEST(FB5Cluster, ParametersNoDrawAcceptsEndTheRunInsteadOfHanging) {
    std::istringstream in(kHeader + node(0, "<Beta> 93.45\nz <Kappa> 741.15\n" + kAxes) + kEnd);
    testing::internal::CaptureStderr();
    // Loading succeeds; the error is expected only once a draw is tried.
    FB5Cluster set(in, "clusters.fb5");
    testing::internal::GetCapturedStderr();
    double x[3];
    srand48(1);
    try {
        set.sample(x, 0);
        FAIL() << "a draw was accepted";
    } catch (const FatalError& e) {
        // rfind with position 0 can match only at the start, so this checks a prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(std::string(e.what()).rfind("clusters.fb5: FB5 cluster 0: no draw accepted in 1000000 attempts", 0),
                  0u)
            << e.what();
    }
}

// Drives the parser directly, without the cluster set around it. Beta comes before kappa in the
// dump.
TEST(FB5Cluster, NodeDumpAndEmissionTables) {
    std::istringstream in(kHeader + node(7, "<Beta> 0.5\n<Kappa> 12\n" + kAxes +
                                                "<Mean_Theta_Tau> 1.25 -0.5\n"));
    ParseFB5 parser(in, "src");
    ASSERT_TRUE(parser.parseNode(in));
    std::ostringstream out;
    parser.writeNode(out);
    EXPECT_EQ(out.str(), "7 0.5 12\n1 0 0\n0 1 0\n0 0 1\n1.25 -0.5\n");
    // This text has no end tag, yet running out of nodes here gives false and not a FatalError.
    EXPECT_FALSE(parser.parseNode(in));

    std::string sec = "head\nhead\n";
    for (int k = 0; k < 2; ++k) {
        sec += "<Node>\n";
        // Each value encodes its place, node plus state / 10, so [1][2] must be 1.2. A swap of
        // rows and columns would show.
        for (int s = 0; s < 3; ++s) sec += "<P s=\"" + std::to_string(s) + "\">" + std::to_string(k + s / 10.0) + " </P>\n";
        sec += "</Node>\n";
    }
    std::istringstream secIn(sec);
    std::vector<std::vector<double>> secProb;
    parser.parseSecProb(secIn, 2, secProb);
    ASSERT_EQ(secProb.size(), 2u);
    EXPECT_DOUBLE_EQ(secProb[1][2], 1.2);
    EXPECT_DOUBLE_EQ(secProb[0][1], 0.1);

    std::string seq = "head\nhead\n<Node>\n";
    // Each value equals its own position, so looking up 'K' through toInt must give 8, its place
    // in the alphabetical one-letter order.
    for (int a = 0; a < 20; ++a) seq += "<AA>" + std::to_string(a) + "\n";
    seq += "</Node>\ntail\n";
    std::istringstream seqIn(seq);
    std::vector<std::vector<double>> seqProb;
    parser.parseSeqProb(seqIn, 1, seqProb);
    ASSERT_EQ(seqProb.size(), 1u);
    EXPECT_EQ(seqProb[0][19], 19);
    EXPECT_EQ(seqProb[0][toInt('K')], 8);
}

// Codes follow the alphabetical order of the 20 one-letter symbols, from A = 0 to Y = 19. Lower
// case is rejected as well, and the status is -1 where the cluster reader uses 1.
TEST(FB5Cluster, AminoAcidCodes) {
    const std::string order = "ACDEFGHIKLMNPQRSTVWY";
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(toInt(order[i]), static_cast<int>(i));
    for (char bad : {'B', 'a', 'X', '\0'}) {
        try {
            toInt(bad);
            FAIL() << bad;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "WARNING: invalid amino acid letter!");
            EXPECT_EQ(e.status(), -1);
        }
    }
}
