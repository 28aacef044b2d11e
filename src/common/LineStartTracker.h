// LineStartTracker: a stream buffer that passes everything on to another one
// and remembers whether the text so far ends a line, so that a fatal message
// can start on a line of its own after progress text that did not end one.
#pragma once

#include <ostream>
#include <streambuf>

class LineStartTracker : public std::streambuf {
public:
    explicit LineStartTracker(std::streambuf* target) : mTarget(target) {}

    // True before anything is written and after a line end.
    bool atLineStart() const { return mAtLineStart; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    std::streambuf* mTarget;
    bool mAtLineStart = true;
};

// Puts a tracker between a stream and its buffer for as long as it lives.
class TrackedStream {
public:
    explicit TrackedStream(std::ostream& stream);
    ~TrackedStream();
    TrackedStream(const TrackedStream&) = delete;
    TrackedStream& operator=(const TrackedStream&) = delete;

    // Ends the current line when text is pending on it.
    void startLine();

private:
    std::ostream& mStream;
    std::streambuf* mOriginal;
    LineStartTracker mTracker;
};
