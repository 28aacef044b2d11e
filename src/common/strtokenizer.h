// strtokenizer: splits a text into the maximal runs of characters outside a
// delimiter set. The one tokenizer every text reader of the system uses.
#pragma once

#include <string>
#include <vector>

class strtokenizer {
public:
    strtokenizer(std::string str, std::string seperators = " ");

    void parse(const std::string& str, const std::string& seperators);
    int count_tokens() const { return static_cast<int>(tokens.size()); }
    void start_scan() { idx = 0; }
    std::string next_token();
    std::string token(int i) const;

private:
    std::vector<std::string> tokens;
    int idx = 0;
};
