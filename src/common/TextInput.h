// Whole-line reading shared by every text reader: a line of any length, with
// one trailing carriage return removed so CRLF files read like LF files.
#pragma once

#include <istream>
#include <string>

inline bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}
