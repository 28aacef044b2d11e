// Text meant for the terminal: escapes of bytes that are not printable, and
// the line tracking that lets a fatal message start a line of its own.
#include "common/LineStartTracker.h"
#include "common/PrintableText.h"
#include "common/TableDamage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(PrintableText, EscapesWhatIsNotPrintable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text: 12 (a-b)", "plain text: 12 (a-b)"},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
        {std::string("nul\0!", 5), "nul\\x00!"},
        {"bell\a del\x7f cr\r", "bell\\x07 del\\x7f cr\\x0d"},
        {"the C\xce\xb1 trace, 3 \xc3\x85", "the C\xce\xb1 trace, 3 \xc3\x85"},  // UTF-8 stays
        {"C1 \xc2\x9b" "2J", "C1 \\xc2\\x9b2J"},                               // a C1 control
        {"lone \xff byte", "lone \\xff byte"},
        {"cut \xce", "cut \\xce"},                           // a sequence cut short
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},        // '/' in two bytes
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"four \xf0\x9f\x99\x82 bytes", "four \xf0\x9f\x99\x82 bytes"},
    };
    for (const Case& c : cases) EXPECT_EQ(printableText(c.in), c.out) << c.out;
}

TEST(LineStartTracker, StartsALineOnlyWhereTextIsPending) {
    std::ostringstream target;
    {
        TrackedStream tracked(target);
        tracked.startLine();  // nothing written yet
        target << "progress" << 12;
        tracked.startLine();
        target << "message" << '\n';
        tracked.startLine();
        target.put('x');
        target.write("yz\n", 3);
        tracked.startLine();
        target << "tail";
    }
    EXPECT_EQ(target.str(), "progress12\nmessage\nxyz\ntail");
    // The stream has its own buffer back.
    target << "!";
    EXPECT_EQ(target.str(), "progress12\nmessage\nxyz\ntail!");
}

// What a reader says of a bad field: quoted, escaped and cut one way, the
// reason by the field's type, and the one line form for a warning and a refusal.
TEST(TableDamage, OneWayToQuoteAndToNameThePlace) {
    EXPECT_EQ(tabledamage::quoted("x@#"), "\"x@#\"");
    EXPECT_EQ(tabledamage::quoted(std::string("5.3\0" "91", 6)), "\"5.3\\x0091\"");
    EXPECT_EQ(tabledamage::quoted("\x1b" + std::string(70, 'x')), "\"\\x1b" + std::string(59, 'x') + "...\"");
    const struct {
        std::string field;
        bool whole;
        const char* reason;
    } cases[] = {
        {"5abc", false, " is not a number"},     {"1,5", false, " is not a number"},
        {"nan", false, " is not a finite number"}, {"-inf", true, " is not a finite number"},
        {"3.5", true, " is not a whole number"}, {"1e10", true, " is out of the range of an int"},
        {"3.0", true, " is not written as a whole number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabledamage::notANumber(c.field, c.whole), "\"" + c.field + "\"" + c.reason) << c.field;
    EXPECT_EQ(tabledamage::notAFloat("1e308"), "\"1e308\" is out of the range of a float");
    EXPECT_EQ(tabledamage::notAFloat("inf"), "\"inf\" is not a finite number");
    EXPECT_EQ(tabledamage::warning("t.par", 3, "what"), "t.par:3: warning: what");
    EXPECT_EQ(tabledamage::warning("t.par", 0, "what"), "t.par: warning: what");
    EXPECT_EQ(tabledamage::refusal("t.par", 3, "what"), "t.par:3: what");
}
