#include "driver/InterruptCleanup.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

// A signal handler can reach nothing else: the one global of this unit.
std::atomic<const char*> gTemporary{nullptr};

// Every signal whose default action ends the process and that may arrive
// while a decoy is written. SIGPROF and SIGVTALRM belong to profilers.
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

extern "C" void removeAndRaise(int signal) {
    if (const char* path = gTemporary.exchange(nullptr)) unlink(path);
    // SA_RESETHAND restored the default action: end as the signal asks.
    std::raise(signal);
}

}  // namespace

void removeTemporaryDecoyOnInterrupt() {
    struct sigaction action = {};
    action.sa_handler = removeAndRaise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : kEndingSignals) {
        struct sigaction previous = {};
        // A shell that started the run in the background ignores SIGINT for
        // it, nohup SIGHUP: those choices stay, as does a handler already set.
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
        sigaction(signal, &action, nullptr);
    }
}

void setTemporaryDecoy(const char* path) { gTemporary.store(path); }

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &mPrevious);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &mPrevious, nullptr); }
