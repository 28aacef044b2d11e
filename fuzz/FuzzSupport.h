// What every fuzz target shares: the input as text or as a file, quiet
// standard streams, and the one rule of the targets, that a reader's fatal
// error (FatalError, or any std::exception a reader lets through) is an
// answer, not a finding. Only crashes, hangs, leaks and sanitizer reports
// count.
#pragma once

#include "common/FatalError.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace fuzz {

// A stream buffer that swallows everything: the readers' progress and
// warning lines would cost most of the run's time.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline std::ostream& null() {
    static NullBuffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

// Sends std::cout and std::cerr to the null buffer once per process.
inline void quietStandardStreams() {
    static const bool done = [] {
        std::cout.rdbuf(null().rdbuf());
        std::cerr.rdbuf(null().rdbuf());
        return true;
    }();
    (void)done;
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs one reader call; its refusals end the input's run quietly.
template <class F>
void guarded(F&& call) {
    try {
        call();
    } catch (const FatalError&) {
    } catch (const std::exception&) {
    }
}

// A folder of this process's own under the temporary directory, for readers
// that take a path; removed when the process ends.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessarin-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot create a scratch folder");
        mPath = pattern;
    }
    ~ScratchDir() {
        const std::string command = "rm -rf '" + mPath + "'";
        if (system(command.c_str()) != 0) {
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

    // Writes bytes to name inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string p = file(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Copies a fixture into the folder under name.
    std::string copy(const std::string& from, const std::string& name) const {
        std::ifstream in(from, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return write(name, bytes.str());
    }

private:
    std::string mPath;
};

// The one scratch folder of a fuzz process.
inline const ScratchDir& scratch() {
    static ScratchDir dir;
    return dir;
}

// Fixtures of the test suite, for the files a target keeps fixed.
inline std::string testData(const std::string& relative) { return std::string(TESSARIN_TEST_DATA) + "/" + relative; }
// Files of the example, for the tables a target keeps fixed.
inline std::string example(const std::string& relative) { return std::string(TESSARIN_EXAMPLES) + "/" + relative; }

}  // namespace fuzz
