// What the tests of damaged inputs share: the damage of random bytes, and
// how a run's output is read for what it says of a file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace damagedrun {

// 4 kB of bytes from a fixed linear congruential sequence.
inline std::string randomBytes(std::uint32_t seed = 12345) {
    std::string bytes(4096, '\0');
    std::uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

inline bool sanitizerReport(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos;
}

// The last 1,500 characters: enough of a run's output for a message.
inline std::string tail(const std::string& text) { return text.substr(text.size() > 1500 ? text.size() - 1500 : 0); }

// The file name without its folders.
inline std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lines of a run's output that name file.
inline std::vector<std::string> linesNaming(const std::string& text, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(file) != std::string::npos) lines.push_back(line);
    return lines;
}

// Whether a run's output says something of the file (by its name without
// folders) that the plain run's does not: a warning, not the announcement
// every reading of the file prints.
inline bool warnsOf(const std::string& output, const std::string& plainOutput, const std::string& file) {
    const std::vector<std::string> plain = linesNaming(plainOutput, baseName(file));
    for (const std::string& line : linesNaming(output, baseName(file)))
        if (std::find(plain.begin(), plain.end(), line) == plain.end()) return true;
    return false;
}

}  // namespace damagedrun
