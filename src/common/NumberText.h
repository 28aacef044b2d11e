// Whole-token number parsing for the text readers: a token converts only
// when all of it is the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The text without the blanks around it (spaces, tabs, carriage returns):
// a value of a "key = value" line.
std::string_view unpadded(std::string_view text);
// Whether strtod reads all of the token, whatever the value (nan, inf and
// 1e999 included): the text is a number, if not one a field can take.
bool isNumberText(std::string_view token);
// False on an empty token, trailing text or a value outside int.
bool parseInt(std::string_view token, int& value);
// False on an empty token, trailing text or a value that is not finite.
inline bool parseDouble(std::string_view token, double& value);
// As parseDouble, and false on a value a float cannot hold (beyond its
// largest finite value).
bool parseFloat(std::string_view token, float& value);
// x truncated toward zero, saturating at the int range; 0 for NaN.
int truncatedToInt(double x);

// The number at the start of a text as the C library reads it, for the
// readers whose format takes the leading number of a field ("30abc" is 30,
// text that is no number is 0): strtod, blanks before it skipped, what
// follows ignored, a NUL byte ending the text. *length, when given, is the
// count of characters read (0 when no number starts the text).
double leadingDouble(std::string_view text, std::size_t* length = nullptr);
// As leadingDouble for a decimal integer (strtol base 10), saturating at the
// long range; (int) of it is what atoi gives.
long leadingLong(std::string_view text, std::size_t* length = nullptr);

namespace number_text_detail {

// Tables are mostly short plain decimals ("-0.16", "3.000"). When the digits
// make an integer m below 2^53 and there are f <= 22 of them after the point,
// m and 10^f are both exact doubles and one division, rounded once, gives
// the nearest double to the decimal: the value strtod gives. Anything else
// (a '+', an exponent, more digits, ".5", "5.", text) takes the general path.
inline bool plainDecimal(std::string_view token, double& value) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = token.data();
    const char* const end = p + token.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    std::uint64_t m = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    int digits = static_cast<int>(p - first);
    if (digits == 0) return false;
    int fraction = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10u) m = m * 10 + static_cast<unsigned>(*p++ - '0');
        fraction = static_cast<int>(p - point);
        if (fraction == 0) return false;
        digits += fraction;
    }
    // 19 digits cannot overflow the 64-bit integer.
    if (p != end || digits > 19 || fraction > 22 || m > (std::uint64_t(1) << 53)) return false;
    const double v = static_cast<double>(m) / kPow10[fraction];
    value = negative ? -v : v;
    return true;
}

bool parseDoubleGeneral(std::string_view token, double& value);

}  // namespace number_text_detail

inline bool parseDouble(std::string_view token, double& value) {
    return number_text_detail::plainDecimal(token, value) || number_text_detail::parseDoubleGeneral(token, value);
}
