// FatalError: the one way a fatal input, configuration or data problem leaves
// library code. It carries the exact text to print, the stream it belongs on
// and the exit status; the program's main prints it and exits with it, so the
// libraries stay testable without death tests.
#pragma once

#include <stdexcept>
#include <string>

enum class ErrorStream { Stdout, Stderr };

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message, int status = 1,
                        ErrorStream stream = ErrorStream::Stderr)
        : std::runtime_error(message), mStatus(status == 0 ? 1 : status), mStream(stream) {}

    // A fatal error never reports success: a status of 0 becomes 1.
    int status() const { return mStatus; }
    ErrorStream stream() const { return mStream; }

private:
    int mStatus;
    ErrorStream mStream;
};

// Ends the run from library code: "<source>: <what>" on standard error, status 1.
[[noreturn]] inline void failInput(const std::string& source, const std::string& what) {
    throw FatalError(source + ": " + what);
}
