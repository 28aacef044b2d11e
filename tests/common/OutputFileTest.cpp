// Output files appear complete or not at all: a signal that ends the run
// while one is written removes its temporary file, whichever ending signal
// it is, and a handler or an ignored signal the process was given stays.
#include "common/InterruptCleanup.h"
#include "common/OutputFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

struct Folder {
    Folder() {
        char pattern[] = "/tmp/tessarin-output-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path = made ? made : "";
    }
    ~Folder() {
        if (!path.empty()) {
            EXPECT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
        }
    }
    // Every entry, hidden ones included.
    std::set<std::string> files() const {
        std::set<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.insert(n);
            }
            closedir(d);
        }
        return names;
    }
    std::string path;
};

// The wait status of a child process that runs body and then exits with 0.
int inChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit noCore = {0, 0};  // SIGQUIT, SIGXCPU and SIGXFSZ would dump one
        setrlimit(RLIMIT_CORE, &noCore);
        body();
        _exit(0);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) ADD_FAILURE() << "no child process";
    return status;
}

bool endedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

TEST(OutputFile, CommittedOrAbandoned) {
    Folder f;
    {
        OutputFile done(f.path + "/done.txt");
        done.stream() << "complete\n";
        done.commit();
        OutputFile left(f.path + "/left.txt");
        left.stream() << "half";
    }
    EXPECT_EQ(f.files(), std::set<std::string>{"done.txt"});
    std::ifstream in(f.path + "/done.txt");
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line == "complete");
}

// Two files being written (a decoy and a table, say) and one finished: the
// signal removes both temporary files, keeps the finished one and ends the
// process as it would have without the handlers.
TEST(OutputFile, AnEndingSignalMidWriteRemovesTheTemporaryFiles) {
    for (int signal : kEndingSignals) {
        Folder f;
        const int status = inChild([&] {
            removeTemporaryFilesOnInterrupt();
            OutputFile done(f.path + "/done.txt");
            done.stream() << "complete\n";
            done.commit();
            OutputFile first(f.path + "/first.txt"), second(f.path + "/second.txt");
            first.stream() << "half a file" << std::flush;
            raise(signal);
            _exit(4);  // the signal did not end the process
        });
        EXPECT_TRUE(endedBy(status, signal)) << strsignal(signal) << ": status " << status;
        EXPECT_EQ(f.files(), std::set<std::string>{"done.txt"}) << strsignal(signal);
    }
}

// The handler blocks every ending signal while it runs: a second one must
// not cut the removal short.
TEST(OutputFile, TheHandlerHoldsBackTheOtherEndingSignals) {
    const int status = inChild([] {
        removeTemporaryFilesOnInterrupt();
        for (int signal : kEndingSignals) {
            struct sigaction installed = {};
            if (sigaction(signal, nullptr, &installed) != 0 || installed.sa_handler == SIG_DFL) _exit(10);
            for (int other : kEndingSignals)
                if (sigismember(&installed.sa_mask, other) != 1) _exit(11);
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A handler the caller set stays: the caller's handler runs, not the removal.
TEST(OutputFile, AHandlerTheCallerSetStays) {
    Folder f;
    const int status = inChild([&] {
        std::signal(SIGUSR1, [](int) { _exit(7); });
        removeTemporaryFilesOnInterrupt();
        OutputFile file(f.path + "/p.txt");
        raise(SIGUSR1);
        _exit(4);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    ASSERT_EQ(f.files().size(), 1u);  // the temporary file, which the caller's handler left
    EXPECT_EQ(f.files().begin()->rfind(".tessarin-output-", 0), 0u) << *f.files().begin();
}

}  // namespace
