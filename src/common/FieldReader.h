// Whitespace-separated fields of a table file, each with the number of the
// line it is on, so a reader can name the line of a bad record. Line breaks
// mean nothing of their own; a carriage return is a blank, so a file with
// CRLF line ends reads like one with LF.
//
// The input is read in large blocks and a field is handed out as a view into
// the block, so a table of a million numbers costs no string per number.
#pragma once

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

class FieldReader {
public:
    explicit FieldReader(std::istream& in) : mIn(in) {}

    // The next field, valid until the next call; false at the end of the input.
    bool next(std::string_view& field) {
        if (!skipBlanks()) return false;
        std::size_t end = mPos;
        for (;;) {
            while (end < mSize && !isSeparator(mBuffer[end])) ++end;
            if (end < mSize || mAtEnd) break;
            // The field may go on in the next block.
            const std::size_t length = end - mPos;
            refill();
            end = mPos + length;
        }
        field = std::string_view(mBuffer.get() + mPos, end - mPos);
        mPos = end;
        mLineNo = mLinesEnded + 1;
        mLineOpen = true;
        return true;
    }
    bool next(std::string& field) {
        std::string_view view;
        if (!next(view)) return false;
        field.assign(view.data(), view.size());
        return true;
    }
    // The next character that is not blank (letters written with or without
    // blanks between them read alike); false at the end of the input.
    bool nextChar(char& c) {
        if (!skipBlanks()) return false;
        c = mBuffer[mPos++];
        mLineNo = mLinesEnded + 1;
        mLineOpen = true;
        return true;
    }
    // The line of the last field; at the end of the input, the number of lines.
    int lineNo() const { return mLineNo; }
    // Characters read up to the end of the last field.
    std::size_t consumed() const { return mRead - (mSize - mPos); }

private:
    static constexpr std::size_t kBlock = 64 * 1024;

    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
    static bool isSeparator(char c) { return c == '\n' || isBlank(c); }

    bool skipBlanks() {
        for (;;) {
            while (mPos < mSize) {
                const char c = mBuffer[mPos];
                if (c == '\n') {
                    ++mLinesEnded;
                    mLineOpen = false;
                } else if (isBlank(c)) {
                    mLineOpen = true;
                } else {
                    return true;
                }
                ++mPos;
            }
            if (mAtEnd) {
                mLineNo = mLinesEnded + (mLineOpen ? 1 : 0);
                return false;
            }
            refill();
        }
    }

    // Moves what is left to the front and reads the next block behind it,
    // making room when a single field fills the buffer.
    void refill() {
        const std::size_t left = mSize - mPos;
        if (!mBuffer || left + kBlock > mCapacity) {
            const std::size_t capacity = left + kBlock > mCapacity ? std::max(2 * mCapacity, left + kBlock) : mCapacity;
            std::unique_ptr<char[]> bigger(new char[capacity]);
            if (left > 0) std::memcpy(bigger.get(), mBuffer.get() + mPos, left);
            mBuffer = std::move(bigger);
            mCapacity = capacity;
        } else if (left > 0) {
            std::memmove(mBuffer.get(), mBuffer.get() + mPos, left);
        }
        mPos = 0;
        mSize = left;
        mIn.read(mBuffer.get() + mSize, static_cast<std::streamsize>(mCapacity - mSize));
        const std::size_t got = static_cast<std::size_t>(mIn.gcount());
        mSize += got;
        mRead += got;
        if (got < mCapacity - left) mAtEnd = true;
    }

    std::istream& mIn;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mCapacity = 0;
    std::size_t mPos = 0, mSize = 0;
    std::size_t mRead = 0;  // characters taken from the stream
    bool mAtEnd = false;
    int mLinesEnded = 0;     // line breaks passed
    bool mLineOpen = false;  // characters read since the last line break
    int mLineNo = 0;
};
