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
    while (readLine(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++n;
        const strtokenizer tok(line, " \t");
        if (tok.count_tokens() == 1) {
            err << "Bad TRN file: " << path << ".trn" << std::endl;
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
    if (labels.size() == before) {
        err << "Empty TRN file: " << path << std::endl;
        return false;
    }
    return true;
}

void readPSPFile(std::istream& in, std::vector<std::string>& rows) {
    std::string line;
    for (int skipped = 0; skipped < 3 && readLine(in, line); ++skipped) {
    }
    while (readLine(in, line))
        if (line.size() >= 100) rows.push_back(line);
}

void readSSFile(std::istream& in, std::vector<std::string>& lines, int ssMode) {
    std::string line;
    if (ssMode == 1)
        for (int skipped = 0; skipped < 2 && readLine(in, line); ++skipped) {
        }
    while (readLine(in, line))
        if (line.size() > 9) lines.push_back(line);
}

bool readHHM_neff(std::istream& in, const std::string& path, std::vector<std::string>& values, std::ostream& err) {
    std::string line;
    int lineNo = 0;
    auto next = [&](std::string& text) {
        if (!readLine(in, text)) return false;
        ++lineNo;
        return true;
    };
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
            err << path << ":" << lineNo << ": Neff field \"" << field << "\" is not a number" << std::endl;
            return false;
        }
        const float neff = static_cast<float>(thousandths / 1000.0);
        values.push_back(formatNumber("%5f", neff));
        next(line);  // the blank separator
    }
    return true;
}

void readChemical(std::istream& in, std::vector<std::string>& lines) {
    std::string line;
    while (readLine(in, line))
        if (line.size() >= 100) lines.push_back(line);
}

std::string formatNumber(const char* format, double value) {
    const int size = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
    std::snprintf(&text[0], text.size(), format, value);
    text.resize(text.size() - 1);
    return text;
}
