/*
 * Copies text from left to right, asking printableSequence about each byte from 0x80 up. A valid
 * character is copied whole; otherwise one byte is escaped and the scan resumes at the next, so a
 * broken sequence does not swallow the good text after it.
 */
#include "common/PrintableText.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence of a printable character starting at
// text[i], or 0.
std::size_t printableSequence(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    unsigned int code;
    // Leads 0xc0 and 0xc1 could only start overlong forms, and those above 0xf4 only codes past
    // 0x10ffff.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // Must precede the loop, which reads length - 1 further bytes.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i + k) & 0x3fu);
    }
    static const unsigned int smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms and surrogates: e0 80 af decodes to 0x2f, below the 0x800 that three
    // bytes require.
    if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    // For example, c2 9b decodes to 0x9b and ends up as "\xc2\x9b".
    if (code <= 0x9f) return 0;  // C1 controls
    return length;
}

}  // namespace

std::string printableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7f)) {
            out += text[i++];
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = printableSequence(text, i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        out += escape;
        ++i;
    }
    return out;
}
