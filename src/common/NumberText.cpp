#include "common/NumberText.h"

#include <cerrno>
#include <charconv>
#include <climits>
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
    const long l = std::strtol(text.c_str(), &stop, 10);
    if (*stop != '\0' || errno == ERANGE || l < INT_MIN || l > INT_MAX) return false;
    value = static_cast<int>(l);
    return true;
}

bool number_text_detail::parseDoubleGeneral(std::string_view token, double& value) {
    if (token.empty()) return false;
    const char* end = token.data() + token.size();
    double v = 0.0;
    const auto r = std::from_chars(token.data(), end, v);
    if (r.ec == std::errc() && r.ptr == end) {
        if (!std::isfinite(v)) return false;
        value = v;
        return true;
    }
    const std::string text(token);
    char* stop = nullptr;
    const double d = std::strtod(text.c_str(), &stop);
    if (*stop != '\0' || !std::isfinite(d)) return false;
    value = d;
    return true;
}

int truncatedToInt(double x) {
    if (!(x == x)) return 0;
    if (x >= INT_MAX) return INT_MAX;
    if (x <= INT_MIN) return INT_MIN;
    return static_cast<int>(x);
}
