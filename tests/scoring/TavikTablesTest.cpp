/*
 * Round-trip and lookup tests for the Tavik contact, bin and profile tables. Helpers fill a table
 * with position-coded numbers, a writer turns it into text, and a reader must give back the same
 * cells from that text or from edited copies of it. Damaged text must yield one exact fault
 * string, built from a line number and a reason. The later tests go through ScoringByTavikShort:
 * what it prints and returns for files it cannot use, which bin a distance falls in, and which
 * table the secondary structure selects. Faults and expected energies are compared literally, so a
 * change to a message, a layout or a bin edge shows up here.
 */
#include "TavikTestUtil.h"

#include "scoring/ScoringByTavikShort.h"
#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTableWriters.h"
#include "scoring/TavikTables.h"
#include "common/strtokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

namespace {

using taviktest::ScratchDir;

// Distinct values everywhere, so a cell read into the wrong place shows.
TavikContactTable numberedContacts() {
    TavikContactTable t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < 3; ++k) {
                // Steps of 0.25 here and 0.0625 below are exact in binary, so the text round trip
                // can be compared with == as long as the writer prints those digits. The parts do
                // not overlap: b stays under 100 and k * 0.25 under 1, so e[3][7][2] is -307.5 and
                // no other cell has it.
                t.e[a][b][k] = -(a * 100 + b + k * 0.25);
                t.R0[a][b][k] = 100 * k + 4 + 2 * a + b * 0.0625;
            }
    return t;
}

// The offset shifts the whole table. With 1.0 even cell (0, 0) bin 0 is nonzero, so a zero found
// later cannot have come from the file. Bin steps of 0.125 stay below the 10 between neighbouring
// b: for 24 bins the largest is 23 * 0.125 = 2.875.
template <class Table>
Table numberedBins(double offset = 0.0) {
    Table t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < Table::Bins; ++k) t.v[a][b][k] = offset + a * 1000 + b * 10 + k * 0.125;
    return t;
}

// The type adds at most 19 * 0.0625 = 1.1875, well below the 100 between neighbouring np, so each
// of the 9 * 9 * 9 * 20 = 14580 cells has its own number.
TavikProfileTable numberedProfile() {
    TavikProfileTable t;
    for (int na = 0; na < 9; ++na)
        for (int nm = 0; nm < 9; ++nm)
            for (int np = 0; np < 9; ++np)
                for (int ty = 0; ty < 20; ++ty) t.V[na][nm][np][ty] = na * 10000 + nm * 1000 + np * 100 + ty * 0.0625;
    return t;
}

bool sameContacts(const TavikContactTable& x, const TavikContactTable& y) {
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < 3; ++k)
                if (x.e[a][b][k] != y.e[a][b][k] || x.R0[a][b][k] != y.R0[a][b][k]) return false;
    return true;
}

// Counts the cells that differ instead of stopping at the first, so a failure shows whether one
// cell or a whole shifted table is wrong. Each comparison adds 0 or 1.
template <class Table>
int differingBins(const Table& x, const Table& y) {
    int differ = 0;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < Table::Bins; ++k) differ += x.v[a][b][k] != y.v[a][b][k];
    return differ;
}

// getline drops the '\n' and yields no empty entry after a final one, so join(lines(text))
// rebuilds text that ends in a newline. The tests rely on this when they edit one line and join
// the rest unchanged.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The end is added after the last line too; a test that needs an unterminated last line has to cut
// it off itself.
std::string join(const std::vector<std::string>& ls, const char* end = "\n") {
    std::string s;
    for (const std::string& l : ls) s += l + end;
    return s;
}

std::string contactText(const TavikContactTable& t) {
    std::ostringstream out;
    writeTavikContactTable(out, t, "header");
    return out.str();
}

// "<line>: <what>" of a reader's fault, "" for none.
std::string faultText(const TavikTableFault& f) { return f ? std::to_string(f.line) + ": " + f.what : ""; }

// A caller that passes no fault pointer expects a clean read, so a fault then fails the test here.
// With a pointer the fault is handed back and nothing is judged. The table is returned in both
// cases.
TavikContactTable readContacts(const std::string& text, std::string* fault = nullptr) {
    TavikContactTable t;
    std::istringstream in(text);
    const std::string f = faultText(readTavikContactTable(in, t));
    if (fault) *fault = f;
    else EXPECT_EQ(f, "");
    return t;
}

TEST(TavikTables, ContactFileVariantsReadLikeThePlainFile) {
    const TavikContactTable truth = numberedContacts();
    const std::string plain = contactText(truth);
    // Fatal, because the edited copies below say nothing if the unedited text does not read back.
    ASSERT_TRUE(sameContacts(readContacts(plain), truth));

    std::vector<std::string> commented, longRows, titled;
    for (const std::string& l : lines(plain)) {
        // A data row is a residue letter and 20 values, 21 tokens. The header, title and column
        // lines must stay below that count to be left alone, and so must the inserted comment,
        // which has 8.
        const bool row = strtokenizer(l, " ").count_tokens() >= 21;
        commented.push_back(l);
        if (row) commented.push_back("# a comment line of a few tokens");
        longRows.push_back(row ? l + " 9 9 9 9" : l);
    }
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"comment lines between rows", join(commented)},
        {"rows of 25 tokens", join(longRows)},
        {"CRLF line ends", join(lines(plain), "\r\n")},
        {"no line end after the last row", plain.substr(0, plain.size() - 1)},
    };
    for (const auto& c : cases) EXPECT_TRUE(sameContacts(readContacts(c.text), truth)) << c.what;
}

// The first place a file falls short of its layout, with its line: a value
// that is not wholly a finite number included.
TEST(TavikTables, ContactFileFaults) {
    const TavikContactTable truth = numberedContacts();
    const std::vector<std::string> ls = lines(contactText(truth));
    // Line 1 the header, 2 a title, 3 the column letters, then row G of block 0.
    const auto rowG = [&](const std::string& values) {
        std::vector<std::string> edited = ls;
        // Replaces the first four values of row G. The kept tail starts after the letter and four
        // columns of 10 characters, at offset 41, and holds the other 16 values, so a row given
        // four tokens still has 20.
        edited[3] = "G " + values + ls[3].substr(1 + 4 * 10);
        return join(edited);
    };
    const struct {
        const char* what;
        std::string text;
        std::string fault;
    } cases[] = {
        {"empty", "", "0: holds 0 of the 2400 values the table needs"},
        {"five rows", join({ls.begin(), ls.begin() + 3 + 5}), "0: holds 100 of the 2400 values the table needs"},
        {"last row missing", join({ls.begin(), ls.end() - 1}), "0: holds 2380 of the 2400 values the table needs"},
        {"a word", rowG("1 word 3 4"), "4: \"word\" is not a number"},
        {"a lone sign", rowG("1 2 - 4"), "4: \"-\" is not a number"},
        {"a control byte, long",
         rowG("1 \x1b" + std::string(70, 'x') + " 3 4"),
         "4: \"\\x1b" + std::string(59, 'x') + "...\" is not a number"},
        {"not a finite number", rowG("1 nan 3 4"), "4: \"nan\" is not a finite number"},
        {"an infinity", rowG("1 2 -inf 4"), "4: \"-inf\" is not a finite number"},
        {"a number and text", rowG("1 2 3 1.5abc"), "4: \"1.5abc\" is not a number"},
        {"a decimal comma", rowG("1,5 2 3 4"), "4: \"1,5\" is not a number"},
        {"a NUL byte inside a value", rowG(std::string("1 5.3\0" "91 3 4", 12)), "4: \"5.3\\x0091\" is not a number"},
        {"all numbers", rowG("-1 2e0 3.5 4"), ""},
    };
    for (const auto& c : cases) {
        std::string fault;
        const TavikContactTable t = readContacts(c.text, &fault);
        EXPECT_EQ(fault, c.fault) << c.what;
        // The fifth value comes from the kept tail, so it shows that the replaced tokens did not
        // shift the rest of the row.
        if (c.fault.empty()) {
            EXPECT_EQ(t.e[0][0][0], -1.0);
            EXPECT_EQ(t.e[0][1][0], 2.0);
            EXPECT_EQ(t.e[0][2][0], 3.5);
            EXPECT_EQ(t.e[0][3][0], 4.0);
            EXPECT_EQ(t.e[0][4][0], truth.e[0][4][0]);
        }
    }
}

TEST(TavikTables, BinLayoutsRoundTripAndFaults) {
    // Takes the table type from its argument, so the same checks run for each layout, with line
    // counts and messages worked out from the type's Bins and ValuesPerLine.
    const auto check = [](auto truth, const char* what) {
        typedef decltype(truth) Table;
        std::ostringstream out;
        writeTavikBinTable(out, truth, " note");
        const std::vector<std::string> ls = lines(out.str());
        // One label line, then the data lines. The 16 bins of CA15 at 8 to a line make 1 + 2 = 3
        // lines a pair, 1200 in all.
        const int perPair = 1 + Table::Bins / Table::ValuesPerLine;
        const int perLine = Table::ValuesPerLine;
        const int needed = 400 * Table::Bins;
        // A fatal failure returns from this lambda only, so the other layouts are still checked.
        // The line indexes below depend on this count.
        ASSERT_EQ(static_cast<int>(ls.size()), 400 * perPair) << what;

        const auto read = [](const std::string& text, std::string& fault) {
            // A new table for each call, so cells left by an earlier read cannot pass for values
            // of this one.
            Table t;
            std::istringstream in(text);
            fault = faultText(readTavikBinTable(in, t));
            return t;
        };
        std::string fault;
        EXPECT_EQ(differingBins(read(out.str(), fault), truth), 0) << what;
        EXPECT_EQ(fault, "") << what;
        EXPECT_EQ(differingBins(read(join(ls, "\r\n"), fault), truth), 0) << what << ", CRLF";
        EXPECT_EQ(fault, "") << what << ", CRLF";

        // Tokens past a line's values are not spilled into the next bins.
        std::vector<std::string> longer = ls;
        longer[1] += " 99 99 99";
        EXPECT_EQ(differingBins(read(join(longer), fault), truth), 0) << what;
        EXPECT_EQ(fault, "") << what << ", extra tokens";

        // Pair (0, 1), line perPair + 2: its first data line.
        std::vector<std::string> shortLine = ls, word = ls;
        shortLine[perPair + 1] = "1";
        word[perPair + 1] = "1 x";
        const std::string at = std::to_string(perPair + 2) + ": ";
        // The number of tokens is checked before their content. "1 x" on an 8-value line is
        // therefore reported as 2 values found, while on a 2-value line the count is right and the
        // x itself is named. A label with no data after it adds nothing to the values held.
        const struct {
            std::string text, fault;
        } faults[] = {
            {"", "0: holds 0 of the " + std::to_string(needed) + " values the table needs"},
            {join({ls.begin(), ls.begin() + 10 * perPair}),
             "0: holds " + std::to_string(10 * Table::Bins) + " of the " + std::to_string(needed) +
                 " values the table needs"},
            {join({ls.begin(), ls.begin() + 10 * perPair + 1}),  // and the next label
             "0: holds " + std::to_string(10 * Table::Bins) + " of the " + std::to_string(needed) +
                 " values the table needs"},
            {join(shortLine), at + "expected " + std::to_string(perLine) + " values, found 1"},
            {join(word), perLine > 2 ? at + "expected " + std::to_string(perLine) + " values, found 2"
                                     : at + "\"x\" is not a number"},
        };
        for (const auto& f : faults) {
            // The table is dropped; only the fault that read leaves behind matters here.
            read(f.text, fault);
            EXPECT_EQ(fault, f.fault) << what;
        }
    };
    check(numberedBins<TavikE13Table>(), "CA13");
    check(numberedBins<TavikE14Table>(), "CA14");
    check(numberedBins<TavikE15Table>(), "CA15");
}

TEST(TavikTables, ProfileRoundTripAndFaults) {
    const TavikProfileTable truth = numberedProfile();
    std::ostringstream out;
    writeTavikProfileTable(out, truth, " note");
    std::vector<std::string> ls = lines(out.str());
    ASSERT_EQ(ls.size(), 1840u);

    std::string fault;
    // Each call overwrites the shared fault, so it has to be checked before the next read.
    const auto read = [&fault](const std::string& text) {
        auto t = std::make_unique<TavikProfileTable>();
        std::istringstream in(text);
        fault = faultText(readTavikProfileTable(in, *t));
        return t;
    };
    // memcmp compares the bytes of all 14580 values at once. The temporary table lives until the
    // end of the full expression, long enough for the comparison.
    EXPECT_EQ(std::memcmp(read(out.str())->V, truth.V, sizeof truth.V), 0);
    EXPECT_EQ(fault, "");

    // Type G, Na 0: the line of Nm 2 (line 4) carries two tokens more than it needs.
    std::vector<std::string> longer = ls;
    longer[3] += " 5 5";
    EXPECT_EQ(std::memcmp(read(join(longer))->V, truth.V, sizeof truth.V), 0);
    EXPECT_EQ(fault, "");

    std::vector<std::string> eight = ls;
    eight[2] = "1 2 3 4 5 6 7 8";
    read(join(eight));
    EXPECT_EQ(fault, "3: expected 9 values, found 8");
    // The 1840 lines are 92 for each of the 20 types, so the first 92 hold one type's 9 * 9 * 9 =
    // 729 values.
    read(join({ls.begin(), ls.begin() + 92}));  // type G whole
    EXPECT_EQ(fault, "0: holds 729 of the 14580 values the table needs");
}

TEST(TavikTables, MissingFilesLeaveZeroTablesAndWarnOnce) {
    ScratchDir dir;
    const std::string missing = dir.path + "/absent.comm";
    ScoringByTavikShort term;
    testing::internal::CaptureStderr();
    // The readers return true even though the file cannot be opened: a missing table is reported
    // on stderr and leaves zero energies, not a failed read.
    EXPECT_TRUE(term.ReadContact3_mm(missing));
    EXPECT_TRUE(term.ReadE15Comm(missing));
    EXPECT_TRUE(term.ReadE13Comm(missing));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Reading contact3.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA15.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA13.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find(missing + ": warning: cannot open"), std::string::npos) << err;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            EXPECT_EQ(term.contacts().R0[a][b][0], 0.0);
            EXPECT_EQ(term.E15(a, b, 6.0), 0.0);
            EXPECT_EQ(term.E13(a, b, 6.0), 0.0);
        }
}

// A damaged file gives the missing file's zero table, with a warning in the
// missing file's words naming what it lacked; terms sharing it warn once.
TEST(TavikTables, DamagedFilesReadAsMissingAndWarnOnce) {
    ScratchDir dir;
    std::ostringstream ca15, contact;
    writeTavikBinTable(ca15, numberedBins<TavikE15Table>(1.0), "");
    writeTavikContactTable(contact, numberedContacts(), "header");
    // Cut inside the second data line of pair 200: 200 pairs and 8 bins whole.
    const std::vector<std::string> ca15Lines = lines(ca15.str());
    const std::string cut = dir.write("cut.comm", join({ca15Lines.begin(), ca15Lines.begin() + 602}) +
                                                      ca15Lines[602].substr(0, 25));
    std::vector<std::string> ls = lines(contact.str());
    ls[5] = "S x@#" + ls[5].substr(1 + 10);
    const std::string word = dir.write("word.comm", join(ls));

    testing::internal::CaptureStderr();
    ScoringByTavikShort first, second;
    for (ScoringByTavikShort* term : {&first, &second}) {
        term->ReadE15Comm(cut);
        term->ReadE15hComm(cut);
        term->ReadContact3_mm(word);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Compared whole, so order and repeats count. Each read prints its "Reading" line, but the
    // warning for a path comes only with its first read: neither ReadE15hComm on the same term nor
    // the second term repeats it.
    EXPECT_EQ(err, "Reading CA15.comm file " + cut + "\n" + cut +
                       ": warning: holds 3208 of the 6400 values the table needs; its energies stay 0\n"
                       "Reading CA15.comm file " + cut + "\n"
                       "Reading contact3.comm file " + word + "\n" + word +
                       ":6: warning: \"x@#\" is not a number; its energies stay 0\n"
                       "Reading CA15.comm file " + cut + "\n"
                       "Reading CA15.comm file " + cut + "\n"
                       "Reading contact3.comm file " + word + "\n");
    for (const ScoringByTavikShort* term : {&first, &second})
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b) {
                EXPECT_EQ(term->contacts().R0[a][b][0], 0.0);
                EXPECT_EQ(term->contacts().e[a][b][0], 0.0);
                EXPECT_EQ(term->E15(a, b, 6.0), 0.0);
                EXPECT_EQ(term->E15h(a, b, 6.0), 0.0);
            }
}

// The shipped tables hold every value their layouts need.
TEST(TavikTables, ExampleTablesAreWhole) {
    const std::string config = std::string(TESSARIN_TEST_DATA) + "/../../examples/config/";
    // The stream is checked apart from the fault, so a file that does not open can be told from
    // one that opens but falls short. The bin readers are passed with their table type spelled out
    // because read is deduced from the argument.
    const auto fault = [&](const char* name, auto read, auto& table) {
        std::ifstream in(config + name);
        EXPECT_TRUE(in) << name;
        return faultText(read(in, table));
    };
    auto contact = std::make_unique<TavikContactTable>();
    EXPECT_EQ(fault("contact3.comm", readTavikContactTable, *contact), "");
    auto profile = std::make_unique<TavikProfileTable>();
    EXPECT_EQ(fault("contact_profile.comm", readTavikProfileTable, *profile), "");
    auto e13 = std::make_unique<TavikE13Table>();
    EXPECT_EQ(fault("CA13.comm", readTavikBinTable<TavikE13Table>, *e13), "");
    for (const char* name : {"CA14.comm", "CA14h.comm", "CA14s.comm"}) {
        auto e14 = std::make_unique<TavikE14Table>();
        EXPECT_EQ(fault(name, readTavikBinTable<TavikE14Table>, *e14), "") << name;
    }
    for (const char* name : {"CA15.comm", "CA15h.comm", "CA15s.comm"}) {
        auto e15 = std::make_unique<TavikE15Table>();
        EXPECT_EQ(fault(name, readTavikBinTable<TavikE15Table>, *e15), "") << name;
    }
}

TEST(TavikTables, ResidueTypesFollowTheTavikOrder) {
    // The letters with a type cover 0 to 19 once each, and these numbers are the table indexes, so
    // changing one would move energies to another residue. Lower case, digits and other characters
    // give -1.
    const struct {
        char letter;
        int type;
    } typed[] = {{'A', 1}, {'B', -1}, {'C', 3}, {'D', 9},  {'E', 13}, {'F', 17}, {'G', 0},  {'H', 16}, {'I', 6},
                 {'J', -1}, {'K', 12}, {'L', 11}, {'M', 8}, {'N', 10}, {'O', -1}, {'P', 7},  {'Q', 14}, {'R', 15},
                 {'S', 2},  {'T', 5},  {'U', -1}, {'V', 4}, {'W', 19}, {'X', -1}, {'Y', 18}, {'Z', -1}, {'a', -1},
                 {'1', -1}, {'*', -1}, {'\0', -1}};
    // The count constructor makes a one-character sequence even for '\0', which a C string would
    // turn into an empty one.
    for (const auto& t : typed) EXPECT_EQ(tavikTypeAt(std::string(1, t.letter), 0), t.type) << t.letter;
    EXPECT_EQ(tavikTypeAt("GA", 1), 1);
    // Past the end of a sequence there is no type, -1, whereas past the end of a secondary
    // structure string the answer is coil, 'C'.
    EXPECT_EQ(tavikTypeAt("GA", 2), -1);
    EXPECT_EQ(ssAt("HE", 1), 'E');
    EXPECT_EQ(ssAt("HE", 2), 'C');
}

TEST(TavikTables, BinEdgesOfTheDistanceLookups) {
    taviktest::NumberedShortTerm f;
    const ScoringByTavikShort& t = f.term;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // std::function gives these lambdas, each of its own type, one common type, so the cases can
    // sit in a single array.
    const std::function<double(double)> e13 = [&](double d) { return t.E13(3, 4, d); };
    const std::function<double(double)> e14 = [&](double s) { return t.E14(0, 19, s); };
    const std::function<double(double)> e14h = [&](double s) { return t.E14h(5, 5, s); };
    const std::function<double(double)> e14s = [&](double s) { return t.E14s(5, 5, s); };
    const std::function<double(double)> e15 = [&](double d) { return t.E15(1, 2, d); };
    const std::function<double(double)> e15h = [&](double d) { return t.E15h(1, 2, d); };
    const std::function<double(double)> e15s = [&](double d) { return t.E15s(1, 2, d); };
    // An expected value is the table's hundred plus the bin, so 414 is bin 14 of E14s. E13 splits
    // at 6.03, which belongs to the upper bin. The E14 rows fit floor(s + 11.5) held to 0..23: 3.2
    // gives 14.7, bin 14. The E15 rows fit floor(d - 0.5) held to 0..15: 15.49 gives 14.99, bin
    // 14, and 0.3 is raised to bin 0. Finite distances beyond the ends take the end bin, but NaN
    // and infinities give 0, as they have no valid conversion to an index.
    const struct {
        const char* table;
        std::function<double(double)> lookup;
        double d;
        double expected;
    } cases[] = {
        {"E13", e13, 6.029, 100},
        {"E13", e13, 6.03, 101},
        {"E13", e13, 0.0, 100},
        {"E13", e13, 40.0, 101},
        {"E14", e14, -11.0, 200},
        {"E14", e14, -10.6, 200},
        {"E14", e14, -10.5, 201},
        {"E14", e14, -30.0, 200},
        {"E14", e14, 0.0, 211},
        {"E14", e14, 11.4, 222},
        {"E14", e14, 11.5, 223},
        {"E14", e14, 12.0, 223},
        {"E14", e14, 20.0, 223},
        {"E14h", e14h, -10.5, 301},
        {"E14s", e14s, -11.0, 400},
        {"E14s", e14s, 3.2, 414},
        {"E14s", e14s, 12.0, 423},
        {"E15", e15, 0.3, 500},
        {"E15", e15, 1.0, 500},
        {"E15", e15, 1.2, 500},
        {"E15", e15, 1.4, 500},
        {"E15", e15, 1.5, 501},
        {"E15", e15, 15.49, 514},
        {"E15", e15, 15.5, 515},
        {"E15", e15, 15.6, 515},
        {"E15", e15, 16.0, 515},
        {"E15", e15, 40.0, 515},
        {"E15h", e15h, 6.2, 605},
        {"E15s", e15s, 0.3, 700},
        {"E15s", e15s, 6.2, 705},
        {"E15s", e15s, 40.0, 715},
        {"E13", e13, nan, 0},
        {"E14", e14, -inf, 0},
        {"E15", e15, nan, 0},
        {"E15", e15, inf, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(c.d), c.expected) << c.table << " at " << c.d;

    // A residue without a type reads no table, whatever the distance.
    for (double d : {0.3, 6.0, 40.0})
        for (auto [a, b] : {std::pair<int, int>{-1, 3}, {3, -1}, {-1, -1}, {20, 3}}) {
            // -1 is what tavikTypeAt gives for an unknown residue and 20 is one past the last
            // type; either would index outside a 20 by 20 table. The numbered tables hold 100 and
            // up, so 0.0 shows that none was read.
            EXPECT_EQ(t.E13(a, b, d), 0.0);
            EXPECT_EQ(t.E14(a, b, d), 0.0);
            EXPECT_EQ(t.E14h(a, b, d), 0.0);
            EXPECT_EQ(t.E15(a, b, d), 0.0);
            EXPECT_EQ(t.E15s(a, b, d), 0.0);
        }
}

TEST(TavikTables, SecondaryStructureChoosesTheTable) {
    taviktest::NumberedShortTerm f;
    // The rows show how far each lookup looks from i = 1: E14 at four positions, 1 to 4, and E15
    // at five, 1 to 5. "CHHHHCC" therefore still takes the h table for E14 but not for E15. The s
    // tables need an S at i followed by E; a run of E that includes i takes the plain table.
    const struct {
        const char* ss;
        double e14;  // table of CalculateE14 at i = 1, signed distance +6 (bin 17)
        double e15;  // table of CalculateE15 at i = 1, distance 6 (bin 5)
    } cases[] = {
        {"CHHHHHC", 317, 605},
        {"CHHHHCC", 317, 505},
        {"CCHHHHH", 217, 505},
        {"CSEEEEC", 417, 705},
        {"CEEEEEC", 217, 505},
        {"CSEEECC", 417, 505},
        {"CHHH", 217, 505},  // past the end reads as coil
        {"", 217, 505},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.term.CalculateE14(2, 3, 6.0, 1, c.ss, 1), c.e14) << c.ss;
        EXPECT_EQ(f.term.CalculateE15(2, 3, 6.0, c.ss, 1), c.e15) << c.ss;
    }
    // The fourth argument gives the distance its sign: floor(-6 + 11.5) is 5, where +6 above gives
    // 17.
    EXPECT_EQ(f.term.CalculateE14(2, 3, 6.0, -1, "CCCCC", 1), 205);  // -6 is bin 5
}

}  // namespace
