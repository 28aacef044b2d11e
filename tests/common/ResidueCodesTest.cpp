// The residue orders against their letter strings, both name forms, and the
// characters no order knows.
#include "common/ResidueCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResidueCodes, OrdersByLetterAndName) {
    struct Case {
        // The order is held by reference, so the cases test the shared order objects themselves
        // and not copies.
        const ResidueOrder& order;
        const char* letters;
    };
    // A letter's position in its string is the code expected for it: A is 0 in the first two
    // orders but 1 in the third, where W comes last with 19.
    const Case cases[] = {{kDopeOrder, "ARNDCQEGHILKMFPSTWYV"},
                          {kAlphabeticalOrder, "ACDEFGHIKLMNPQRSTVWY"},
                          {kTavikOrder, "GASCVTIPMDNLKEQRHFYW"}};
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) {
            const char letter = c.letters[i];
            EXPECT_EQ(c.order.code(letter), i) << letter;
            EXPECT_EQ(c.order.code(std::string(threeLetterName(letter))), i) << letter;
            EXPECT_EQ(c.order.letter(i), letter);
            EXPECT_EQ(oneLetterCode(threeLetterName(letter)), letter);
        }
        for (char other : std::string("BJOUXZa1*")) EXPECT_EQ(c.order.code(other), -1) << other;
        // Tested apart from the loop above, because a string built from a literal ends before its
        // terminating NUL.
        EXPECT_EQ(c.order.code('\0'), -1);
        for (const char* name : {"HET", "ala", "", "ALAA", "XXX"}) EXPECT_EQ(c.order.code(std::string(name)), -1) << name;
    }
    // An unknown letter must give an empty string, which this check tells apart from a null
    // pointer.
    EXPECT_STREQ(threeLetterName('B'), "");
    EXPECT_STREQ(threeLetterName('w'), "");
    EXPECT_STREQ(threeLetterName('W'), "TRP");
}

}  // namespace
