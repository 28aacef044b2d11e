// Removal of the hidden temporary decoy file when a signal ends a run: only
// complete decoys remain in the output folder.
#pragma once

#include <signal.h>

// Installs the handlers (main, once) for the signals that end a process from
// outside: SIGINT, SIGTERM, SIGHUP (a closed terminal), SIGQUIT, SIGPIPE (a
// reader gone), SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU and SIGXFSZ (limits of
// time and file size). A handled signal removes the file registered below,
// then ends the process as the signal would have. A signal the process
// inherited as ignored or handled stays so.
void removeTemporaryDecoyOnInterrupt();

// The temporary file being written, or null when none; the text must stay
// valid until it is replaced or cleared. One file at a time.
void setTemporaryDecoy(const char* path);

// Holds those signals back while it lives (they arrive when it ends): for
// creating a temporary file and registering it as one step.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t mPrevious;
};
