// Text from an input shown inside a message: cut to what a line can show and
// with control bytes escaped, so a 100 kB value or a binary field gives one
// readable line.
#pragma once

#include "common/PrintableText.h"

#include <cstddef>
#include <string>

// The longest piece of input text a message quotes.
constexpr std::size_t kShownTextLength = 60;

// text cut to kShownTextLength characters ("..." marks the cut), then
// escaped as printableText does.
inline std::string shownText(const std::string& text) {
    if (text.size() <= kShownTextLength) return printableText(text);
    return printableText(text.substr(0, kShownTextLength)) + "...";
}
