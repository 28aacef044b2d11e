/*
 * Turns text into numbers under two contracts. The parse functions need the whole token to convert
 * and leave value untouched when they return false; the leading functions take whatever number
 * starts the text and report its length. parseDouble tries plainDecimal first and comes here for
 * the rest, and parseFloat builds on it.
 */
#include "common/NumberText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

// Tables hold hundreds of thousands of numbers: from_chars reads a plain
// decimal token in place and gives the value strtol and strtod give; what it
// does not take (leading blanks or '+', hexadecimal) goes to those.

bool parseInt(std::string_view token, int& value) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    int v = 0;
    const auto r = std::from_chars(token.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end) {
        value = v;
        return true;
    }
    const std::string text(token);
    errno = 0;
    char* stop = nullptr;
    // Numbers from_chars found out of range come here too: 3000000000 may fit a long, so the int
    // limits are checked separately.
    const long l = std::strtol(text.c_str(), &stop, 10);
    // A NUL byte inside the token ends the C string, not the token.
    if (stop != text.c_str() + text.size() || errno == ERANGE || l < INT_MIN || l > INT_MAX) return false;
    value = static_cast<int>(l);
    return true;
}

bool number_text_detail::parseDoubleGeneral(std::string_view token, double& value) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    double v = 0.0;
    const auto r = std::from_chars(token.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end) {
        // from_chars also accepts "inf" and "nan", which are refused here.
        if (!std::isfinite(v)) return false;
        value = v;
        return true;
    }
    const std::string text(token);
    char* stop = nullptr;
    const double d = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + text.size() || !std::isfinite(d)) return false;
    value = d;
    return true;
}

std::string_view unpadded(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    // Inner blanks stay: " 1 2 " has first 1 and last 3, so 3 characters remain.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isNumberText(std::string_view token) {
    const std::string text(token);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

bool parseFloat(std::string_view token, float& value) {
    double v;
    // The range is checked while still a double, since narrowing 1e39 to float would be undefined.
    if (!parseDouble(token, v) || std::fabs(v) > double(FLT_MAX)) return false;
    value = static_cast<float>(v);
    return true;
}

int truncatedToInt(double x) {
    // Only NaN differs from itself; it would pass both range tests below and reach an undefined
    // cast.
    if (!(x == x)) return 0;
    if (x >= INT_MAX) return INT_MAX;
    if (x <= INT_MIN) return INT_MIN;
    return static_cast<int>(x);
}

double leadingDouble(std::string_view text, std::size_t* length) {
    const std::string c(text);
    char* end = nullptr;
    const double value = std::strtod(c.c_str(), &end);
    // Without a number end stays at the start, giving length 0.
    if (length) *length = static_cast<std::size_t>(end - c.c_str());
    return value;
}

long leadingLong(std::string_view text, std::size_t* length) {
    const std::string c(text);
    char* end = nullptr;
    const long value = std::strtol(c.c_str(), &end, 10);
    if (length) *length = static_cast<std::size_t>(end - c.c_str());
    return value;
}
