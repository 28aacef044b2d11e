// Small text helpers: blank trimming, the blank-line test, and a name test
// cheap enough for the loops that walk every atom of a conformation.
#pragma once

#include <cstddef>
#include <string>

// Removes leading and trailing space characters (code 32 only; tabs stay).
void trim(std::string& str);

// 1 when every character is white space by isspace (the empty string included).
int isEmpty(const char* str);

// Whether name is the literal: the lengths first, then a compare of a length
// known when compiling (no strlen, no library call).
template <std::size_t N>
inline bool isName(const std::string& name, const char (&literal)[N]) {
    return name.size() == N - 1 && name.compare(0, N - 1, literal, N - 1) == 0;
}
