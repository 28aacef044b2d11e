/*
 * Walks a private copy of the text with one cursor: getNextToken skips delimiters, then copies the
 * run up to the next one into a reused buffer. Adjacent delimiters act as one, so no empty token
 * is returned.
 */
#include "common/StringTokenizer.h"

#include <cctype>
#include <cstring>

// Null arguments become empty strings. The buffer is sized from str, which must therefore stay
// declared before token.
StringTokenizer::StringTokenizer(const char* s, const char* d)
    : str(s ? s : ""), delimiter(d ? d : ""), token(str.size() + 1, '\0') {}

int StringTokenizer::isDelimiter(char c) const {
    // The cast matters because toupper is undefined for negative char values other than EOF.
    const int u = std::toupper(static_cast<unsigned char>(c));
    for (char d : delimiter)
        if (std::toupper(static_cast<unsigned char>(d)) == u) return 1;
    return 0;
}

const char* StringTokenizer::getNextToken() {
    const std::size_t len = str.size();
    while (pointer < len && isDelimiter(str[pointer])) ++pointer;
    if (pointer >= len) return nullptr;
    const std::size_t start = pointer;
    while (pointer < len && !isDelimiter(str[pointer])) ++pointer;
    std::memcpy(token.data(), str.data() + start, pointer - start);
    token[pointer - start] = '\0';
    return token.data();
}

int StringTokenizer::countTokens() {
    // Counts without touching the token buffer, so a token the caller holds stays valid.
    const std::size_t len = str.size();
    // Working on a copy of the cursor leaves the next getNextToken call unaffected.
    std::size_t p = pointer;
    int n = 0;
    for (;;) {
        while (p < len && isDelimiter(str[p])) ++p;
        if (p >= len) return n;
        ++n;
        while (p < len && !isDelimiter(str[p])) ++p;
    }
}
