// quennel's readers on small texts: torsion labels, the HMM's Neff column,
// the protein list, the eight-state file name, and the cluster matrix.
#include "ClusterList.h"
#include "Merge.h"
#include "MergeInputs.h"
#include "ProteinList.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A torsion label line: 13 fields, then the labels.
std::string torLine(int i, const std::string& labels) {
    return std::to_string(i) + " A C -60 -45 180 91 50 1 2 3 0.4 0.1 " + labels + "\n";
}

std::string withNul(std::string text, std::size_t at) {
    text[at] = '\0';
    return text;
}

}  // namespace

TEST(QuennelInputs, TorsionLabelRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"d0", "100"}, {"-1", "100"}, {"f12", "12"}, {"h3", "3"}, {"7", "7"}, {"12", "12"}, {"-5", "5"}};
    for (const auto& c : cases) EXPECT_EQ(torsionLabel(c.first), c.second) << c.first;
}

TEST(QuennelInputs, TorsionLabelFileTakesTheLabelColumnAndRefusesShortLines) {
    // Comments and empty lines are not counted; CRLF line ends read like LF.
    const std::string good = "# header\n" + torLine(1, "f1 d0") + "\n" + torLine(2, "-1 f12") + "# x\r\n" +
                             "3 A C -60 -45 180 91 50 1 2 3 0.4 0.1 7 h2\r\n";
    struct Case {
        const char* what;
        std::string text;
        int column;
        bool ok;
        std::vector<std::string> labels;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"column 0", good, 0, true, {"1", "100", "7"}, ""},
        {"column 1", good, 1, true, {"100", "12", "2"}, ""},
        {"no label column", good, 2, false, {}, "Bad TRN file: t.tor at line #1: no label in column 15\n"},
        {"three tokens", torLine(1, "f1") + "\n# c\n" + "1 A C\n", 0, false, {"1"}, "Bad TRN file: t.tor at line #2\n"},
        // The first line names a file that does not exist; the second the one read.
        {"one token", torLine(1, "f1") + "oops\n", 0, false, {"1"},
         "Bad TRN file: t.tor.trn\nt.tor:2: a torsion line of one field; it holds at least 5\n"},
        {"NUL byte", torLine(1, "f1") + withNul(torLine(2, "f2"), 9), 0, false, {"1"},
         "t.tor:2: a NUL byte, which no text file holds\n"},
        {"only comments", "# a\n\n# b\n", 0, false, {}, "Empty TRN file: t.tor\n"},
        // 13 + column past the int range: no line holds it, and it must not wrap.
        {"column near the int range", good, INT_MAX - 5, false, {},
         "Bad TRN file: t.tor at line #1: no label in column 2147483655\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream err;
        std::vector<std::string> labels;
        EXPECT_EQ(ReadTRNFile(in, "t.tor", labels, c.column, err), c.ok) << c.what;
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(err.str(), c.message) << c.what;
    }
    // Pretag mode reads nothing.
    std::istringstream in("oops\n");
    std::ostringstream err;
    std::vector<std::string> labels;
    EXPECT_TRUE(ReadTRNFile(in, "t.tor", labels, -1, err));
    EXPECT_TRUE(labels.empty());
}

// The largest label column the command line takes is one a line of the
// longest length can hold: its last token.
TEST(QuennelInputs, LargestLabelColumnIsTheLastTokenOfTheLongestLine) {
    std::string line(kLongestInputLine - 1, ' ');
    for (std::size_t k = 0; k < line.size(); k += 2) line[k] = '1';
    line.back() = '7';
    std::istringstream in(line + "\n");
    std::ostringstream err;
    std::vector<std::string> labels;
    EXPECT_TRUE(ReadTRNFile(in, "t.tor", labels, kLargestLabelColumn, err)) << err.str();
    EXPECT_EQ(labels, std::vector<std::string>{"7"});
}

TEST(QuennelInputs, NeffOfEveryMatchStateInSinglePrecision) {
    const std::string head =
        "HHsearch 1.5\nNAME  t\n#\nNULL   1\t2\t\nHMM    A\tC\t\n"
        "       M->M\tM->I\tM->D\tI->M\tI->I\tD->M\tD->D\tNeff\tNeff_I\tNeff_D\n"
        "       0\t*\t*\t0\t*\t0\t*\t*\t*\t*\t\n";
    auto state = [](const char* neff) {
        return std::string("M 1    0\t*\t1\n       0\t*\t*\t*\t*\t*\t*\t") + neff + "\t0\t0\t\n\n";
    };
    std::istringstream in(head + state("1000") + state("1215") + state("12345") + state("77") + "//\n");
    std::ostringstream err;
    std::vector<std::string> values;
    ASSERT_TRUE(readHHM_neff(in, "t.hhm", values, err));
    // 12.345 is not a float: its nearest float prints as 12.345000 all the same.
    EXPECT_EQ(values, (std::vector<std::string>{"1.000000", "1.215000", "12.345000", "0.077000"}));
    EXPECT_EQ(err.str(), "");

    std::istringstream bad(head + state("1000") + state("n/a") + "//\n");
    values.clear();
    EXPECT_FALSE(readHHM_neff(bad, "t.hhm", values, err));
    EXPECT_EQ(err.str(), "t.hhm:12: Neff field \"n/a\" is not a number\n");
}

TEST(QuennelInputs, ListEntriesFollowTheLines) {
    struct Case {
        std::string text;
        std::vector<std::string> list;
        std::string passedOver;  // the line naming a name passed over, or ""
    };
    const std::string kOutside = ": names hold no '/' and are not \".\" or \"..\"; passed over";
    const Case cases[] = {
        {"1abc\n2def\n", {"1abc", "2def", ""}, ""},  // the last line feed gives an empty entry
        {"1abc\n2def", {"1abc", "2def"}, ""},
        {"1abc\r\n\r\n2def\r\n", {"1abc", "", "2def", ""}, ""},
        {"", {}, ""},
        // Names that would reach outside the data folder's folders keep
        // their place in the list as empty entries.
        {"1abc\n../../victim\n2def", {"1abc", "", "2def"}, "l.txt:2: \"../../victim\" is not a protein name" + kOutside},
        {"a/b", {""}, "l.txt:1: \"a/b\" is not a protein name" + kOutside},
        {"..\r\n1abc", {"", "1abc"}, "l.txt:1: \"..\" is not a protein name" + kOutside},
        {"1abc\n.\n", {"1abc", "", ""}, "l.txt:2: \".\" is not a protein name" + kOutside},
        // A NUL byte is damage of the file, whatever else the name holds.
        {std::string("x\0/y", 4), {""},
         "l.txt:1: \"x\\x00/y\" is not a protein name: a NUL byte, which no text file holds; passed over"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream err;
        std::vector<std::string> list;
        get_files_from_list(in, "l.txt", list, err);
        EXPECT_EQ(list, c.list) << c.text;
        if (c.passedOver.empty())
            EXPECT_EQ(err.str().find("is not a protein name"), std::string::npos) << c.text;
        else
            EXPECT_NE(err.str().find(c.passedOver + "\n"), std::string::npos)
                << err.str();
    }
}

TEST(QuennelInputs, EightStateFileOfAFiveCharacterNameHasALowerCaseChain) {
    const std::pair<const char*, const char*> cases[] = {
        {"1tstA", "D/q8_output/1tsta"}, {"1tsta", "D/q8_output/1tsta"}, {"1tst", "D/q8_output/1tst"},
        {"1tstAB", "D/q8_output/1tstAB"}, {"12345", "D/q8_output/12345"}};
    for (const auto& c : cases) EXPECT_EQ(q8Path("D/", c.first), c.second);
}

TEST(QuennelInputs, ClusterMatrixStoresTheCellsItIsGiven) {
    std::istringstream in(
        "INFO  : header\n"
        "PDB  :       3  a.pdb\n"
        "PDB  :   12999  b.pdb\n"
        "MS :      3  12999 0.750\n"
        "MS :      0      3-0.250\n"
        "other line\n");
    ClusterMatrix m;
    m.read(in, "m.txt");
    ASSERT_EQ(m.decoys().size(), 2u);
    EXPECT_EQ(m.decoys()[1].name, "b.pdb");
    EXPECT_EQ(m.decoys()[1].id, 12999);
    EXPECT_EQ(m.at(3, 12999), 0.75);
    EXPECT_EQ(m.at(12999, 3), 0.0);  // the mirrored cell is another cell
    EXPECT_EQ(m.at(0, 3), -0.25);
}
