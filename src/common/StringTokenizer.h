// StringTokenizer: the driver's sequential tokenizer of C strings. Delimiters
// match without regard to letter case; tokens are handed out one at a time.
#pragma once

#include <string>
#include <vector>

class StringTokenizer {
public:
    StringTokenizer(const char* str, const char* delimiter);

    // The next token, or null at the end of the text. The buffer belongs to
    // the tokenizer and is overwritten by the next call.
    const char* getNextToken();
    // Tokens left from the current position; the position is kept.
    int countTokens();
    void rewind() { pointer = 0; }
    int isDelimiter(char c) const;

private:
    std::string str;
    std::string delimiter;
    std::size_t pointer = 0;
    std::vector<char> token;  // length of the text + 1
};
