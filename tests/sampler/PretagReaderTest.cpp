// The tagged pretag reader and the real-valued templates: column kinds and
// ranges, predicate values, sequences and interval chains of a pretag file,
// the recorded strings and the converters.
#include "SamplerTestUtil.h"

#include "sampler/RealValueTaggedData.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace samplertest;

namespace {

// Each test gets its own reader by value, so templates and column kinds set in one test cannot
// reach another.
RealValueTaggedData parse(const std::vector<std::string>& words) {
    RealValueTaggedData rv;
    rv.ParseFeatureTemplates(words);
    return rv;
}

// Status 0 is checked with EXPECT, so a failing read still hands its lines back to the caller. The
// defaults take every position of each sequence and leave labels off. rv is not const because
// reading also records the sequences and native labels that tests look at afterwards.
std::vector<std::string> read(RealValueTaggedData& rv, const std::string& text, int interval = 1, int start = 0,
                              int bAddLabel = 0) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    EXPECT_EQ(rv.GenTagged_rv(in, lines, bAddLabel, interval, start), 0);
    return lines;
}

// Rows: amino acid, secondary structure, one number, native label.
const char* const kTwoSequences =
    "M C 0.5 d0\n"
    "K E -1 f1\n"
    "V H 0 f2\n"
    "\n"
    "A H 2 f0\n"
    "L C 0.25 d0";

}  // namespace

TEST(PretagReader, ColumnDefinitionsSetKinds) {
    // Column 3 is first covered by the numeric range 2-4 and then named symbol, so the later
    // definition must win while 2 and 4 stay numeric.
    RealValueTaggedData rv = parse({"ColumnDef:(2-4,numeric):(3,symbol)", "ColumnDef:(150,numeric):(-2,numeric)"});
    EXPECT_TRUE(rv.m_featureTemplates.empty());
    // The highest column, 150, sizes the list to indices 0 to 150; the entry for column -2 adds
    // nothing and must not fail the parse.
    EXPECT_EQ(rv.m_defColumns.size(), 151u);
    EXPECT_EQ(rv.columnKind(2), 1);
    EXPECT_EQ(rv.columnKind(3), 0);
    EXPECT_EQ(rv.columnKind(4), 1);
    EXPECT_EQ(rv.columnKind(150), 1);
    EXPECT_EQ(rv.columnKind(151), 0);  // beyond the definitions: symbolic
    EXPECT_EQ(rv.columnKind(-2), 0);

    // A column far beyond any pretag row must not size the kind list.
    testing::internal::CaptureStderr();
    // The second argument is the name that opens the message. The refused definition must also
    // leave the 151 entries already set untouched.
    rv.ParseFeatureTemplates({"ColumnDef:(2000000000,numeric)"}, "t.txt");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("t.txt: column definition"), std::string::npos);
    EXPECT_EQ(rv.m_defColumns.size(), 151u);
}

TEST(PretagReader, RangesExpandFirstCellSlowest) {
    // U02 writes its column range backwards as 1-0, yet the expansion runs upwards, 0 before 1.
    // The last cell varies fastest, so two ranges of two give four combinations in the order
    // listed below.
    const RealValueTaggedData rv = parse({"U01:(0,3-4):(1,7)", "U02:(-1,1-0):(0,2-3)"});
    ASSERT_EQ(rv.m_featureTemplates.size(), 2u);
    const auto& a = rv.m_featureTemplates[0].coord_vector;
    EXPECT_EQ(a, (std::vector<COORDINATES>{{{0, 3}, {1, 7}}, {{0, 4}, {1, 7}}}));
    const auto& b = rv.m_featureTemplates[1].coord_vector;
    EXPECT_EQ(b, (std::vector<COORDINATES>{{{-1, 0}, {0, 2}}, {{-1, 0}, {0, 3}}, {{-1, 1}, {0, 2}}, {{-1, 1}, {0, 3}}}));

    // A range that would expand beyond reason is refused, not expanded.
    RealValueTaggedData big;
    testing::internal::CaptureStderr();
    // Two things are checked: the message names the template, and no partly expanded template is
    // left in the list.
    big.ParseFeatureTemplates({"U09:(0,0-2000000000)"}, "t.txt");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("t.txt: template U09"), std::string::npos);
    EXPECT_TRUE(big.m_featureTemplates.empty());
}

TEST(PretagReader, PredicateValues) {
    // ColumnDef words fill no slot in the template list, so index 0 below is U01, 1 is U10, 2 is
    // B03, 3 is U04 and 4 is C01.
    RealValueTaggedData rv = parse({"ColumnDef:(2-3,numeric)", "U01:(0,0)", "U10:(0,2)", "B03:(0,0):(0,2-3)",
                                    "U04:(-1,2):(0,2)", "C01:(0,1)"});
    // Column 2 holds 0.31, 0 and -0.2 so that one numeric column gives a positive, a zero and a
    // negative case. Columns 0 and 1 are symbolic and give the value +1.0 when used alone.
    const SequenceRows rows = {{"A", "H", "0.31", "0.5", "f0"}, {"K", "E", "0", "-1", "f1"}, {"L", "C", "-0.2", "0.1", "f2"}};
    const auto& t = rv.m_featureTemplates;
    // Numeric cells of one template are summed and printed with three decimals. For U04 at
    // position 1 the cells are row 0 and row 1 of column 2, so 0.31 + 0 prints as +0.310; at
    // position 2 they are 0 and -0.2, whose sum is negative, so the text is empty.
    struct Case {
        int templ, pos;
        const char* text;
    } cases[] = {
        {0, 0, "U01:c0:0:A:+1.0"},
        {1, 0, "U10:c2:0:+0.310"},
        {1, 1, ""},  // zero value: no predicate
        {1, 2, ""},  // negative value: no predicate
        {2, 0, "#B03:c0c2:0:0:A:+0.310 #B03:c0c3:0:0:A:+0.500"},
        {2, 1, ""},  // both combinations sum to 0 or less
        {3, 1, "U04:c2c2:-1:0:+0.310"},
        {3, 2, ""},  // 0 - 0.2
        {4, 2, "C01:c1:0:C:+1.0"},
    };
    // The streamed suffix names the template index and position, since a bare text mismatch would
    // not tell which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(rv.GenerateFeatureFromOneTemplate(t[c.templ], rows, c.pos), c.text) << c.templ << "@" << c.pos;
}

TEST(PretagReader, SequencesOfAFile) {
    RealValueTaggedData rv = parse({"U01:(0,0)"});
    // An empty string closes each sequence, the last one too, although the text ends without a
    // newline or an empty line. With labels off, each predicate line keeps its trailing space.
    EXPECT_EQ(read(rv, kTwoSequences), (std::vector<std::string>{"U01:c0:0:M:+1.0 ", "U01:c0:0:K:+1.0 ",
                                                                  "U01:c0:0:V:+1.0 ", "", "U01:c0:0:A:+1.0 ",
                                                                  "U01:c0:0:L:+1.0 ", ""}));
    // The first column supplies the amino acid string and the second the secondary structure
    // string, one pair per sequence.
    EXPECT_EQ(rv.m_AASSs, (std::vector<std::pair<std::string, std::string>>{{"MKV", "CEH"}, {"AL", "HC"}}));
    // Native labels run parallel to the output lines, with an empty entry wherever a sequence
    // ends, so one index serves both lists.
    EXPECT_EQ(rv.m_arrNativeLabels, (std::vector<std::string>{"d0", "f1", "f2", "", "f0", "d0", ""}));

    // Chain 1 of 2: position 1 of each sequence; windows still see all rows.
    RealValueTaggedData chain = parse({"U02:(-1,0)"});
    // Only K and L sit at position 1, so each sequence gives one line. Their offset -1 reads M and
    // A at position 0, rows that this chain does not output itself.
    EXPECT_EQ(read(chain, kTwoSequences, 2, 1), (std::vector<std::string>{"U02:c0:-1:M:+1.0 ", "", "U02:c0:-1:A:+1.0 ", ""}));

    // With labels, the last column ends each line.
    EXPECT_EQ(read(chain, "M C 1 d0\nK E 2 f1\n", 1, 0, 1), (std::vector<std::string>{"d0", "U02:c0:-1:M:+1.0 f1", ""}));
}

TEST(PretagReader, SeparatorsWithoutRowsMakeNoSequence) {
    RealValueTaggedData rv = parse({"U01:(0,0)"});
    // Empty lines, lines beginning with a blank or a tab, CRLF line ends.
    const std::string text = "\n\r\n  \nM C 1 d0\r\n\n\n\tignored row\nK E 1 f1\r\n\r\n";
    EXPECT_EQ(read(rv, text), (std::vector<std::string>{"U01:c0:0:M:+1.0 ", "", "U01:c0:0:K:+1.0 ", ""}));
    EXPECT_EQ(rv.m_AASSs.size(), 2u);
    EXPECT_EQ(rv.m_arrNativeLabels, (std::vector<std::string>{"d0", "", "f1", ""}));

    // A later file replaces what the earlier one recorded.
    read(rv, "");
    EXPECT_TRUE(rv.m_AASSs.empty());
    EXPECT_TRUE(rv.m_arrNativeLabels.empty());
}

TEST(PretagReader, MissingPretagFileEndsTheRun) {
    RealValueTaggedData rv;
    std::vector<std::string> lines;
    // fatalMessage expects status 1, while a pretag file that cannot be opened ends with -1, so
    // the error is caught by hand here.
    try {
        rv.GenTagged_rv("/nonexistent/p.pretag", lines, 0, 1, 0);
        FAIL() << "no FatalError";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "failed to open /nonexistent/p.pretag for read!");
        EXPECT_EQ(e.status(), -1);
    }
}

TEST(PretagReader, CompareWithTheRecordedStrings) {
    RealValueTaggedData rv;
    // compareAASS works on the sequences a read has recorded, so this read must come first; it
    // leaves exactly one, at index 0.
    read(rv, "M C 1 d0\nK E 1 f1\nV H 1 f2\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(rv.compareAASS("MKV", "CEH", 0), 0);
    // Both amino acid strings are echoed before both secondary structure strings, so a mismatch
    // can be read line under line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CompareAASS:\nMKV\nMKV\nCEH\nCEH\n");
    // HEH leaves CEH at the first letter and gives 1; MKA leaves MKV at the third and gives 3,
    // matching a position counted from one in either string. A length that differs in either
    // string gives -1, and an index outside the one recorded sequence, 1 or -1, gives -2.
    struct Case {
        const char *aa, *ss;
        int idx, result;
    } cases[] = {
        {"MKV", "HEH", 0, 1}, {"MKA", "CEH", 0, 3}, {"MKVL", "CEHC", 0, -1},
        {"MKV", "CE", 0, -1}, {"MKV", "CEH", 1, -2}, {"MKV", "CEH", -1, -2},
    };
    // The comparison writes to stderr, so the loop's output is captured and dropped to keep it out
    // of the test log.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) EXPECT_EQ(rv.compareAASS(c.aa, c.ss, c.idx), c.result) << c.aa << " " << c.ss;
    testing::internal::GetCapturedStderr();
}

TEST(PretagReader, StringsIntoLines) {
    RealValueTaggedData rv = parse({"U01:(0,0):(0,1)"});
    std::vector<std::string> lines;
    // K has no partner in "H", so its predicate shows C. The recorded pair checked below keeps the
    // short string as given; the filling affects only the rows.
    EXPECT_EQ(rv.GenTagged("MK", "H", lines), 0);  // short secondary structure: coil
    EXPECT_EQ(lines, (std::vector<std::string>{"U01:c0c1:0:0:M:H:+1.0 ", "U01:c0c1:0:0:K:C:+1.0 ", ""}));
    EXPECT_EQ(rv.m_AASSs, (std::vector<std::pair<std::string, std::string>>{{"MK", "H"}}));
}

TEST(PretagReader, Converters) {
    RealValueTaggedData rv = parse({"U01:(0,0)"});
    TempDir dir;
    // Rows built from two strings have the secondary structure as their last column, so with
    // labels on it is C and H that end the lines.
    EXPECT_EQ(rv.GenTagged("MK", "CH", dir.path("strings.txt"), 1), 0);
    EXPECT_EQ(readFile(dir.path("strings.txt")), "U01:c0:0:M:+1.0 C\nU01:c0:0:K:+1.0 H\n\n");

    const std::string pretag = dir.write("p.pretag", kTwoSequences);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rv.GenTagged(pretag, dir.path("lines.txt"), 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "//deal with the last protein sequence\n");
    EXPECT_EQ(readFile(dir.path("lines.txt")),
              "U01:c0:0:M:+1.0 d0\nU01:c0:0:K:+1.0 f1\nU01:c0:0:V:+1.0 f2\n\n"
              "U01:c0:0:A:+1.0 f0\nU01:c0:0:L:+1.0 d0\n\n");
    // The file run replaces the MK/CH pair recorded by the string run above, so the count is 2 and
    // not 3.
    EXPECT_EQ(rv.m_AASSs.size(), 2u);

    testing::internal::CaptureStderr();
    // An output that cannot be opened is a return value of -1 for the string converter, but a
    // FatalError for the file converter tested next.
    EXPECT_EQ(rv.GenTagged("MK", "CH", dir.path("no/such/dir.txt"), 0), -1);
    testing::internal::GetCapturedStderr();
    // The first pair fails on its input, the second has a readable input and fails on its output.
    // ADD_FAILURE, unlike FAIL, does not leave the test, so the second pair still runs if the
    // first does not throw.
    for (const auto& paths : {std::make_pair(dir.path("absent.pretag"), dir.path("x.txt")),
                              std::make_pair(pretag, dir.path("no/such/dir.txt"))}) {
        try {
            rv.GenTagged(paths.first, paths.second, 0);
            ADD_FAILURE() << "no FatalError";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.status(), -1);
            EXPECT_NE(std::string(e.what()).find("failed to open "), std::string::npos);
        }
    }
}
