// Whole-token number parsing against the C library: a token is accepted
// exactly when strtol or strtod reads all of it (a double also finite, an
// int also within int), with the value they give, whichever path reads it.
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// Plain decimals, the form tables are written in, read bit for bit as strtod
// reads them: random signs, digit counts on both sides of the point up to
// past what a 64-bit integer holds, zeros and the 2^53 edge.
TEST(NumberText, PlainDecimalsReadBitForBitAsStrtod) {
    std::vector<std::string> tokens = {"-0",  "-0.0", "0.000", "9007199254740992", "9007199254740993",
                                       "-9007199254740993.5", "0.1", "123456789.123456789",
                                       "1.0000000000000000000000001", "99999999999999999999"};
    std::mt19937 random(7);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string t = random() % 2 ? "-" : "";
        t += digits(1 + static_cast<int>(random() % 12));
        if (random() % 4) t += "." + digits(1 + static_cast<int>(random() % (random() % 3 ? 6 : 25)));
        tokens.push_back(t);
    }
    int differing = 0;
    for (const std::string& t : tokens) {
        const double want = std::strtod(t.c_str(), nullptr);
        double got = 0.0;
        ASSERT_TRUE(parseDouble(t, got)) << t;
        if (std::memcmp(&got, &want, sizeof got) != 0) {
            ++differing;
            ADD_FAILURE() << t << ": " << got << " != " << want;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Text the C library reads only up to a NUL byte is not a number: the NUL
// ends the C string, not the token. A float field takes no more than a float
// holds, and whether a token is number text at all does not depend on its size.
TEST(NumberText, WholeTokensOfTheFieldsType) {
    using namespace std::string_literals;
    const struct {
        std::string token;
        bool isText, isInt, isDouble, isFloat;
    } cases[] = {
        {"5.3\0"s "91", false, false, false, false},
        {"7\0"s, false, false, false, false},
        {"1.5", true, false, true, true},
        {"42", true, true, true, true},
        {"1e308", true, false, true, false},
        {"-1e308", true, false, true, false},
        {"3.4e38", true, false, true, true},
        {"1e39", true, false, true, false},
        {"nan", true, false, false, false},
        {"-inf", true, false, false, false},
        {"1e999", true, false, false, false},
        {"5abc", false, false, false, false},
        {"1,5", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = "'" + c.token + "' (" + std::to_string(c.token.size()) + " bytes)";
        int i = -1;
        double d = -1.0;
        float f = -1.0f;
        EXPECT_EQ(isNumberText(c.token), c.isText) << what;
        EXPECT_EQ(parseInt(c.token, i), c.isInt) << what;
        EXPECT_EQ(parseDouble(c.token, d), c.isDouble) << what;
        EXPECT_EQ(parseFloat(c.token, f), c.isFloat) << what;
        if (c.isFloat) {
            EXPECT_EQ(f, static_cast<float>(d)) << what;
        } else {
            EXPECT_EQ(f, -1.0f) << "a refused token leaves the value: " << what;
        }
    }
    EXPECT_EQ(unpadded(" \t 12 \r"), "12");
    EXPECT_EQ(unpadded("  "), "");
    EXPECT_EQ(unpadded("a b"), "a b");
}

// The leading number of a text, where a format reads part of a field: the
// value and the count of characters the C library gives for the same text,
// a NUL byte ending it as it ends a C string, and a view reading only its
// own characters.
TEST(NumberText, LeadingNumberAsTheCLibraryReadsIt) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        double real;
        std::size_t realRead;
        long whole;
        std::size_t wholeRead;
    } cases[] = {
        {"30abc", 30.0, 2, 30, 2},
        {"  -4.5x", -4.5, 6, -4, 4},
        {"abc", 0.0, 0, 0, 0},
        {"", 0.0, 0, 0, 0},
        {"5.3\0"s "91", 5.3, 3, 5, 1},
        {"1e3", 1000.0, 3, 1, 1},
        {"99999999999999999999", 1e20, 20, LONG_MAX, 20},
        {"-99999999999999999999", -1e20, 21, LONG_MIN, 21},
    };
    for (const auto& c : cases) {
        const std::string what = "'" + c.text + "' (" + std::to_string(c.text.size()) + " bytes)";
        std::size_t read = 99;
        EXPECT_EQ(leadingDouble(c.text, &read), c.real) << what;
        EXPECT_EQ(read, c.realRead) << what;
        EXPECT_EQ(leadingLong(c.text, &read), c.whole) << what;
        EXPECT_EQ(read, c.wholeRead) << what;
    }
    // "nan" reads as a number; a view stops where it ends.
    EXPECT_TRUE(std::isnan(leadingDouble("nan")));
    const std::string text = "12 34";
    EXPECT_EQ(leadingLong(std::string_view(text).substr(0, 1)), 1);
    EXPECT_EQ(leadingDouble(std::string_view(text).substr(3)), 34.0);
}
