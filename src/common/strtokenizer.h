// strtokenizer: splits a text into the maximal runs of characters outside a
// delimiter set. The one tokenizer every text reader of the system uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class strtokenizer {
public:
    strtokenizer(std::string str, std::string seperators = " ");

    void parse(const std::string& str, const std::string& seperators);
    int count_tokens() const { return static_cast<int>(tokens.size()); }
    void start_scan() { idx = 0; }
    std::string next_token();
    std::string token(int i) const;

    // The same tokens without copies, for readers of large files: the first
    // `max` into out; returns how many the text holds.
    static std::size_t split(std::string_view str, std::string_view seperators, std::string_view* out,
                             std::size_t max);

private:
    std::vector<std::string> tokens;
    int idx = 0;
};
