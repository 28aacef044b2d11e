// Binary feature templates: the template file's line rules, template words,
// predicate texts and the feature lines of a sequence.
#include "SamplerTestUtil.h"

#include "sampler/TaggedData.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace samplertest;

namespace {

// Hands the words straight to the template parser, bypassing the line filter that gen_template
// applies to a file.
TaggedData parse(const std::vector<std::string>& words) {
    TaggedData td;
    td.ParseFeatureTemplates(words);
    return td;
}

// Writing the cells as one string lets a single comparison check their number, order and signs.
std::string cells(const FEATURE& f) {
    std::ostringstream out;
    for (const auto& c : f.coordinates) out << "(" << c.first << "," << c.second << ")";
    return out.str();
}

}  // namespace

TEST(FeatureTemplates, FileKeepsTemplateLinesOnlyAndReportsTheWordCount) {
    // The same file with LF and with CRLF line ends.
    for (const std::string eol : {"\n", "\r\n"}) {
        // The comment, the blank line, the indented U09 and the C01 line are dropped. The first
        // words of the U01, B01 and U05 lines remain, which makes the reported count 3.
        const std::string text = "# a comment" + eol + eol + "  U09:(0,0)" + eol + "C01:(0,0)" + eol +
                                 "U01:(0,0) trailing words" + eol + "B01:(-1,0):(0,0)" + eol + "U05" + eol;
        std::istringstream in(text);
        TaggedData td;
        testing::internal::CaptureStderr();
        td.gen_template(in);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "3 feature templates received!\n");
        // One fewer than the count in the message, because U05 has no part after its id and yields
        // no template.
        ASSERT_EQ(td.m_featureTemplates.size(), 2u);
        EXPECT_EQ(td.m_featureTemplates[0].id, "U01");
        EXPECT_EQ(cells(td.m_featureTemplates[0]), "(0,0)");
        EXPECT_EQ(td.m_featureTemplates[1].id, "B01");
        EXPECT_EQ(cells(td.m_featureTemplates[1]), "(-1,0)(0,0)");
    }
}

TEST(FeatureTemplates, MissingFileAddsNothingAndTheRunGoesOn) {
    TaggedData td;
    testing::internal::CaptureStderr();
    td.gen_template("/nonexistent/templates.txt");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to open /nonexistent/templates.txt for read!\n");
    EXPECT_TRUE(td.m_featureTemplates.empty());
}

TEST(FeatureTemplates, OnlyPartsOfExactlyTwoNumbersBecomeCells) {
    // Parts are separated by colons. In U03 the parts with one and three numbers are skipped while
    // their neighbours stay, and the plus sign of +2 is read as part of the number.
    const TaggedData td = parse({"U03:(0,0):(1):(0,1,2):(0,1)", "U04:(x):(+2,-3)", "U06:", "U07:(y)"});
    ASSERT_EQ(td.m_featureTemplates.size(), 3u);  // "U06:" has one part only
    EXPECT_EQ(cells(td.m_featureTemplates[0]), "(0,0)(0,1)");
    EXPECT_EQ(cells(td.m_featureTemplates[1]), "(2,-3)");
    EXPECT_EQ(td.m_featureTemplates[2].id, "U07");  // kept without cells
    EXPECT_TRUE(td.m_featureTemplates[2].coordinates.empty());
}

// A cell is (row offset, column). U02 at position 2 reads row 1, column 0 (K) and row 2, column 1
// (H), and the text lists id, columns, offsets, then values. Ids starting with B get a leading #.
// A row outside the sequence empties the whole text, whereas a missing column merely drops its
// value.
TEST(FeatureTemplates, PredicateTextsFollowTheTemplate) {
    const TaggedData td = parse({"U02:(-1,0):(0,1)", "B01:(0,0)", "U03:(1,0)", "U04:(0,5)", "U05:(x)"});
    const SequenceRows rows = sequenceRows("MKVLA", "CCHHH");
    const auto& t = td.m_featureTemplates;
    struct Case {
        int templ, pos;
        const char* text;
    } cases[] = {
        {0, 2, "U02:c0c1:-1:0:K:H"},
        {1, 0, "#B01:c0:0:M"},
        {0, 0, ""},         // looks before the first residue
        {2, 4, ""},         // looks past the last one
        {2, 3, "U03:c0:1:A"},
        {3, 1, "U04:c5:0"},  // a column the row lacks gives no value
        {4, 1, ""},          // no cells
    };
    for (const Case& c : cases)
        EXPECT_EQ(td.GenerateFeatureFromOneTemplate(t[c.templ], rows, c.pos), c.text) << c.templ << "@" << c.pos;
}

TEST(FeatureTemplates, LinesOfASequence) {
    const TaggedData td = parse({"U01:(0,0)", "U02:(-1,0)"});
    std::vector<std::string> lines;
    EXPECT_EQ(td.GenTagged("A", "C", lines), 0);
    // Each feature is followed by a space, and an empty line closes the sequence. U02 looks before
    // the single residue, so it adds nothing, not even a space.
    EXPECT_EQ(lines, (std::vector<std::string>{"U01:c0:0:A ", ""}));

    lines.clear();
    td.GenTagged("", "", lines);
    // An empty sequence gives no lines at all, without the closing empty one.
    EXPECT_TRUE(lines.empty());

    lines.clear();
    td.GenerateFeatures(td.m_featureTemplates, {{"M", "C", "f3"}, {"K", "H", "f1"}}, lines, 1);
    // Here the last column of each row ends its line as the label, and no empty line follows.
    EXPECT_EQ(lines, (std::vector<std::string>{"U01:c0:0:M f3", "U01:c0:0:K U02:c0:-1:M f1"}));

    const TaggedData none;
    lines.clear();
    none.GenTagged("MK", "CC", lines);
    // Without templates each of the two residues still gets its line, plus the closing one.
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", ""}));
}

TEST(FeatureTemplates, ShortSecondaryStructureIsPaddedWithCoil) {
    // Column 1 holds the secondary structure, so the filled-in letters show up in the feature
    // texts.
    const TaggedData td = parse({"U01:(0,1)"});
    std::vector<std::string> lines;
    td.GenTagged("MKV", "H", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"U01:c1:0:H ", "U01:c1:0:C ", "U01:c1:0:C ", ""}));
}

TEST(FeatureTemplates, UntaggedFileHoldsTheSameLines) {
    const TaggedData td = parse({"U01:(0,0)", "B02:(-1,1):(0,1)"});
    TempDir dir;
    EXPECT_EQ(td.GenUntagged("MK", "CH", dir.path("out.txt")), 0);
    // B02 needs the row before, so it first appears at the second residue, with C from row 0 and H
    // from row 1. The final line end is the closing empty line.
    EXPECT_EQ(readFile(dir.path("out.txt")), "U01:c0:0:M \nU01:c0:0:K #B02:c1c1:-1:0:C:H \n\n");

    testing::internal::CaptureStderr();
    // The parent directory does not exist and is not created, so the open fails and the call
    // returns -1 with a message.
    EXPECT_EQ(td.GenUntagged("MK", "CH", dir.path("missing/out.txt")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to open " + dir.path("missing/out.txt") + " for write!\n");
}
