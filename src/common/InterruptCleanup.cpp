#include "common/InterruptCleanup.h"

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace {

// A signal handler can reach nothing else: the one global of this unit.
constexpr int kSlots = 8;
std::atomic<const char*> gTemporary[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free, "a handler reads the slots");

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void removeAndRaise(int signal) {
    for (std::atomic<const char*>& slot : gTemporary)
        if (const char* path = slot.exchange(nullptr)) unlink(path);
    // SA_RESETHAND restored the default action: end as the signal asks. The
    // signal is blocked while the handler runs and arrives when it returns.
    std::raise(signal);
}

}  // namespace

void removeTemporaryFilesOnInterrupt() {
    struct sigaction action = {};
    action.sa_handler = removeAndRaise;
    // A second ending signal must not re-enter the handler half-way and end
    // the process before every file is removed.
    action.sa_mask = endingSignals();
    action.sa_flags = SA_RESETHAND;
    for (int signal : kEndingSignals) {
        struct sigaction previous = {};
        // A shell that started the run in the background ignores SIGINT for
        // it, nohup SIGHUP: those choices stay, as does a handler already set.
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool registerTemporaryFile(const char* path) {
    for (std::atomic<const char*>& slot : gTemporary) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path)) return true;
    }
    return false;
}

void forgetTemporaryFile(const char* path) {
    for (std::atomic<const char*>& slot : gTemporary) {
        const char* held = path;
        if (slot.compare_exchange_strong(held, nullptr)) return;
    }
}

InterruptsHeld::InterruptsHeld() {
    const sigset_t held = endingSignals();
    sigprocmask(SIG_BLOCK, &held, &mPrevious);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &mPrevious, nullptr); }
