#include "common/InputFile.h"

#include "common/FatalError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Ends the run at the first line of more than longest characters; a read
// error ends the scan and is left to the reader.
void checkLineLengths(int fd, const std::string& path, std::size_t longest) {
    char buffer[1 << 16];
    std::size_t run = 0;  // characters of the current line so far
    long line = 1;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const char* p = buffer;
        const char* const end = buffer + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            run += static_cast<std::size_t>((lf ? lf : end) - p);
            if (run > longest)
                failInput(path + ":" + std::to_string(line), "a line longer than " + std::to_string(longest) + " characters");
            if (!lf) break;
            run = 0;
            ++line;
            p = lf + 1;
        }
    }
}

}  // namespace

std::ifstream openInputFile(const std::string& path, std::size_t longestLine) {
    std::ifstream in;
    {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer.
        const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
        struct stat st;
        if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            in.setstate(std::ios::failbit);
            return in;
        }
        checkLineLengths(file.fd, path, longestLine);
    }
    in.open(path);
    return in;
}

std::string notARegularFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return S_ISDIR(st.st_mode) ? "a directory" : "a special file";
}
