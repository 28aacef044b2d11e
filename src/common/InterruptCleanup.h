// Removal of hidden temporary files when a signal ends a run: a file written
// under a temporary name and renamed when complete (an output file, a decoy)
// must not outlive a run that a signal stopped half-way.
#pragma once

#include <signal.h>

// The signals that end a process from outside and may arrive while a file is
// written: SIGINT, SIGTERM, SIGHUP (a closed terminal), SIGQUIT, SIGPIPE (a
// reader gone), SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU and SIGXFSZ (limits of
// time and file size). SIGPROF and SIGVTALRM belong to profilers.
inline constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                         SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// Installs the handlers (main, once) for the ending signals. A handled
// signal removes every registered file, then ends the process as the signal
// would have; the other ending signals wait while it runs. A signal the
// process inherited as ignored or handled stays so.
void removeTemporaryFilesOnInterrupt();

// The files a signal removes: a path is registered while its file is being
// written and forgotten once the file is renamed or removed. The text must
// stay valid until it is forgotten. A handful of files at a time (one output
// file and one decoy at most today); a registration beyond that is refused
// (false) and its file stays behind after a signal.
bool registerTemporaryFile(const char* path);
void forgetTemporaryFile(const char* path);

// Holds the ending signals back while it lives (they arrive when it ends):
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
