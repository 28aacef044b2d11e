// Whole-token number parsing against the C library: a token is accepted
// exactly when strtol or strtod reads all of it (a double also finite, an
// int also within int), with the value they give, whichever path reads it.
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const char* const kTokens[] = {
    "0",     "-0",    "+7",    " 12",  "12 ",  "007",   "2147483647", "2147483648", "-2147483648",
    "1.5",   "-2.25", ".5",    "5.",   "1e5",  "1E-3",  "1e",         "1e+",        "0x10",
    "0x1p3", "inf",   "nan",   "1e400", "1e-400", "0.1000000000000000055511151231257827",
    "12a",   "",      "-",     "+",    "3.0e0x", "4\t",
};

}  // namespace

TEST(NumberText, AcceptsWhatTheCLibraryReadsWhole) {
    for (const char* token : kTokens) {
        const std::string t = token;
        char* stop = nullptr;
        errno = 0;
        const long l = std::strtol(t.c_str(), &stop, 10);
        const bool intOk = !t.empty() && *stop == '\0' && errno != ERANGE && l >= INT_MIN && l <= INT_MAX;
        int i = -99;
        EXPECT_EQ(parseInt(t, i), intOk) << "'" << t << "'";
        if (intOk) {
            EXPECT_EQ(i, l) << "'" << t << "'";
        }

        const double d = std::strtod(t.c_str(), &stop);
        const bool doubleOk = !t.empty() && *stop == '\0' && std::isfinite(d);
        double v = -99.0;
        EXPECT_EQ(parseDouble(t, v), doubleOk) << "'" << t << "'";
        if (doubleOk) {
            EXPECT_EQ(v, d) << "'" << t << "'";
        } else {
            EXPECT_EQ(v, -99.0) << "a refused token leaves the value: '" << t << "'";
        }
    }
    // A view into a longer text reads only its own characters.
    const std::string text = "41411 2.5e1 17";
    int key = 0;
    double x = 0.0;
    EXPECT_TRUE(parseInt(std::string_view(text).substr(0, 5), key));
    EXPECT_EQ(key, 41411);
    EXPECT_TRUE(parseDouble(std::string_view(text).substr(6, 5), x));
    EXPECT_EQ(x, 25.0);
}
