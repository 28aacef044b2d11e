/*
 * Splits text at any character of a separator set, in two ways. parse copies the tokens into the
 * object, where next_token walks them and token picks one by index, while split keeps nothing and
 * hands out views into the caller's text. Both skip runs of separators, so neither yields an empty
 * token.
 */
#include "common/strtokenizer.h"

#include <cstdint>

strtokenizer::strtokenizer(std::string str, std::string seperators) { parse(str, seperators); }

void strtokenizer::parse(const std::string& str, const std::string& seperators) {
    const std::string::size_type n = str.size();
    std::string::size_type start = str.find_first_not_of(seperators);
    while (start != std::string::npos && start < n) {
        std::string::size_type stop = str.find_first_of(seperators, start);
        if (stop == std::string::npos || stop > n) stop = n;
        tokens.push_back(str.substr(start, stop - start));
        if (stop >= n) break;
        start = str.find_first_not_of(seperators, stop + 1);
    }
    // The tokens were appended to those of any earlier parse, and the scan starts again at the
    // first of them all.
    start_scan();
}

std::string strtokenizer::next_token() {
    // An empty string marks the end of the scan; it cannot be confused with a token, since none is
    // empty.
    if (idx >= 0 && idx < count_tokens()) return tokens[static_cast<size_t>(idx++)];
    return std::string();
}

std::string strtokenizer::token(int i) const {
    if (i >= 0 && i < count_tokens()) return tokens[static_cast<size_t>(i)];
    return std::string();
}

std::size_t strtokenizer::split(std::string_view str, std::string_view seperators, std::string_view* out,
                                std::size_t max) {
    // The separator set as a bit mask over the byte values.
    std::uint64_t mask[4] = {0, 0, 0, 0};
    for (char c : seperators) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The upper two bits of the byte pick the word, the lower six the bit: a comma, 44, is bit
        // 44 of word 0, and 'a', 97, is bit 33 of word 1. The unsigned cast keeps bytes above 127
        // from giving a negative index.
        mask[u >> 6] |= std::uint64_t(1) << (u & 63);
    }
    auto isSeparator = [&](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (mask[u >> 6] >> (u & 63)) & 1;
    };
    std::size_t count = 0;
    std::size_t i = 0;
    const std::size_t n = str.size();
    while (true) {
        while (i < n && isSeparator(str[i])) ++i;
        if (i == n) return count;
        const std::size_t start = i;
        while (i < n && !isSeparator(str[i])) ++i;
        // Tokens beyond max are counted but not stored, so a result above max tells the caller
        // that the text holds too many. The views stay valid only as long as the text behind str.
        if (count < max) out[count] = str.substr(start, i - start);
        ++count;
    }
}
