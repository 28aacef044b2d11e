// Whole-line reading shared by every text reader: a line of any length, with
// one trailing carriage return removed so CRLF files read like LF files. And
// the rest of a stream in one string, for readers of large tables; and the
// sign of a file cut short where its format has no size to check; and the
// lines of a text whose NUL bytes are damage.
#pragma once

#include <istream>
#include <iterator>
#include <sstream>
#include <string>

inline bool readLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The number of characters left in a stream that can tell (a file, a string
// stream); 0 when it cannot. A reader sizes its tables by it.
inline std::size_t bytesLeft(std::istream& in) {
    std::size_t left = 0;
    const std::istream::pos_type here = in.tellg();
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        if (end != std::istream::pos_type(-1) && end > here) left = static_cast<std::size_t>(end - here);
        in.seekg(here);
    }
    in.clear();
    return left;
}

// Everything left in the stream. A file is read in one piece into a string
// of its size; a stream that cannot tell its size is copied through.
inline std::string readAll(std::istream& in) {
    std::string text;
    const std::istream::pos_type here = in.tellg();
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        in.seekg(here);
        if (end != std::istream::pos_type(-1) && end >= here) {
            text.resize(static_cast<std::size_t>(end - here));
            in.read(&text[0], static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<std::size_t>(in.gcount()));
            return text;
        }
    }
    in.clear();
    std::ostringstream whole;
    whole << in.rdbuf();
    return whole.str();
}

// The end of a last line that runs into the end of the stream without a
// line end (at most its last 40 characters), or "" when the stream is empty
// or ends with a line end, or cannot tell its size. A settings or
// configuration file has no count to measure it against: cut inside its
// last line, a value may be shortened ("30" to "3") and still read. The
// stream is left where it was.
inline std::string unendedLastLine(std::istream& in) {
    const std::istream::pos_type here = in.tellg();
    std::string tail;
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        const std::streamoff size = end == std::istream::pos_type(-1) ? 0 : std::streamoff(end);
        const std::streamoff window = size < 41 ? size : 41;
        if (window > 0 && in.seekg(-window, std::ios::end)) {
            tail.resize(static_cast<std::size_t>(window));
            in.read(&tail[0], window);
            tail.resize(static_cast<std::size_t>(in.gcount()));
        }
    }
    in.clear();
    if (here != std::istream::pos_type(-1)) in.seekg(here);
    if (tail.empty() || tail.back() == '\n') return "";
    const std::size_t lineEnd = tail.rfind('\n');
    tail = lineEnd == std::string::npos ? tail.substr(tail.size() > 40 ? 1 : 0) : tail.substr(lineEnd + 1);
    return tail.empty() ? std::string(1, ' ') : tail;
}

// Lines of a text, read as readLine reads them, for a reader that keeps or
// copies them: no text file holds a NUL byte (one marks a file overwritten
// or cut by binary data), so the first line holding one ends the reading as
// the end of the text does, and nulLine() says where it was.
class TextLines {
public:
    explicit TextLines(std::istream& in) : mIn(in) {}

    // The next line; false at the end and at a line holding a NUL byte.
    bool next(std::string& line) {
        if (mNulLine != 0 || !readLine(mIn, line)) return false;
        ++mLineNo;
        if (line.find('\0') == std::string::npos) return true;
        mNulLine = mLineNo;
        return false;
    }
    // The number of lines read, the one holding a NUL byte included.
    long lineNo() const { return mLineNo; }
    // The line (from 1) that held a NUL byte; 0 when none did.
    long nulLine() const { return mNulLine; }
    // "<source>:<line>: a NUL byte, which no text file holds", for that line.
    std::string nulProblem(const std::string& source) const {
        return source + ":" + std::to_string(mNulLine) + ": a NUL byte, which no text file holds";
    }

private:
    std::istream& mIn;
    long mLineNo = 0;
    long mNulLine = 0;
};
