// White-space separated fields of a text stream, each with the number of the
// line it is on, for the readers of table files whose line breaks mean
// nothing. Lines are read whole (readLine), so CRLF files read like LF files.
#pragma once

#include "common/TextInput.h"

#include <istream>
#include <string>

class FieldReader {
public:
    explicit FieldReader(std::istream& in) : mIn(in) {}

    // The next field, crossing line ends; false at the end of the stream.
    bool next(std::string& field) {
        for (;;) {
            while (mPos < mLine.size() && isBlank(mLine[mPos])) ++mPos;
            if (mPos < mLine.size()) break;
            if (!readLine(mIn, mLine)) return false;
            ++mLineNo;
            mPos = 0;
        }
        const std::size_t begin = mPos;
        while (mPos < mLine.size() && !isBlank(mLine[mPos])) ++mPos;
        field.assign(mLine, begin, mPos - begin);
        return true;
    }
    // The line of the field last read, from 1.
    int lineNo() const { return mLineNo; }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

    std::istream& mIn;
    std::string mLine;
    std::size_t mPos = 0;
    int mLineNo = 0;
};
