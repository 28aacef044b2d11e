/*
 * Turns line-oriented text streams into the run's sequence string, confidence digits, profile
 * blocks and fragment coordinates. The readers share no state and start at the stream's current
 * position, so a stream must be fresh for line numbers and header skipping to be right. Damage is
 * handled in two ways: a bad sequence letter, missing confidences or a damaged fragment library
 * throw FatalError, while a profile of the wrong length is logged and returned empty. The
 * overloads that take a residue count wrap a plain parser and add that check.
 */
#include "driver/ProteinInputs.h"

#include "common/FatalError.h"
#include "common/StringUtil.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

namespace {

bool isCommentOrEmpty(const std::string& trimmed) {
    return trimmed.empty() || trimmed[0] == '>' || trimmed[0] == '#';
}

// Letters that name no amino acid; the residue tables hold a placeholder for them.
bool isPlaceholderLetter(char c) {
    return c == 'B' || c == 'J' || c == 'O' || c == 'U' || c == 'X' || c == 'Z';
}

// Gives a character for an error message: 'x' in quotes when it can be printed, otherwise its
// code, such as byte 0x07. The cast to unsigned char is needed because isprint is undefined for
// negative values, which a byte above 127 has where char is signed.
std::string describeChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isprint(u)) return std::string("'") + c + "'";
    char code[16];
    std::snprintf(code, sizeof code, "byte 0x%02x", u);
    return code;
}

bool isBlankLine(const std::string& line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string readSequenceLines(std::istream& in) {
    std::string text, line;
    while (readLine(in, line)) {
        trim(line);
        if (!isCommentOrEmpty(line)) text += line;
    }
    return text;
}

std::string readProteinSequence(std::istream& in, const std::string& source, std::ostream& log) {
    std::string seq, line;
    bool placeholderSeen = false;
    // The counter advances on skipped lines too, because continue still runs the increment, so a
    // message names the line as an editor shows it.
    for (int lineNo = 1; readLine(in, line); ++lineNo) {
        trim(line);
        if (isCommentOrEmpty(line)) continue;
        for (char c : line) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Trimming clears only the ends of the line, so a space between letters is refused
            // just like a digit or a gap sign.
            if (upper < 'A' || upper > 'Z' || !std::isalpha(static_cast<unsigned char>(c)))
                throw FatalError(tabledamage::refusal(source, lineNo, describeChar(c) + " is not an amino-acid letter"));
            // Only a flag is set here, so the warning appears once after the loop however many
            // such letters there are.
            placeholderSeen = placeholderSeen || isPlaceholderLetter(upper);
            seq += upper;
        }
    }
    if (placeholderSeen)
        log << source << ": warning: the letters B, J, O, U, X and Z name no amino acid; "
            << "their residues are written as XXX" << std::endl;
    return seq;
}

std::vector<int> readConfidences(std::istream& in) {
    static const std::string kTag = "Conf: ";
    std::vector<int> values;
    std::string line;
    while (readLine(in, line)) {
        trim(line);
        // The tag ends in a space, and trimming has removed trailing blanks, so a "Conf:" line
        // without values does not match and adds nothing.
        if (isCommentOrEmpty(line) || line.compare(0, kTag.size(), kTag) != 0) continue;
        for (std::size_t k = kTag.size(); k < line.size(); ++k) {
            const char c = line[k];
            // A character that is not a digit still takes up a position: "Conf: 98 7" gives 9, 8,
            // 0, 7. Dropping it would shift the later values onto the wrong residues.
            values.push_back(c >= '0' && c <= '9' ? c - '0' : 0);
        }
    }
    return values;
}

std::vector<int> readConfidences(std::istream& in, const std::string& source, std::size_t residues) {
    std::vector<int> values = readConfidences(in);
    // Only a shortage is refused. Surplus values stay in the result, so its size may exceed the
    // residue count.
    if (values.size() < residues)
        throw FatalError(source + ": holds " + std::to_string(values.size()) +
                         " confidence values (\"Conf: \" lines); the sequence has " + std::to_string(residues) +
                         " residues");
    return values;
}

namespace {

// The profile blocks of a ".psp" file, each with the number of its line.
struct ProfileBlocks {
    std::vector<std::string> blocks;
    std::vector<int> lines;
};

// Keeps blocks and lines in step: entry i of both comes from the same input line. A stream that
// ends within the three header lines gives two empty lists.
ProfileBlocks readNumberedProfileBlocks(std::istream& in) {
    ProfileBlocks read;
    std::string line;
    int lineNo = 0;
    for (; lineNo < 3; ++lineNo)
        if (!readLine(in, line)) return read;
    while (readLine(in, line)) {
        ++lineNo;
        // The length test must come before substr, which throws when its start lies past the end
        // of the string.
        if (line.size() < 150) continue;
        read.blocks.push_back(line.substr(71, 80));
        read.lines.push_back(lineNo);
    }
    return read;
}

}  // namespace

std::vector<std::string> readProfileBlocks(std::istream& in, const std::string& source, std::size_t residues,
                                           std::ostream& log) {
    ProfileBlocks read = readNumberedProfileBlocks(in);
    if (read.blocks.size() < residues) {
        // An empty result is how the caller learns that there is no profile; a partial one is not
        // returned.
        log << source << ": holds " << read.blocks.size()
            << " profile lines (150 characters or more); the sequence has " << residues
            << " residues; the run goes on without the profile" << std::endl;
        read.blocks.clear();
    } else if (read.blocks.size() > residues) {
        // A row given twice shifts every later residue's profile by one.
        log << source << ":" << read.lines[residues] << ": warning: a profile line (150 characters or more) beyond the "
            << residues << " residues of the sequence (" << read.blocks.size()
            << " in all); the run goes on without the profile" << std::endl;
        read.blocks.clear();
    }
    // The move is written out because a member of a local struct is not moved implicitly on
    // return; without it the strings would be copied.
    return std::move(read.blocks);
}

std::vector<std::string> readProfileBlocks(std::istream& in) { return readNumberedProfileBlocks(in).blocks; }

std::vector<std::vector<std::array<double, 3>>> readFragmentLibrary(std::istream& in, const std::string& source,
                                                                    int libLen, int fragLen) {
    // A count of zero or less becomes 0 before the conversion to an unsigned size. Then wanted is
    // 0, the reading loop does not run, and the division by nRecords below is not reached.
    const std::size_t nFragments = libLen > 0 ? static_cast<std::size_t>(libLen) : 0;
    const std::size_t nRecords = fragLen > 0 ? static_cast<std::size_t>(fragLen) : 0;
    std::vector<std::vector<std::array<double, 3>>> library(
        nFragments, std::vector<std::array<double, 3>>(nRecords, std::array<double, 3>{0.0, 0.0, 0.0}));

    std::string line;
    int lineNo = 0;
    // A file that ends inside the header is not reported here; the record count after the loop
    // catches it.
    for (int header = 0; header < 20 && readLine(in, line); ++header) ++lineNo;

    const std::size_t wanted = nFragments * nRecords;
    std::size_t read = 0;
    // The count is tested first, so nothing after the last wanted record is read or checked.
    while (read < wanted && readLine(in, line)) {
        ++lineNo;
        if ((!line.empty() && line[0] == '*') || (line.size() > 3 && line[3] == '-') || isBlankLine(line))
            continue;
        double x = 0.0, y = 0.0, z = 0.0;
        // The finiteness tests are needed because %lf also accepts "nan" and "inf". Text after the
        // third number is ignored.
        if (std::sscanf(line.c_str(), "%lf%lf%lf", &x, &y, &z) != 3 || !std::isfinite(x) ||
            !std::isfinite(y) || !std::isfinite(z))
            throw FatalError(tabledamage::refusal(source, lineNo, "expected three coordinates"));
        // Records fill one fragment after another: with fragLen 5, the record counted 7 from 0
        // goes to fragment 1, position 2.
        library[read / nRecords][read % nRecords] = {x, y, z};
        ++read;
    }
    // A library cut short would hand the relabelling fragments of zeros; the
    // run cannot go on without the records, as without the file.
    if (read < wanted)
        throw FatalError(source + ": holds " + std::to_string(read) + " of the " + std::to_string(wanted) +
                         " fragment records (libLen " + std::to_string(nFragments) + " x fragLen " +
                         std::to_string(nRecords) + ")");
    return library;
}
