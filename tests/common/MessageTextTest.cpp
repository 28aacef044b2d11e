// Text meant for the terminal: escapes of bytes that are not printable, and
// the line tracking that lets a fatal message start a line of its own.
#include "common/LineStartTracker.h"
#include "common/PrintableText.h"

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
