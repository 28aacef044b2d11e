/*
 * Passes each write straight on to the wrapped buffer and notes whether the last character
 * accepted there ended a line, which startLine consults before adding a break.
 */
#include "common/LineStartTracker.h"

LineStartTracker::int_type LineStartTracker::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const int_type written = mTarget->sputc(traits_type::to_char_type(c));
    if (!traits_type::eq_int_type(written, traits_type::eof())) mAtLineStart = traits_type::to_char_type(c) == '\n';
    return written;
}

std::streamsize LineStartTracker::xsputn(const char* s, std::streamsize n) {
    const std::streamsize written = mTarget->sputn(s, n);
    // Only accepted characters count: if the target takes two of "ab\n", the line is still open.
    if (written > 0) mAtLineStart = s[written - 1] == '\n';
    return written;
}

int LineStartTracker::sync() { return mTarget->pubsync(); }

TrackedStream::TrackedStream(std::ostream& stream)
    : mStream(stream), mOriginal(stream.rdbuf()), mTracker(mOriginal) {
    mStream.rdbuf(&mTracker);
}

TrackedStream::~TrackedStream() {
    mStream.flush();
    mStream.rdbuf(mOriginal);
}

void TrackedStream::startLine() {
    if (!mTracker.atLineStart()) mStream << '\n';
}
