// A real written to a stream as the stream writes it, for lines written by
// the thousand (a search's progress lines): `os << streamed(x)` gives the
// text of `os << x`.
#pragma once

#include <iosfwd>

struct StreamedReal {
    double value;
};

inline StreamedReal streamed(double value) { return StreamedReal{value}; }

// With the stream's default format (precision 6, no fixed, scientific,
// showpoint, showpos or uppercase, no width, the classic locale) the text
// comes from std::to_chars, which gives what printf's "%.6g" gives, as the
// stream does, several times faster; otherwise the stream formats it.
std::ostream& operator<<(std::ostream& os, StreamedReal real);
