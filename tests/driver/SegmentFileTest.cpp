/*
 * Checks the reader of segment files and the step that turns gaps in the first record into
 * segments and cleared bond lengths. readText runs literal text through the stream form of
 * readSegmentFile and returns both joined records, with the echo when asked. The applySegments
 * cases start with 3.8 in every bond and expect -1 where a gap clears one.
 */
#include "driver/SegmentFile.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

SegmentAlignment readText(const std::string& text, std::string* echo = nullptr) {
    std::istringstream in(text);
    std::ostringstream out;
    SegmentAlignment a = readSegmentFile(in, out);
    if (echo) *echo = out.str();
    return a;
}

TEST(SegmentFile, PirRecords) {
    std::string echo;
    const SegmentAlignment a =
        readText(">P1;model\nstructure:model\n-AB--CDE*\n\n>P1;target\nsequence:target\nABCDEFGH*\n", &echo);
    EXPECT_EQ(a.first, "-AB--CDE*");
    EXPECT_EQ(a.second, "ABCDEFGH*");
    // The line after a later '>' is dropped without echo; every other line is echoed.
    EXPECT_EQ(echo, ">P1;model\nstructure:model\n-AB--CDE*\n\n>P1;target\nABCDEFGH*\nRefining: -AB--CDE*\n");
}

TEST(SegmentFile, ThirdRecordJoinsTheSecondAndTextBeforeTheFirstCounts) {
    // CD follows the first '>' and is kept, while the line after each later '>' is dropped,
    // whatever its case. EF and GH then join in the second record.
    const SegmentAlignment a = readText("AB\n>a\nCD\n>b\ndropped\nEF\n>c\nDROPPED\nGH\n");
    EXPECT_EQ(a.first, "ABCD");
    EXPECT_EQ(a.second, "EFGH");
}

TEST(SegmentFile, CrlfLinesDoNotShiftPositions) {
    const SegmentAlignment lf = readText(">a\nx\nAB-\nCD\n");
    // A carriage return kept in the text would take a position of its own: C would move from index
    // 3 to 4.
    const SegmentAlignment crlf = readText(">a\r\nx\r\nAB-\r\nCD\r\n");
    EXPECT_EQ(lf.first, "AB-CD");
    EXPECT_EQ(crlf.first, lf.first);
}

TEST(SegmentFile, MissingFileReadsEmpty) {
    std::ostringstream echo;
    const SegmentAlignment a = readSegmentFile(std::string("/nonexistent/seg.pir"), echo);
    EXPECT_TRUE(a.first.empty());
    EXPECT_EQ(echo.str(), "Refining: \n");
}

TEST(SegmentFile, ApplyingSegments) {
    struct Case {
        std::string first;
        int residues;
        std::vector<std::pair<int, int>> segments;
        std::string log;
        std::vector<int> cleared;
    };
    // Segments are inclusive, 0-based residue ranges. A run that reaches the final residue is
    // logged as "last segment", and trailing '*' characters lie beyond the 8 residues and change
    // nothing.
    const std::vector<Case> cases = {
        {"-AB--CDE", 8, {{0, 0}, {3, 4}}, "insert segment:0-0\ninsert segment:3-4\n", {0, 3, 4}},
        {"ABCDEF--", 8, {{6, 7}}, "last segment:6-7\n", {6}},  // bond 7 has no entry
        {"ABCDEFGH*", 8, {}, "", {}},
        {"ABC-EFGH**", 8, {{3, 3}}, "insert segment:3-3\n", {3}},
        {"--------", 8, {{0, 7}}, "last segment:0-7\n", {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<double> bonds(static_cast<size_t>(c.residues - 1), 3.8);
        std::vector<std::pair<int, int>> segments;
        std::ostringstream log;
        applySegments(c.first, c.residues, "seg.pir", bonds, segments, log);
        EXPECT_EQ(segments, c.segments) << c.first;
        EXPECT_EQ(log.str(), c.log) << c.first;
        ASSERT_EQ(bonds.size(), static_cast<size_t>(c.residues - 1));
        for (size_t i = 0; i < bonds.size(); ++i) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), int(i)) != c.cleared.end();
            EXPECT_EQ(bonds[i], cleared ? -1.0 : 3.8) << c.first << " bond " << i;
        }
    }
}

TEST(SegmentFile, TextShorterThanTheModelIsRefused) {
    std::vector<double> bonds(7, 3.8);
    std::vector<std::pair<int, int>> segments;
    std::ostringstream log;
    try {
        // Three characters cannot cover eight residues, so the call must throw, with the file name
        // leading the message.
        applySegments("AB-", 8, "seg.pir", bonds, segments, log);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("seg.pir: ", 0), 0u);
        EXPECT_NE(e.status(), 0);
    }
}

}  // namespace
