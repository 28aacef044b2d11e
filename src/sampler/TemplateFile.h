// The feature-template file as both template readers see it: which lines
// hold a template word, and the C library's integer reading of its numbers.
#pragma once

#include <istream>
#include <string>
#include <vector>

// The first word of every line whose first character is one of kinds; lines
// that begin with "#", white space or nothing are skipped, so an indented
// line is never a template. Writes the count and " feature templates
// received!" to standard error.
std::vector<std::string> readTemplateWords(std::istream& in, const std::string& kinds);

// The leading integer of text as atoi reads it (blanks, a sign, digits; 0
// without digits), clamped to int instead of overflowing.
int leadingInt(const std::string& text);
