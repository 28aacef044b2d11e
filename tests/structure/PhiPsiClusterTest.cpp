// Angle cluster file reading: table layout, separators, ignored lines and the
// reports on ids that leave clusters without a line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/FatalError.h"
#include "structure/PhiPsiCluster.h"

namespace {

// The whole text is compared, so a second report or any added line also fails. The file name
// inside it must match the one readText passes to the constructor.
const std::string kInvalid =
    "ERROR: Invalid content in the PhiPsi cluster file clusters.txt\n"
    "\tPossible reason: cluster IDs are not starting from 0 and not consecutive!\n";

struct Read {
    PhiPsiCluster table;
    std::string messages;
};

// Parses the text from memory and hands the constructor its own log stream, so the reports can be
// compared as a string. The log is read only after the constructor has run.
Read readText(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream log;
    PhiPsiCluster table(in, "clusters.txt", log);
    return {table, log.str()};
}

}  // namespace

TEST(PhiPsiCluster, ConsecutiveIdsFillTheTableWithoutMessage) {
    const Read r = readText(
        "0 1 2 3 4 5\n1 1.5 2.5 3.5 4.5 5.5\n2 0 0 0 0 0\n3 -1 -2 -3 -4 -5\n4 9 8 7 6 5\n");
    EXPECT_EQ(r.table.getNumClusters(), 5);
    EXPECT_EQ(r.messages, "");
    // Five lines are counted, but the table has 300 places; the count follows the lines read and
    // not the table size.
    EXPECT_EQ(r.table.getClusters().size(), 300u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.table.getClusters(i).size(), 5u);
    EXPECT_EQ(r.table.getClusters(1), (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));
    EXPECT_TRUE(r.table.getClusters(5).empty());
}

TEST(PhiPsiCluster, SeparatorsAndLineEndsReadAlike) {
    // Each text carries the same two clusters. A run such as " , " must count as one separator,
    // and the "\r" before a line end must not become a third value.
    for (const std::string& text :
         {std::string("0 -1.5 2.25\n1 0.5 7\n"), std::string("0: -1.5, 2.25\n1,0.5:7\n"),
          std::string("0\t-1.5\t2.25\r\n1  0.5 , 7\r\n"), std::string("0 -1.5 2.25\n1 0.5 7")}) {
        const Read r = readText(text);
        EXPECT_EQ(r.table.getNumClusters(), 2) << text;
        EXPECT_EQ(r.messages, "") << text;
        EXPECT_EQ(r.table.getClusters(0), (std::vector<double>{-1.5, 2.25})) << text;
        EXPECT_EQ(r.table.getClusters(1), (std::vector<double>{0.5, 7.0})) << text;
    }
}

TEST(PhiPsiCluster, LinesOfOtherTokenCountsAreIgnored) {
    // Only the last line has three tokens; the others have none or four. The word "extra" matters:
    // a heading of three words would be taken as cluster 0 with zeros, since words read as zero.
    const Read r = readText("# von Mises clusters\n\nid mu kappa extra\n0 1 2 3\n0 1.0 4.0\n");
    EXPECT_EQ(r.table.getNumClusters(), 1);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.table.getClusters(0), (std::vector<double>{1.0, 4.0}));
}

TEST(PhiPsiCluster, IdsNotStartingAtZeroAreReported) {
    const Read r = readText("1 1 1 1 1 1\n2 2 2 2 2 2\n3 3 3 3 3 3\n4 4 4 4 4 4\n5 5 5 5 5 5\n");
    EXPECT_EQ(r.table.getNumClusters(), 5);
    EXPECT_EQ(r.messages, kInvalid);
    EXPECT_TRUE(r.table.getClusters(0).empty());
    EXPECT_EQ(r.table.getClusters(5), (std::vector<double>{5, 5, 5, 5, 5}));
}

TEST(PhiPsiCluster, RepeatedIdCountsAgainAndTheLastLineWins) {
    const Read r = readText("0 0 1\n1 1 1\n2 2 1\n3 3 1\n3 3.5 2\n");
    // The count is of lines, so the repeated id 3 makes it five although there are only four
    // different ids.
    EXPECT_EQ(r.table.getNumClusters(), 5);
    EXPECT_EQ(r.table.getClusters(3), (std::vector<double>{3.5, 2.0}));
    EXPECT_EQ(r.messages, kInvalid);
}

TEST(PhiPsiCluster, GapFilledByARepeatedIdIsReported) {
    // Largest id 2 and three lines: the counts agree, but cluster 1 has no line.
    const Read r = readText("0 0 1\n2 2 1\n2 2.5 1\n");
    EXPECT_EQ(r.table.getNumClusters(), 3);
    EXPECT_TRUE(r.table.getClusters(1).empty());
    EXPECT_EQ(r.messages, kInvalid);
}

TEST(PhiPsiCluster, LargeIdGrowsTheTable) {
    const Read r = readText("350 1 2\n");
    // Id 350 needs 351 places, so the table grows past 300. The ids below it have no line, which
    // brings the report.
    EXPECT_EQ(r.table.getClusters().size(), 351u);
    EXPECT_EQ(r.table.getClusters(350), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(r.messages, kInvalid);
}

TEST(PhiPsiCluster, IdsOutsideTheTableAreSkippedWithTheirLine) {
    const Read r = readText("0 1 2\n-3 1 2\n99999999999 1 2\n1 3 4\n");
    // The two skipped lines do not count, so ids 0 and 1 still pass as consecutive and the usual
    // report stays away.
    EXPECT_EQ(r.table.getNumClusters(), 2);
    EXPECT_EQ(r.table.getClusters().size(), 300u);
    EXPECT_EQ(r.messages,
              "clusters.txt:2: cluster id -3 outside 0..1000000, line skipped\n"
              "clusters.txt:3: cluster id 99999999999 outside 0..1000000, line skipped\n");
    EXPECT_TRUE(r.table.getClusters(-3).empty());
}

TEST(PhiPsiCluster, MalformedNumbersReadAsZero) {
    // "abc" reads as id 0, so the line fills cluster 0. "1.5x" keeps its leading number.
    const Read r = readText("abc 1.5x y\n");
    EXPECT_EQ(r.table.getNumClusters(), 1);
    EXPECT_EQ(r.table.getClusters(0), (std::vector<double>{1.5, 0.0}));
}

TEST(PhiPsiCluster, ReadsAFileByName) {
    const PhiPsiCluster table(TESSARIN_TEST_DATA "/structure/phipsi_clusters.txt");
    EXPECT_EQ(table.getNumClusters(), 3);
    EXPECT_EQ(table.getClusters(1), (std::vector<double>{8.0, 6.5, 2.0, -2.2, 2.4}));
    EXPECT_EQ(table.getClusters(2), (std::vector<double>{4.0, 3.0, 0.5, 1.0, 0.6}));
}

// A folder in place of the file is a file that is not there.
TEST(PhiPsiCluster, MissingFileOrAFolderEndsTheRun) {
    for (const std::string name : {TESSARIN_TEST_DATA "/structure/no_such_clusters.txt", TESSARIN_TEST_DATA "/structure"}) {
        try {
            PhiPsiCluster table(name.c_str());
            // ADD_FAILURE lets the loop go on, so the second name is still tried.
            ADD_FAILURE() << "expected a FatalError for " << name;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "ERROR: Can not find cluster file " + name);
            EXPECT_EQ(e.status(), 1);
            EXPECT_EQ(e.stream(), ErrorStream::Stderr);
        }
    }
}
