// What the tests of damaged inputs share: the damage of random bytes, how
// a run's output is read for what it says of a file, and what a refusal is.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace damagedrun {

// 4 kB of bytes from a fixed linear congruential sequence, without NUL
// bytes: a file holding one is not read at all, and these bytes are to
// reach the readers.
inline std::string randomBytes(std::uint32_t seed = 12345) {
    std::string bytes(4096, '\0');
    std::uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
        if (c == '\0') c = '\x01';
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

// Whether line names file as whole path components: "probT.txt" is named
// in "run/probT.txt: empty" but not in "2probT.txt" or "probT.txt.bak".
inline bool names(const std::string& line, const std::string& file) {
    auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("._-+~", c));
    };
    auto endsAt = [&](std::size_t at) {
        if (at == line.size() || !nameChar(line[at])) return true;
        // A sentence's full stop after the name.
        return line[at] == '.' && (at + 1 == line.size() || !nameChar(line[at + 1]));
    };
    if (file.empty()) return false;
    for (std::size_t at = line.find(file); at != std::string::npos; at = line.find(file, at + 1))
        if ((at == 0 || !nameChar(line[at - 1])) && endsAt(at + file.size())) return true;
    return false;
}

// The lines of a run's output that name file.
inline std::vector<std::string> linesNaming(const std::string& text, const std::string& file) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (names(line, file)) lines.push_back(line);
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

// A run as the damage tests see it: the raw wait status, what it printed
// and the entries it left in its output folder.
struct Ending {
    int raw = -1;
    std::string output;
    std::vector<std::string> entries;
};

// Why the run is not a refusal of file, or "" when it is one. A refusal
// exits with status 1 (255 where the program ends with -1, when
// minusOneAllowed), never by a signal or by the time limit's 124; leaves
// nothing in its output folder, neither decoy nor temporary file; and
// prints a line naming the file that the plain run does not print (every
// reading of a file may announce it, so a line the plain run has says
// nothing of the damage).
inline std::string refusalFault(const Ending& run, const std::string& plainOutput, const std::string& file,
                                bool minusOneAllowed = false) {
    std::ostringstream fault;
    if (WIFSIGNALED(run.raw))
        fault << "killed by signal " << WTERMSIG(run.raw) << " (" << strsignal(WTERMSIG(run.raw)) << "); ";
    else if (!WIFEXITED(run.raw))
        fault << "wait status " << run.raw << "; ";
    else if (WEXITSTATUS(run.raw) == 124)
        fault << "status 124: the time limit ended it; ";
    else if (WEXITSTATUS(run.raw) != 1 && !(minusOneAllowed && WEXITSTATUS(run.raw) == 255))
        fault << "status " << WEXITSTATUS(run.raw) << " where a refusal ends with 1"
              << (minusOneAllowed ? " or 255" : "") << "; ";
    if (!run.entries.empty()) {
        fault << "left " << run.entries.size() << " entries in the output folder (";
        for (std::size_t i = 0; i < run.entries.size(); ++i) fault << (i ? ", " : "") << baseName(run.entries[i]);
        fault << "); ";
    }
    if (!warnsOf(run.output, plainOutput, file))
        fault << "no line names " << baseName(file) << " that the plain run lacks; ";
    std::string text = fault.str();
    return text.empty() ? text : text.substr(0, text.size() - 2);
}

}  // namespace damagedrun
