/*
 * Reads a list of cluster centres and a pairwise score matrix, and writes for each centre the
 * decoys that score above the cutoff. GenerateClusterList reads both files in full before it
 * creates a list, so malformed input ends the run with no list written. ClusterMatrix keeps the
 * decoys in file order and the scores in a hash map, under one key made from row and column.
 * Centres are tied to decoy ids by name, and those ids then select the cells.
 */
#include "ClusterList.h"

#include "MergeInputs.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/OutputFile.h"
#include "common/TextInput.h"

#include <fstream>

namespace {

// The text of columns first .. last (counted from 0), blanks around it removed.
std::string columns(const std::string& line, std::size_t first, std::size_t last) {
    // substr throws when it starts beyond the end of the string, so a line that is too short gives
    // an empty field here, which the number parsing of the callers then reports.
    if (first >= line.size()) return std::string();
    std::string field = line.substr(first, last - first + 1);
    const std::string::size_type a = field.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    const std::string::size_type b = field.find_last_not_of(" \t");
    return field.substr(a, b - a + 1);
}

[[noreturn]] void failAt(const std::string& source, int lineNo, const std::string& what) {
    throw FatalError(source + ":" + std::to_string(lineNo) + ": " + what);
}

int idField(const std::string& line, std::size_t first, std::size_t last, const std::string& source, int lineNo) {
    const std::string text = columns(line, first, last);
    int v = 0;
    if (!parseInt(text, v))
        failAt(source, lineNo, "decoy id \"" + text + "\" in columns " + std::to_string(first) + "-" +
                                   std::to_string(last) + " is not an integer");
    // The upper bound also protects cellKey, whose keys are distinct only for columns below
    // kClusterIds.
    if (v < 0 || v >= kClusterIds)
        failAt(source, lineNo, "decoy id " + text + " is outside 0.." + std::to_string(kClusterIds - 1));
    return v;
}

// Numbers the cells row by row: (1, 2) gives 13002 and (2, 1) gives 26001, so the two directions
// of a pair stay apart.
std::uint64_t cellKey(int row, int col) {
    return static_cast<std::uint64_t>(row) * kClusterIds + static_cast<std::uint64_t>(col);
}

std::ifstream openOrFail(const std::string& path) {
    std::ifstream in = openInputFile(path, kLongestInputLine, NulBytes::LeftToReader);
    if (!in) throw FatalError(cantOpenMessage(path));
    return in;
}

}  // namespace

void ClusterMatrix::read(std::istream& in, const std::string& source) {
    std::string line;
    TextLines lines(in);
    while (lines.next(line)) {
        const int lineNo = static_cast<int>(lines.lineNo());
        if (line.compare(0, 6, "PDB  :") == 0) {
            const int id = idField(line, 8, 13, source, lineNo);
            // The name is the rest of the line, trailing blanks included. A line of exactly 16
            // characters would give an empty name.
            if (line.size() <= 16) failAt(source, lineNo, "decoy line without a name (column 16 on)");
            mDecoys.push_back({line.substr(16), id});
        } else if (line.compare(0, 6, "MS :  ") == 0) {
            const int row = idField(line, 5, 10, source, lineNo);
            const int col = idField(line, 12, 17, source, lineNo);
            const std::string text = columns(line, 18, 23);
            double value = 0;
            if (!parseDouble(text, value))
                failAt(source, lineNo, "score \"" + text + "\" in columns 18-23 is not a number");
            // A cell that is given twice keeps its last value.
            mCells[cellKey(row, col)] = value;
        }
    }
    // A NUL byte shows only in nulLine, so it has to be checked once the loop has ended; otherwise
    // a file cut short would pass as complete.
    if (lines.nulLine() != 0) throw FatalError(lines.nulProblem(source));
}

double ClusterMatrix::at(int row, int col) const {
    // Looks the cell up without creating it, so asking for absent cells does not grow the map.
    const auto cell = mCells.find(cellKey(row, col));
    return cell == mCells.end() ? 0.0 : cell->second;
}

std::vector<std::string> readCentres(std::istream& in, const std::string& source) {
    std::vector<std::string> centres;
    std::string line;
    TextLines lines(in);
    while (lines.next(line))
        if (line.size() >= 2) centres.push_back(line);
    if (lines.nulLine() != 0) throw FatalError(lines.nulProblem(source));
    return centres;
}

void GenerateClusterList(const std::string& matrixPath, const std::string& centrePath, double cutoff,
                         std::ostream& err) {
    std::ifstream centreFile = openOrFail(centrePath);
    const std::vector<std::string> centres = readCentres(centreFile, centrePath);
    std::ifstream matrixFile = openOrFail(matrixPath);
    ClusterMatrix matrix;
    matrix.read(matrixFile, matrixPath);

    // A centre takes the id of the last decoy line of its name.
    std::unordered_map<std::string, int> ids;
    for (const ClusterMatrix::Decoy& decoy : matrix.decoys()) ids[decoy.name] = decoy.id;

    for (std::size_t k = 0; k < centres.size(); ++k) {
        // The whole centre line must equal the decoy name, blanks included.
        const auto found = ids.find(centres[k]);
        const int centreId = found == ids.end() ? -1 : found->second;
        const std::string name = "res.L" + std::to_string(k + 1);
        err << name << std::endl;
        OutputFile list(name);
        if (centreId < 0) {
            err << "Warning: centre " << centres[k] << " matches no decoy of " << matrixPath << "; " << name
                << " is empty" << std::endl;
        } else {
            for (const ClusterMatrix::Decoy& decoy : matrix.decoys()) {
                const double value = matrix.at(centreId, decoy.id);
                // The comparison is strict, and an absent cell counts as 0. With a cutoff of -1,
                // decoys without a score are therefore listed with the value 0.
                if (value > cutoff) list.stream() << decoy.name << " " << value << "\n";
            }
        }
        // Also reached for a centre without a decoy, so the numbering of the files has no gaps.
        list.commit();
    }
}
