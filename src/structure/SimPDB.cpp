/*
 * Collects Cα coordinates from fixed columns of PDB text into one flat array. Both constructors
 * end in the stream reader, which filters lines by record type, atom name and chain, and stops at
 * the first TER or ENDMDL. Number fields lose their blanks before conversion.
 */
#include "structure/SimPDB.h"

#include <fstream>
#include <istream>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TextInput.h"

namespace {

// Inner blanks go too, so "1 2.5" reads as 12.5.
std::string withoutBlanks(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != ' ') kept += c;
    return kept;
}

bool startsWith(const std::string& line, const char* prefix) {
    // A line shorter than the prefix compares unequal, so short lines need no length test.
    return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isCalphaName(const std::string& line) {
    if (line.size() < 17) return false;
    // These are columns 14-17, one past the start of the atom name field. A calcium name, "CA"
    // from column 13, therefore shows up as "A" and is not taken for a Cα.
    const std::string name = line.substr(13, 4);
    return name == "CA  " || name == " CA " || name == "  CA";
}

bool isReadChain(char chain) {
    return chain == 'A' || chain == 'a' || chain == ' ' || chain == 'C' || chain == 'c';
}

}  // namespace

SimPDB::SimPDB(const std::string& aFileName) : mProteinFileName(aFileName) { read(); }

SimPDB::SimPDB(std::istream& in, const std::string& source) : mProteinFileName(source) {
    read(in);
}

double SimPDB::toFloat(const std::string& aString) {
    return leadingDouble(withoutBlanks(aString));
}

int SimPDB::toInt(const std::string& aString) { return static_cast<int>(leadingLong(withoutBlanks(aString))); }

void SimPDB::read() {
    std::ifstream in = openInputFile(mProteinFileName);
    if (!in) throw FatalError("Can not find protein file " + mProteinFileName);
    read(in);
}

void SimPDB::read(std::istream& in) {
    // Count and array are reset together and grow together, keeping three values per residue.
    mNumResidue = 0;
    mCAlpha.clear();
    std::string line;
    int lineNumber = 0;
    while (readLine(in, line)) {
        ++lineNumber;
        if (startsWith(line, "TER")) break;     // the first chain ends here
        if (startsWith(line, "ENDMDL")) break;  // the first model ends here
        // HETATM records fail the ATOM test and are skipped.
        if (!startsWith(line, "ATOM") || !isCalphaName(line)) continue;
        // A record cut before column 22 has no chain character: read as blank.
        const char chain = line.size() > 21 ? line[21] : ' ';
        if (!isReadChain(chain)) continue;
        // Columns 31-38, 39-46, 47-54: x, y, z (8.3).
        if (line.size() < 54) {
            failInput(mProteinFileName + ":" + std::to_string(lineNumber),
                      "CA record ends before its coordinates (column 54)");
        }
        // The length check above guarantees that all three fields are eight characters wide.
        mCAlpha.push_back(toFloat(line.substr(30, 8)));
        mCAlpha.push_back(toFloat(line.substr(38, 8)));
        mCAlpha.push_back(toFloat(line.substr(46, 8)));
        ++mNumResidue;
    }
}
