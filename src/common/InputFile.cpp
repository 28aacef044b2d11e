#include "common/InputFile.h"

#include "common/FatalError.h"
#include "common/TableDamage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

const char* const kNulByte = "a NUL byte, which no text file holds; the file is read as missing";

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Ends the run at the first line of more than longest characters; returns
// the line of the first NUL byte, 0 when there is none. The scan stops at
// that byte when stopAtNul, as the file is not read then. A read error ends
// the scan and is left to the reader.
long scanLines(int fd, const std::string& path, std::size_t longest, bool stopAtNul) {
    char buffer[1 << 16];
    std::size_t run = 0;  // characters of the current line so far
    long line = 1;
    long nulLine = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return nulLine;
        const char* p = buffer;
        const char* const end = buffer + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const std::size_t length = static_cast<std::size_t>((lf ? lf : end) - p);
            if (nulLine == 0 && std::memchr(p, '\0', length) != nullptr) {
                nulLine = line;
                if (stopAtNul) return nulLine;
            }
            run += length;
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

std::ifstream openInputFile(const std::string& path, std::size_t longestLine, NulBytes nul) {
    std::ifstream in;
    {
        // Without O_NONBLOCK, opening a FIFO would wait for a writer.
        const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
        struct stat st;
        if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            in.setstate(std::ios::failbit);
            return in;
        }
        // A NUL byte marks a file overwritten or not text at all; read up
        // to it, a table would come out cut or its numbers cut short.
        const long nulLine = scanLines(file.fd, path, longestLine, nul == NulBytes::ReadAsMissing);
        if (nulLine != 0 && nul == NulBytes::ReadAsMissing) {
            std::cerr << tabledamage::warning(path, static_cast<int>(nulLine), kNulByte) << std::endl;
            in.setstate(std::ios::failbit);
            return in;
        }
    }
    in.open(path);
    return in;
}

std::string notARegularFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    return S_ISDIR(st.st_mode) ? "a directory" : "a special file";
}
