/*
 * Pins down the helpers that cut text into tokens, lines and fields. Most tests compare short
 * inputs with results written out by hand; the block-wise field reader is instead compared with a
 * simple line-by-line split of random text. Both tokenizers treat a run of delimiters as one
 * separator and keep a scan position that must be reset to start over, but they end differently:
 * one returns an empty string, the other a null pointer.
 */
#include "common/FieldReader.h"
#include "common/StringTokenizer.h"
#include "common/StringUtil.h"
#include "common/strtokenizer.h"
#include "common/TextInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct SplitCase {
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
};

TEST(strtokenizer, SplitsOnMaximalRuns) {
    // The delimiters form a set of characters, not a sequence: in the first case blanks and the
    // equals sign together make one separator. An empty set leaves the text whole. The literal
    // with \xe9 is written in pieces because b and c are hex digits and would be read as part of
    // the escape.
    const std::vector<SplitCase> cases = {
        {"key  =  value\n", "= \t\r\n", {"key", "value"}},
        {" one\t \ttwo  \tthree\r\n", " \t\r\n", {"one", "two", "three"}},
        {"two  words\n", " \t\r\n", {"two", "words"}},
        {"\ttwo words", " \t\r\n", {"two", "words"}},
        {"a:b::c", ":", {"a", "b", "c"}},
        {"", " \t\r\n", {}},
        {"\n", " \t\r\n", {}},
        {"   ", " ", {}},
        {"whole text", "", {"whole text"}},
        {"x=y", "=", {"x", "y"}},
        {"a\xe9" "b\xe9\xe9" "c", "\xe9", {"a", "b", "c"}},  // bytes above 127
    };
    for (const auto& c : cases) {
        strtokenizer tok(c.text, c.delimiters);
        ASSERT_EQ(tok.count_tokens(), static_cast<int>(c.tokens.size())) << "text: " << c.text;
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(tok.token(static_cast<int>(i)), c.tokens[i]);

        // The copy-free split gives the same tokens; past `max` it only counts.
        std::string_view views[8];
        ASSERT_EQ(strtokenizer::split(c.text, c.delimiters, views, 8), c.tokens.size()) << "text: " << c.text;
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(views[i], c.tokens[i]);
        std::string_view first[1] = {"untouched"};
        // The return value is the full token count even when only one view may be written. For
        // "a:b::c" it is 3 with just "a" stored; without tokens the limit is 0 and the entry keeps
        // its old content.
        EXPECT_EQ(strtokenizer::split(c.text, c.delimiters, first, c.tokens.empty() ? 0 : 1), c.tokens.size());
        EXPECT_EQ(first[0], c.tokens.empty() ? std::string("untouched") : c.tokens[0]);
    }
}

TEST(strtokenizer, OutOfRangeAndScan) {
    strtokenizer tok(" one\t two three\r\n", " \t\r\n");
    // The text has tokens 0 to 2, so both the index just past the end and a negative one give an
    // empty string.
    EXPECT_EQ(tok.token(3), "");
    EXPECT_EQ(tok.token(-1), "");

    strtokenizer two("a b", " ");
    EXPECT_EQ(two.next_token(), "a");
    EXPECT_EQ(two.next_token(), "b");
    EXPECT_EQ(two.next_token(), "");
    // Unlike in the other tokenizer, the count is that of all tokens and does not shrink as the
    // scan moves on.
    EXPECT_EQ(two.count_tokens(), 2);
    two.start_scan();
    EXPECT_EQ(two.next_token(), "a");

    strtokenizer empty("", " ");
    EXPECT_EQ(empty.next_token(), "");
}

TEST(StringTokenizer, SequentialTokensAndCaseInsensitiveDelimiters) {
    StringTokenizer tok("12,15,,31", ",");
    // The doubled comma yields no empty token, hence 3 and not 4.
    EXPECT_EQ(tok.countTokens(), 3);
    EXPECT_STREQ(tok.getNextToken(), "12");
    EXPECT_EQ(tok.countTokens(), 2);  // only what is left
    EXPECT_STREQ(tok.getNextToken(), "15");
    EXPECT_STREQ(tok.getNextToken(), "31");
    EXPECT_EQ(tok.getNextToken(), nullptr);
    tok.rewind();
    EXPECT_STREQ(tok.getNextToken(), "12");

    // The delimiter x also splits at X.
    StringTokenizer letters("aXbxc", "x");
    EXPECT_STREQ(letters.getNextToken(), "a");
    EXPECT_STREQ(letters.getNextToken(), "b");
    EXPECT_STREQ(letters.getNextToken(), "c");

    StringTokenizer none("", ",");
    EXPECT_EQ(none.countTokens(), 0);
    EXPECT_EQ(none.getNextToken(), nullptr);
}

TEST(StringUtil, TrimRemovesBlanksOnly) {
    // Only the space character goes: a tab or carriage return at either end stays, and it shields
    // any spaces behind it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  a b  ", "a b"}, {"\ta ", "\ta"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"a\r", "a\r"}};
    // Taken by value because trim changes its argument in place and the cases are const.
    for (auto [in, out] : cases) {
        trim(in);
        EXPECT_EQ(in, out);
    }
}

TEST(StringUtil, IsEmpty) {
    EXPECT_EQ(isEmpty(""), 1);
    EXPECT_EQ(isEmpty(" \t\r\n"), 1);
    EXPECT_EQ(isEmpty(" x "), 0);
}

TEST(TextInput, ReadLineStripsOneCarriageReturn) {
    std::istringstream in("a\r\nb\n\r\r\nlast");
    std::string line;
    std::vector<std::string> got;
    while (readLine(in, line)) got.push_back(line);
    // The second line feed is preceded by two carriage returns, of which one is kept; the last
    // line counts although no line feed ends it.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "\r", "last"}));
}

// A stream that cannot tell its position, as a pipe cannot.
struct Unseekable : std::stringbuf {
    explicit Unseekable(const std::string& s) : std::stringbuf(s) {}
    // tellg asks the buffer through this function, so it reports -1 although the text is there to
    // read. Reading everything must therefore not depend on a size worked out from positions.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
};

TEST(TextInput, ReadAllTakesTheRestOfAStream) {
    std::istringstream file("first line\r\nthe rest\nof the text");
    std::string line;
    ASSERT_TRUE(readLine(file, line));
    // Reading starts at the current position, after the line already taken, and a second call at
    // the end gives an empty string.
    EXPECT_EQ(readAll(file), "the rest\nof the text");
    EXPECT_EQ(readAll(file), "");

    Unseekable pipe("all of\nit");
    std::istream in(&pipe);
    EXPECT_EQ(readAll(in), "all of\nit");
}

}  // namespace

namespace {

// Fields as read line by line: each line split at blanks (space, tab, CR,
// VT, FF), each field with its line number; then the number of lines.
std::vector<std::pair<std::string, int>> fieldsByLine(const std::string& text, int& lines) {
    std::vector<std::pair<std::string, int>> fields;
    std::istringstream in(text);
    std::string line;
    lines = 0;
    // getline counts a last line without a line feed but adds none after a final one: "a" and
    // "a\n" are both one line.
    while (std::getline(in, line)) {
        ++lines;
        std::size_t at = 0;
        for (;;) {
            at = line.find_first_not_of(" \t\r\v\f", at);
            if (at == std::string::npos) break;
            // A field that runs to the end of the line finds no blank, and the minimum turns that
            // npos into the line's length.
            const std::size_t end = std::min(line.find_first_of(" \t\r\v\f", at), line.size());
            fields.emplace_back(line.substr(at, end - at), lines);
            at = end;
        }
    }
    return fields;
}

}  // namespace

// Fields and their line numbers, read in blocks, as a line-by-line split
// gives them: fields across block boundaries, a field longer than a block,
// blank lines, CRLF, NUL bytes, text with and without a last line break.
TEST(FieldReader, ReadsTheFieldsOfALineByLineSplit) {
    std::mt19937 random(11);
    // An array of single characters, not a string literal, so sizeof gives exactly the 13 pieces
    // with the NUL among them and no terminator added. The line feed is listed twice to come up
    // twice as often.
    const char pieces[] = {' ', '\t', '\r', '\n', '\n', '\v', '\f', '\0', 'a', 'b', '7', '.', '-'};
    for (int round = 0; round < 12; ++round) {
        std::string text;
        // Four short texts of 50 to 249 characters, then long ones from 100000 up; a long run
        // added last can carry a text well past its size.
        const std::size_t size = round < 4 ? 50 + random() % 200 : 100000 + random() % 200000;
        while (text.size() < size) {
            if (random() % 500 == 0)
                text += std::string(70000 + random() % 70000, 'x');  // longer than a block
            else
                text += pieces[random() % sizeof pieces];
        }
        if (round % 2) text += '\n';
        int lines = 0;
        const auto expected = fieldsByLine(text, lines);

        std::istringstream in(text);
        FieldReader reader(in);
        std::string_view field;
        std::size_t i = 0;
        for (; reader.next(field); ++i) {
            // Stops the test before an extra field would index past the expected ones.
            ASSERT_LT(i, expected.size());
            ASSERT_EQ(field, expected[i].first) << "field " << i;
            ASSERT_EQ(reader.lineNo(), expected[i].second) << "field " << i;
        }
        EXPECT_EQ(i, expected.size());
        // Once the fields run out, the reader must have counted trailing blank lines and consumed
        // every byte, not just those up to the last field.
        EXPECT_EQ(reader.lineNo(), lines);
        EXPECT_EQ(reader.consumed(), text.size());
    }
    // Letters one at a time, with or without blanks between them.
    std::istringstream in("AB C\n\r\nD");
    FieldReader reader(in);
    std::string seen;
    std::vector<int> lines;
    for (char c; reader.nextChar(c);) {
        seen += c;
        lines.push_back(reader.lineNo());
    }
    EXPECT_EQ(seen, "ABCD");
    EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 3}));
}
