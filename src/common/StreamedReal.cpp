/*
 * Formats a double with std::to_chars while the stream has its default format, and leaves any
 * other state to the stream's own operator.
 */
#include "common/StreamedReal.h"

#include <charconv>
#include <locale>
#include <ostream>

std::ostream& operator<<(std::ostream& os, StreamedReal real) {
    const std::ios_base::fmtflags format = std::ios_base::floatfield | std::ios_base::showpoint |
                                           std::ios_base::showpos | std::ios_base::uppercase;
    if ((os.flags() & format) || os.precision() != 6 || os.width() != 0 || os.getloc() != std::locale::classic())
        return os << real.value;
    char text[32];  // "%.6g" needs at most 13 ("-1.23457e-308")
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, real.value, std::chars_format::general, 6);
    // to_chars writes no terminating null, so the length comes from r.ptr.
    return os.write(text, r.ptr - text);
}
