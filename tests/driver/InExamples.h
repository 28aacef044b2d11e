// Runs code in the example folder, where the energy terms find their tables
// under ./config as a run of the example does, with their loading lines kept
// off the log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace examplefolder {

inline const std::string& path() {
    static const std::string p = std::string(TESSARIN_TEST_DATA) + "/../../examples";
    return p;
}

template <class F>
auto inExamples(F f) {
    char* cwd = getcwd(nullptr, 0);
    const std::string previous = cwd;
    std::free(cwd);
    if (chdir(path().c_str()) != 0) throw std::runtime_error("no folder " + path());
    testing::internal::CaptureStderr();
    auto result = f();
    testing::internal::GetCapturedStderr();
    if (chdir(previous.c_str()) != 0) throw std::runtime_error("cannot return to " + previous);
    return result;
}

}  // namespace examplefolder
