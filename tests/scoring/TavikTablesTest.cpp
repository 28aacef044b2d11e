#include "TavikTestUtil.h"

#include "scoring/ScoringByTavikShort.h"
#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTableWriters.h"
#include "scoring/TavikTables.h"
#include "common/strtokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
                t.e[a][b][k] = -(a * 100 + b + k * 0.25);
                t.R0[a][b][k] = 100 * k + 4 + 2 * a + b * 0.0625;
            }
    return t;
}

template <class Table>
Table numberedBins(double offset = 0.0) {
    Table t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < Table::Bins; ++k) t.v[a][b][k] = offset + a * 1000 + b * 10 + k * 0.125;
    return t;
}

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

template <class Table>
int differingBins(const Table& x, const Table& y) {
    int differ = 0;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < Table::Bins; ++k) differ += x.v[a][b][k] != y.v[a][b][k];
    return differ;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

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

TavikContactTable readContacts(const std::string& text, double fill = 0.0) {
    TavikContactTable t;
    for (auto& plane : t.e)
        for (auto& row : plane)
            for (double& v : row) v = fill;
    for (auto& plane : t.R0)
        for (auto& row : plane)
            for (double& v : row) v = fill;
    std::istringstream in(text);
    readTavikContactTable(in, t);
    return t;
}

TEST(TavikTables, ContactFileVariantsReadLikeThePlainFile) {
    const TavikContactTable truth = numberedContacts();
    const std::string plain = contactText(truth);
    ASSERT_TRUE(sameContacts(readContacts(plain), truth));

    std::vector<std::string> commented, longRows, titled;
    for (const std::string& l : lines(plain)) {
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

TEST(TavikTables, ContactFileEndingEarlyOrHoldingNonNumbers) {
    const TavikContactTable truth = numberedContacts();
    std::vector<std::string> ls = lines(contactText(truth));
    // Header, title and column line, then the rows of block 0: keep 5 rows.
    std::vector<std::string> cut(ls.begin(), ls.begin() + 3 + 5);
    const TavikContactTable early = readContacts(join(cut), 7.0);
    EXPECT_EQ(early.e[4][19][0], truth.e[4][19][0]);
    EXPECT_EQ(early.e[5][0][0], 7.0);
    EXPECT_EQ(early.R0[0][0][2], 7.0);

    // Row 0 of block 0 with words, "nan" and "inf" in place of numbers.
    ls[3] = "G word nan inf -inf 1.5abc" + ls[3].substr(1 + 5 * 10);
    const TavikContactTable odd = readContacts(join(ls), 7.0);
    EXPECT_EQ(odd.e[0][0][0], 0.0);
    EXPECT_EQ(odd.e[0][1][0], 0.0);
    EXPECT_EQ(odd.e[0][2][0], 0.0);
    EXPECT_EQ(odd.e[0][3][0], 0.0);
    EXPECT_EQ(odd.e[0][4][0], 1.5);
    EXPECT_EQ(odd.e[0][5][0], truth.e[0][5][0]);
}

TEST(TavikTables, BinLayoutsRoundTripAndKeepCellsALineDoesNotFill) {
    const auto check = [](auto truth, const char* what) {
        typedef decltype(truth) Table;
        std::ostringstream out;
        writeTavikBinTable(out, truth, " note");
        const std::vector<std::string> ls = lines(out.str());
        const int perPair = 1 + Table::Bins / Table::ValuesPerLine;
        ASSERT_EQ(static_cast<int>(ls.size()), 400 * perPair) << what;

        const auto read = [](const std::string& text) {
            Table t = numberedBins<Table>(0.5);
            std::istringstream in(text);
            readTavikBinTable(in, t);
            return t;
        };
        EXPECT_EQ(differingBins(read(out.str()), truth), 0) << what;
        EXPECT_EQ(differingBins(read(join(ls, "\r\n")), truth), 0) << what << ", CRLF";

        // Pair (0, 1): its first data line is short, its second carries extra tokens.
        std::vector<std::string> edited = ls;
        const std::size_t first = static_cast<std::size_t>(perPair + 1);
        edited[first] = "1";
        if (Table::Bins > Table::ValuesPerLine) edited[first + 1] += " 99 99 99";
        Table t = read(join(edited));
        const Table before = numberedBins<Table>(0.5);
        EXPECT_EQ(t.v[0][1][0], before.v[0][1][0]) << what;
        EXPECT_EQ(t.v[0][1][Table::ValuesPerLine - 1], before.v[0][1][Table::ValuesPerLine - 1]) << what;
        if (Table::Bins > Table::ValuesPerLine) {
            EXPECT_EQ(t.v[0][1][2 * Table::ValuesPerLine - 1], truth.v[0][1][2 * Table::ValuesPerLine - 1]);
            EXPECT_EQ(t.v[0][2][0], truth.v[0][2][0]) << what << ": extra tokens spilled";
        }
        EXPECT_EQ(differingBins(t, truth), Table::ValuesPerLine) << what;

        // A file cut after 10 pairs fills those and leaves the rest.
        const std::vector<std::string> cut(ls.begin(), ls.begin() + 10 * perPair);
        const Table early = read(join(cut));
        EXPECT_EQ(early.v[0][9][Table::Bins - 1], truth.v[0][9][Table::Bins - 1]) << what;
        EXPECT_EQ(early.v[0][10][0], before.v[0][10][0]) << what;
    };
    check(numberedBins<TavikE13Table>(), "CA13");
    check(numberedBins<TavikE14Table>(), "CA14");
    check(numberedBins<TavikE15Table>(), "CA15");
}

TEST(TavikTables, ProfileRoundTripAndShortOrLongLines) {
    const TavikProfileTable truth = numberedProfile();
    std::ostringstream out;
    writeTavikProfileTable(out, truth, " note");
    std::vector<std::string> ls = lines(out.str());
    ASSERT_EQ(ls.size(), 1840u);

    const auto read = [](const std::string& text) {
        auto t = std::make_unique<TavikProfileTable>();
        for (auto& a : t->V)
            for (auto& b : a)
                for (auto& c : b)
                    for (double& v : c) v = -1.0;
        std::istringstream in(text);
        readTavikProfileTable(in, *t);
        return t;
    };
    auto same = read(out.str());
    EXPECT_EQ(std::memcmp(same->V, truth.V, sizeof truth.V), 0);

    // Type G, Na 0: the line of Nm 1 holds eight numbers, the line of Nm 2 eleven.
    ls[2] = "1 2 3 4 5 6 7 8";
    ls[3] += " 5 5";
    auto edited = read(join(ls));
    for (int np = 0; np < 9; ++np) {
        EXPECT_EQ(edited->V[0][1][np][0], -1.0) << np;
        EXPECT_EQ(edited->V[0][2][np][0], truth.V[0][2][np][0]) << np;
    }
    EXPECT_EQ(edited->V[0][3][0][0], truth.V[0][3][0][0]);
}

TEST(TavikTables, MissingFilesLeaveZeroTablesAndWarnOnce) {
    ScratchDir dir;
    const std::string missing = dir.path + "/absent.comm";
    ScoringByTavikShort term;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(term.ReadContact3_mm(missing));
    EXPECT_TRUE(term.ReadE15Comm(missing));
    EXPECT_TRUE(term.ReadE13Comm(missing));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Reading contact3.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA15.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA13.comm file " + missing + "\n"), std::string::npos);
    EXPECT_NE(err.find(missing + ": cannot open"), std::string::npos) << err;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            EXPECT_EQ(term.contacts().R0[a][b][0], 0.0);
            EXPECT_EQ(term.E15(a, b, 6.0), 0.0);
            EXPECT_EQ(term.E13(a, b, 6.0), 0.0);
        }
}

TEST(TavikTables, ResidueTypesFollowTheTavikOrder) {
    const struct {
        char letter;
        int type;
    } typed[] = {{'A', 1}, {'B', -1}, {'C', 3}, {'D', 9},  {'E', 13}, {'F', 17}, {'G', 0},  {'H', 16}, {'I', 6},
                 {'J', -1}, {'K', 12}, {'L', 11}, {'M', 8}, {'N', 10}, {'O', -1}, {'P', 7},  {'Q', 14}, {'R', 15},
                 {'S', 2},  {'T', 5},  {'U', -1}, {'V', 4}, {'W', 19}, {'X', -1}, {'Y', 18}, {'Z', -1}, {'a', -1},
                 {'1', -1}, {'*', -1}, {'\0', -1}};
    for (const auto& t : typed) EXPECT_EQ(tavikTypeAt(std::string(1, t.letter), 0), t.type) << t.letter;
    EXPECT_EQ(tavikTypeAt("GA", 1), 1);
    EXPECT_EQ(tavikTypeAt("GA", 2), -1);
    EXPECT_EQ(ssAt("HE", 1), 'E');
    EXPECT_EQ(ssAt("HE", 2), 'C');
}

TEST(TavikTables, BinEdgesOfTheDistanceLookups) {
    taviktest::NumberedShortTerm f;
    const ScoringByTavikShort& t = f.term;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<double(double)> e13 = [&](double d) { return t.E13(3, 4, d); };
    const std::function<double(double)> e14 = [&](double s) { return t.E14(0, 19, s); };
    const std::function<double(double)> e14h = [&](double s) { return t.E14h(5, 5, s); };
    const std::function<double(double)> e14s = [&](double s) { return t.E14s(5, 5, s); };
    const std::function<double(double)> e15 = [&](double d) { return t.E15(1, 2, d); };
    const std::function<double(double)> e15h = [&](double d) { return t.E15h(1, 2, d); };
    const std::function<double(double)> e15s = [&](double d) { return t.E15s(1, 2, d); };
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
            EXPECT_EQ(t.E13(a, b, d), 0.0);
            EXPECT_EQ(t.E14(a, b, d), 0.0);
            EXPECT_EQ(t.E14h(a, b, d), 0.0);
            EXPECT_EQ(t.E15(a, b, d), 0.0);
            EXPECT_EQ(t.E15s(a, b, d), 0.0);
        }
}

TEST(TavikTables, SecondaryStructureChoosesTheTable) {
    taviktest::NumberedShortTerm f;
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
    EXPECT_EQ(f.term.CalculateE14(2, 3, 6.0, -1, "CCCCC", 1), 205);  // -6 is bin 5
}

}  // namespace
