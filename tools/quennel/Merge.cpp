/*
 * Joins the per-residue inputs of each protein into rows of numbers, for training or for sampling.
 * Merge walks the name list and passes each usable name to ProteinMerge::run, which reads the
 * protein's files into a ProteinData and has buildRow make one row per profile line. Labelled runs
 * append every protein to the one training stream; other runs write a pretag file for each
 * protein. Bad input for one protein drops that protein with a message on err, whereas a property
 * matrix that cannot be read ends the run.
 */
#include "Merge.h"

#include "MergeInputs.h"
#include "ProteinList.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/OutputFile.h"
#include "common/PrintableText.h"
#include "common/strtokenizer.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

// A relative name, opened as it stands: it is looked for in the working directory and not under
// the data folder.
const char* const kPropertyMatrixFile = "p.p2.c.k.mat";

namespace {

// A letter's place in this string is the index of its line in the property matrix: A is 0, R is 1,
// C is 4. Changing the order would silently give residues the properties of others.
const std::string kResidueLetters = "ARNDCQEGHILKMFPSTWYV";
const std::string kPretagExtension = ".pretag";

// A PSI-BLAST ASCII profile row: position, residue, 20 scores, 20
// percentages, information and relative weight.
constexpr int kProfileTokens = 44;
// Fewer residues than this make no useful training or sampling window.
constexpr std::size_t kMinResidues = 30;

// Every input's lines are read through TextLines, which refuses a NUL byte
// naming its line, and the protein is dropped as for a missing file.
bool openInput(const std::string& path, std::ifstream& in, std::ostream& err) {
    in = openInputFile(path, kLongestInputLine, NulBytes::LeftToReader);
    if (in) return true;
    err << cantOpenMessage(path) << std::endl;
    return false;
}

// The newline is among the separators because the rows counted here end in one.
int fieldCount(const std::string& row) { return strtokenizer(row, " \t\n").count_tokens(); }

// The per-protein lists, empty for every protein.
struct ProteinData {
    // The lists run in parallel: element j of each belongs to residue j. run compares their
    // lengths before it accepts a protein, since buildRow indexes them without a check of its own.
    std::vector<std::string> labels, profile, ssLines, neff, rows;
};

// Holds references only, so the settings, the property lines and the error stream must outlive it.
// The state of a single protein lives in the ProteinData passed to run.
class ProteinMerge {
public:
    ProteinMerge(const MergeSettings& settings, const std::vector<std::string>& properties, std::ostream& err)
        : s(settings), properties(properties), err(err) {}

    // Reads the protein's files and builds its rows; false when it is dropped.
    bool run(const std::string& p, ProteinData& d) const {
        const std::string& D = s.dataDir;
        if (s.labelled()) {
            const std::string trn = D + "TRN/" + p + ".tor";
            std::ifstream in;
            if (!openInput(trn, in, err) || !ReadTRNFile(in, trn, d.labels, s.labelColumn, err)) return false;
        }

        const std::string psp = D + "PSP/" + p + ".psp";
        err << "psp file is: " << psp << "." << std::endl;
        {
            std::ifstream in;
            if (!openInput(psp, in, err) || !readPSPFile(in, psp, d.profile, err)) return false;
        }
        // Besides dropping short proteins, this guarantees that d.rows has a first element when
        // the row width is taken from it below.
        if (d.profile.size() < kMinResidues) {
            err << psp << ": " << d.profile.size() << " profile rows; at least " << kMinResidues << " are needed"
                << std::endl;
            return false;
        }

        if (s.addNeff) {
            const std::string hhm = D + "HMM/" + p + ".hhm";
            std::ifstream in;
            if (!openInput(hhm, in, err) || !readHHM_neff(in, hhm, d.neff, err)) return false;
            // buildRow takes neff[j] for each profile row, so a shorter list would be read past
            // its end and a longer one would belong to a different sequence.
            if (d.neff.size() != d.profile.size()) {
                err << "##length of PSP(" << d.profile.size() << ") != length of the HMM(" << d.neff.size() << ")"
                    << std::endl;
                return false;
            }
        }

        if (s.ssMode > 0) {
            // Mode 2 takes the file that q8Path names; any other positive mode takes the .ss2
            // file.
            const std::string ss = s.ssMode == 2 ? q8Path(D, p) : D + "PSIPRED-SS/" + p + ".ss2";
            err << "ss_file=" << ss << std::endl;
            std::ifstream in;
            if (!openInput(ss, in, err) || !readSSFile(in, ss, d.ssLines, s.ssMode, err)) return false;
            // The same rule as for neff: one line per profile row, checked before buildRow indexes
            // the lines.
            if (d.ssLines.size() != d.profile.size()) {
                err << "ERROR: SS and PSP size not match:" << d.profile.size() << " vs. " << d.ssLines.size()
                    << std::endl;
                return false;
            }
        }

        // Only points at the lists and settings, so the lists must be filled and checked by now.
        const RowSources sources{p, &s, &d.ssLines, &d.neff, &properties};
        std::string row;
        for (std::size_t j = 0; j < d.profile.size(); ++j) {
            if (!buildRow(d.profile[j], static_cast<int>(j), sources, row, err)) return false;
            d.rows.push_back(row);
        }
        // The sampler reads the rows as one stream of numbers of a fixed
        // width: a row of another width would shift every row after it.
        const int width = fieldCount(d.rows[0]);
        for (std::size_t j = 1; j < d.rows.size(); ++j) {
            if (fieldCount(d.rows[j]) != width) {
                err << p << ": row " << j << " has " << fieldCount(d.rows[j]) << " fields, row 0 has " << width
                    << std::endl;
                return false;
            }
        }

        if (s.labelled()) {
            const std::string trn = D + "TRN/" + p + ".tor";
            if (d.labels.size() < kMinResidues) {
                err << trn << ": " << d.labels.size() << " labels; at least " << kMinResidues << " are needed"
                    << std::endl;
                return false;
            }
            // Labels follow the rows in the training file, one per row.
            if (d.labels.size() != d.rows.size()) {
                err << "##length of PSP(" << d.rows.size() << ") != length of the TRN(" << d.labels.size() << ")"
                    << std::endl;
                return false;
            }
        }
        return true;
    }

private:
    const MergeSettings& s;
    const std::vector<std::string>& properties;
    std::ostream& err;
};

// The longest file name the folder takes.
long longestFileName(const std::string& folder) {
    // pathconf returns -1 on an error and also when there is no fixed limit; both fall back to
    // NAME_MAX.
    const long n = pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : NAME_MAX;
}

// Why the pretag file of a name cannot be created, or "" when it can be named.
std::string pretagNameProblem(const std::string& path, std::size_t nameLength, long longestName) {
    // The length includes the extension. Where the limit is 255, a protein name of 248 characters
    // just fits with the 7 of ".pretag", and one of 249 does not.
    if (nameLength > static_cast<std::size_t>(longestName))
        return "a file name of " + std::to_string(nameLength) + " characters, longer than the folder takes (" +
               std::to_string(longestName) + ")";
    // PATH_MAX counts the terminating NUL, so the longest usable path is one character shorter.
    if (path.size() >= PATH_MAX)
        return "a path of " + std::to_string(path.size()) + " characters, longer than the system takes (" +
               std::to_string(PATH_MAX - 1) + ")";
    return "";
}

void writeProtein(std::ostream& file, const ProteinData& d, bool labelled, std::ostream& err) {
    // Count line, the rows, then (labelled) one label per line.
    file << d.rows.size() << "\n";
    err << d.rows.size() << std::endl;
    // Rows already end in a newline from buildRow, while labels get theirs here.
    for (const std::string& row : d.rows) file << row;
    if (labelled)
        for (const std::string& label : d.labels) file << label << "\n";
}

}  // namespace

std::string q8Path(const std::string& dataDir, const std::string& protein) {
    std::string name = protein;
    // Only five-character names change, and only in their last character: "1abcA" becomes "1abca".
    // The cast is needed because tolower is undefined for negative char values.
    if (name.size() == 5) name[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[4])));
    return dataDir + "q8_output/" + name;
}

// Makes the row for residue j in a fixed order: secondary structure, neff, the 20 profile values,
// then properties. On false, row may be left empty or partly built and must not be used.
bool buildRow(const std::string& profileRow, int j, const RowSources& sources, std::string& row, std::ostream& err) {
    const MergeSettings& s = *sources.settings;
    const std::string& p = sources.protein;
    const strtokenizer tok(profileRow, " ");
    const int count = tok.count_tokens();
    if (count != kProfileTokens) {
        err << "Invalid " << p << ".psp with " << count << " Columns! at row " << j << "(total)" << std::endl;
        return false;
    }
    // Tokens 2 to 21 are the scores and 22 to 41 the percentages (44 - 3 = 41). Either range has
    // 20 entries, which is what values holds; the exact token count checked above keeps this true.
    const int first = s.scoreMatrix ? 2 : 22;
    const int last = s.scoreMatrix ? 21 : count - 3;
    double values[20];
    for (int k = first; k <= last; ++k) {
        int v = 0;
        if (!parseInt(tok.token(k), v)) {
            err << "Invalid " << p << ".psp: \"" << tok.token(k) << "\" is not an integer at row " << j << std::endl;
            return false;
        }
        // A score of -4 becomes -0.5 and one of 16 becomes 2. A percentage of 37 becomes 0.37, and
        // a negative one counts as 0.
        values[k - first] = s.scoreMatrix ? v / 8.0 : (v < 0 ? 0 : v) / 100.0;
    }
    // Looks at the percentages even though the scores are used. It only warns: the row is built
    // all the same.
    if (s.scoreMatrix && !s.labelled()) {
        bool anyAbove = false;
        for (int k = 22; k <= count - 3; ++k) anyAbove = anyAbove || std::atoi(tok.token(k).c_str()) > 0;
        if (!anyAbove) err << "Warning: poor psp file with all 0 frequences at residue " << j << "!!!" << std::endl;
    }

    // The caller reuses one string for all rows, and with ssMode 0 the parts below only append to
    // it.
    row.clear();
    if (s.ssMode == 1) {
        const strtokenizer ss((*sources.ssLines)[static_cast<std::size_t>(j)], " ");
        // Tokens 3, 4 and 5 are read next, so at least six are needed.
        if (ss.count_tokens() <= 5) {
            err << j << ": Invalid " << p << ".ss2 with only " << ss.count_tokens() << " Columns!" << std::endl;
            return false;
        }
        row = ss.token(3) + " " + ss.token(4) + " " + ss.token(5) + " ";
    } else if (s.ssMode == 2) {
        row = (*sources.ssLines)[static_cast<std::size_t>(j)] + " ";
    }
    if (s.addNeff) row += (*sources.neff)[static_cast<std::size_t>(j)] + " ";

    for (double v : values) row += formatNumber(" %.3f", v);

    if (s.properties) {
        const std::string letter = tok.token(1);
        // Anything but a single letter from kResidueLetters, such as "X", gives npos. The size
        // test after it covers a matrix file with fewer lines than letters.
        const std::string::size_type code = letter.size() == 1 ? kResidueLetters.find(letter[0]) : std::string::npos;
        if (code == std::string::npos || code >= sources.properties->size()) {
            err << p << ": no line of " << kPropertyMatrixFile << " for residue \"" << letter << "\" at row " << j
                << std::endl;
            return false;
        }
        row += " " + (*sources.properties)[code];
    }
    row += "\n";
    return true;
}

// Handles the names from start up to but not including end. training is used only when the
// settings are labelled, and must not be null then.
int Merge(const std::vector<std::string>& list, std::ostream* training, int start, int end,
          const MergeSettings& settings, std::ostream& out, std::ostream& err) {
    std::vector<std::string> properties;
    if (settings.properties) {
        std::ifstream in = openInputFile(kPropertyMatrixFile, kLongestInputLine, NulBytes::LeftToReader);
        // Every row needs its residue's line: without the file nothing can be written.
        if (!in) throw FatalError(cantOpenMessage(kPropertyMatrixFile));
        // Collects the reader's message so that it becomes the text of the FatalError instead of
        // going to err; the final newline is removed for that.
        std::ostringstream problem;
        if (!readChemical(in, kPropertyMatrixFile, properties, problem)) {
            std::string line = problem.str();
            if (!line.empty() && line.back() == '\n') line.pop_back();
            throw FatalError(line);
        }
    }
    const bool labelled = settings.labelled();
    if (labelled) *training << end - start + 1 << "\n";

    const ProteinMerge merge(settings, properties, err);
    const std::string pretagFolder = settings.dataDir + "Quennel/";
    // Asked once, as all pretag files go into the same folder. Labelled runs create none, so their
    // 0 is never compared with anything.
    const long longestName = labelled ? 0 : longestFileName(pretagFolder);
    int written = 0;
    for (int i = start; i < end; ++i) {
        const std::string& p = list[static_cast<std::size_t>(i)];
        if (p.empty()) continue;
        err << settings.ssMode << "---------" << i << "-----------------  " << settings.labelColumn << std::endl;
        err << "p_name is " << p << std::endl;
        // The name becomes part of file names: one that could reach outside
        // the data folder's folders names no protein.
        if (!isProteinName(p)) {
            err << "\"" << printableText(p) << "\" is not a protein name; passed over" << std::endl;
            continue;
        }

        const std::string pretagPath = pretagFolder + p + kPretagExtension;
        std::unique_ptr<OutputFile> pretag;
        if (!labelled) {
            // Creating the pretag would fail and end the run: the name is
            // as unusable as one with a '/', and the names after it go on.
            const std::string problem = pretagNameProblem(pretagPath, p.size() + kPretagExtension.size(), longestName);
            if (!problem.empty()) {
                err << printableText(pretagPath) << ": " << problem << "; passed over" << std::endl;
                continue;
            }
            // Created before the inputs are read, so a pretag that cannot be created ends the run
            // before any work on this protein.
            pretag = std::make_unique<OutputFile>(pretagPath);
        }

        // A new object for each name: the lists are appended to, so reuse would mix the residues
        // of two proteins.
        ProteinData d;
        if (!merge.run(p, d)) {
            // A pretag of an earlier run would pass for this protein's.
            if (pretag) std::remove(pretagPath.c_str());
            continue;
        }
        // Reached only after run has accepted the whole protein, so a dropped one leaves no
        // partial rows in the shared training stream.
        writeProtein(labelled ? *training : pretag->stream(), d, labelled, err);
        if (pretag) pretag->commit();
        ++written;
    }
    // Counts only the proteins written; names that are empty, passed over or dropped do not add to
    // it.
    out << "Total sequence added: " << written << std::endl;
    return written;
}
