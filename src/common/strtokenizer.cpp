#include "common/strtokenizer.h"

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
    start_scan();
}

std::string strtokenizer::next_token() {
    if (idx >= 0 && idx < count_tokens()) return tokens[static_cast<size_t>(idx++)];
    return std::string();
}

std::string strtokenizer::token(int i) const {
    if (i >= 0 && i < count_tokens()) return tokens[static_cast<size_t>(i)];
    return std::string();
}
