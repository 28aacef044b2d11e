#include "MergeInputs.h"

#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

std::string torsionLabel(const std::string& token) {
    if (token == "d0" || token == "-1") return "100";
    if (!token.empty() && !std::isdigit(static_cast<unsigned char>(token[0]))) return token.substr(1);
    return token;
}

std::string cantOpenMessage(const std::string& path) {
    std::string reason = notARegularFile(path);
    if (reason.empty()) {
        // Opened again for the system's reason: a missing file, a name too long, no permission.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            reason = std::strerror(errno);
        } else {
            close(fd);
            reason = "not readable";
        }
    }
    return "Can't open file: " + path + " (" + reason + ")";
}

bool ReadTRNFile(std::istream& in, const std::string& path, std::vector<std::string>& labels, int labelColumn,
                 std::ostream& err) {
    if (labelColumn < 0) return true;
    // Computed wide: a column near the int range must not wrap to a small one.
    const long long column = 13LL + labelColumn;
    std::string line;
    int n = 0;
    const std::size_t before = labels.size();
    TextLines lines(in);
    while (lines.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        ++n;
        const strtokenizer tok(line, " \t");
        if (tok.count_tokens() == 1) {
            // The message names no file that exists; the next line does.
            err << "Bad TRN file: " << path << ".trn" << std::endl;
            err << path << ":" << lines.lineNo() << ": a torsion line of one field; it holds at least 5" << std::endl;
            return false;
        }
        if (tok.count_tokens() < 5) {
            err << "Bad TRN file: " << path << " at line #" << n << std::endl;
            return false;
        }
        // A line without the label column would give an empty label and
        // shift every label after it against the rows.
        if (column >= tok.count_tokens()) {
            err << "Bad TRN file: " << path << " at line #" << n << ": no label in column " << column << std::endl;
            return false;
        }
        labels.push_back(torsionLabel(tok.token(static_cast<int>(column))));
    }
    if (lines.nulLine() != 0) {
        err << lines.nulProblem(path) << std::endl;
        return false;
    }
    if (labels.size() == before) {
        err << "Empty TRN file: " << path << std::endl;
        return false;
    }
    return true;
}

namespace {

// The lines after the first `skip` whose length passes `keep`, appended to
// kept; false, with the line on err, at a NUL byte (header lines included).
template <typename Keep>
bool readKeptLines(std::istream& in, const std::string& path, int skip, Keep keep, std::vector<std::string>& kept,
                   std::ostream& err) {
    TextLines lines(in);
    std::string line;
    while (lines.next(line))
        if (lines.lineNo() > skip && keep(line.size())) kept.push_back(line);
    if (lines.nulLine() == 0) return true;
    err << lines.nulProblem(path) << std::endl;
    return false;
}

}  // namespace

bool readPSPFile(std::istream& in, const std::string& path, std::vector<std::string>& rows, std::ostream& err) {
    return readKeptLines(in, path, 3, [](std::size_t length) { return length >= 100; }, rows, err);
}

bool readSSFile(std::istream& in, const std::string& path, std::vector<std::string>& lines, int ssMode,
                std::ostream& err) {
    return readKeptLines(in, path, ssMode == 1 ? 2 : 0, [](std::size_t length) { return length > 9; }, lines, err);
}

bool readHHM_neff(std::istream& in, const std::string& path, std::vector<std::string>& values, std::ostream& err) {
    std::string line;
    TextLines lines(in);
    const auto next = [&lines](std::string& text) { return lines.next(text); };
    while (next(line) && line != "#") {
    }
    // The NULL line, the HMM header, the transition header and the begin state's transitions.
    for (int skipped = 0; skipped < 4 && next(line); ++skipped) {
    }
    std::string transitions;
    while (next(line)) {  // a match state's emission line
        if (!next(transitions)) transitions.clear();
        const std::string field = strtokenizer(transitions, " \t").token(7);
        if (field.empty()) break;
        double thousandths = 0;
        if (!parseDouble(field, thousandths)) {
            err << path << ":" << lines.lineNo() << ": Neff field \"" << field << "\" is not a number" << std::endl;
            return false;
        }
        const float neff = static_cast<float>(thousandths / 1000.0);
        values.push_back(formatNumber("%5f", neff));
        next(line);  // the blank separator
    }
    if (lines.nulLine() == 0) return true;
    err << lines.nulProblem(path) << std::endl;
    return false;
}

bool readChemical(std::istream& in, const std::string& path, std::vector<std::string>& lines, std::ostream& err) {
    return readKeptLines(in, path, 0, [](std::size_t length) { return length >= 100; }, lines, err);
}

std::string formatNumber(const char* format, double value) {
    const int size = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, value);
    text.resize(text.size() - 1);
    return text;
}
