// Removal of the hidden temporary decoy file when SIGINT or SIGTERM ends a
// run: only complete decoys remain in the output folder.
#pragma once

#include <signal.h>

// Installs the handlers (main, once). A handled signal removes the file
// registered below, then ends the process as the signal would have.
void removeTemporaryDecoyOnInterrupt();

// The temporary file being written, or null when none; the text must stay
// valid until it is replaced or cleared. One file at a time.
void setTemporaryDecoy(const char* path);

// Holds SIGINT and SIGTERM back while it lives (they arrive when it ends):
// for creating a temporary file and registering it as one step.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t mPrevious;
};
