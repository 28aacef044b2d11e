// Whitespace-separated fields of a table file, each with the number of the
// line it is on, so a reader can name the line of a bad record. Line breaks
// mean nothing of their own; lines are read whole (readLine), so a file with
// CRLF line ends reads like one with LF.
#pragma once

#include "common/TextInput.h"

#include <istream>
#include <string>

class FieldReader {
public:
    explicit FieldReader(std::istream& in) : mIn(in) {}

    // The next field; false at the end of the input.
    bool next(std::string& field) {
        if (!skipBlanks()) return false;
        const std::size_t begin = mPos;
        while (mPos < mLine.size() && !isBlank(mLine[mPos])) ++mPos;
        field.assign(mLine, begin, mPos - begin);
        return true;
    }
    // The next character that is not blank (letters written with or without
    // blanks between them read alike); false at the end of the input.
    bool nextChar(char& c) {
        if (!skipBlanks()) return false;
        c = mLine[mPos++];
        return true;
    }
    int lineNo() const { return mLineNo; }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

    bool skipBlanks() {
        for (;;) {
            while (mPos < mLine.size() && isBlank(mLine[mPos])) ++mPos;
            if (mPos < mLine.size()) return true;
            if (!readLine(mIn, mLine)) return false;
            ++mLineNo;
            mPos = 0;
        }
    }

    std::istream& mIn;
    std::string mLine;
    std::size_t mPos = 0;
    int mLineNo = 0;
};
