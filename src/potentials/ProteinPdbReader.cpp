// Reading an OsselProtein from PDB atom records: heavy atoms of the template
// residues only, the first model only, chains counted by TER records.
#include "potentials/protein.h"

#include "common/InputFile.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "potentials/OsselDiagnostics.h"
#include "potentials/restype.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

// Column c (1-based) of a record, blank past its end.
char column(const std::string& line, std::size_t c) { return c <= line.size() ? line[c - 1] : ' '; }

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The coordinates sit in columns 31-54.
std::string coordinateColumns(const std::string& line) { return line.size() > 30 ? line.substr(30, 24) : ""; }

// Residue number from column 23: leading blanks skipped, digits up to the
// first other character (an insertion code ends it).
int residueNumber(const std::string& line) {
    // The length test keeps the pointer inside the string. strtol returns a long, which can be
    // wider than int, so the next line clamps the value rather than letting the conversion change
    // it.
    const long n = line.size() > 22 ? std::strtol(line.c_str() + 22, nullptr, 10) : 0;
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

// The number with its insertion code: the first blank-delimited token from
// column 23, cut to 9 characters.
std::string residueToken(const std::string& line) {
    // A line that ends before column 23 also gives npos here, so it yields an empty token and
    // substr is not reached with a start past the end.
    const std::size_t b = line.find_first_not_of(' ', 22);
    if (b == std::string::npos) return "";
    const std::size_t e = line.find(' ', b);
    return line.substr(b, std::min<std::size_t>(e == std::string::npos ? line.size() - b : e - b, 9));
}

}  // namespace

OsselProtein::OsselProtein(const std::string& fn) : pdbnm(fn) {
    std::ifstream in = openInputFile(fn);
    if (!in) {
        std::fprintf(stderr, "Warning, Fail to open file: %s\n", fn.c_str());
        return;
    }
    rdpdb(in, fn);
}

// Keeps pdbidx at one entry per ATOM record read: the atom's index, or -1 for a record that was
// not used. initAtom appends the index itself when it succeeds, and every other path appends -1
// here, so a new way out of the loop body must do the same.
bool OsselProtein::rdpdb(std::istream& in, const std::string& source) {
    initPRtypes(0);
    int chain = 0;
    std::string key;
    int number = -9999;
    bool readBefore = false;
    bool added = false;
    std::string line;
    for (int lineNo = 1; readLine(in, line); ++lineNo) {
        if (startsWith(line, "END")) break;  // also ENDMDL: the first model only
        if (startsWith(line, "TER")) ++chain;
        if (!startsWith(line, "ATOM")) continue;
        // Covers names that start in column 14, those that fill column 13 as well, and those with
        // a digit before the H, such as 1HB.
        if (column(line, 13) == 'H' || column(line, 14) == 'H') {
            pdbidx.push_back(-1);
            continue;
        }
        double xyz[3];
        if (!parseXyz(coordinateColumns(line).c_str(), xyz)) {
            std::cerr << tabledamage::at(source, lineNo) << "no x, y and z in columns 31-54; atom record skipped"
                      << std::endl;
            pdbidx.push_back(-1);
            continue;
        }
        // Columns 18-27 hold residue name, chain, number and insertion code, so 52 and 52A count
        // as two residues although residueNumber gives 52 for both.
        const std::string resKey = line.substr(17, 10);
        const int resNumber = residueNumber(line);
        if (resKey != key || resNumber != number) {
            // A jump is reported only within one chain, since a TER record raises chain and
            // numbering may restart there. 52 followed by 54 warns, and so does 52 followed by
            // 52A, as the number does not rise by one.
            if (DEBUG >= 1 && static_cast<long>(resNumber) != static_cast<long>(number) + 1 && readBefore && nres > 0 && !ichain.empty() &&
                ichain.back() == chain)
                std::fprintf(stderr, "Warning, Residue seqens not adjacent: %d %d\n", number, resNumber);
            // When the residue is refused, added stays false until the next residue begins, so all
            // its atoms get -1. The four lists below grow only on success, which keeps them in
            // step with one another.
            added = addRes(line.substr(17, 3));
            if (added) {
                seq0.push_back(resNumber);
                seq0_str.push_back(residueToken(line));
                ichain.push_back(chain);
                chainID.push_back(static_cast<unsigned char>(column(line, 22)));
            }
            key = resKey;
            number = resNumber;
            readBefore = true;
        }
        if (!added || !initAtom(line)) pdbidx.push_back(-1);
    }
    return true;
}

// Puts one record's coordinates into the slot that the residue added last already has for that
// atom name. The name is read from columns 14-16, so records differing only in the alternate
// location of column 17 reach the same slot, and the later one replaces the earlier.
bool OsselProtein::initAtom(const std::string& line) {
    if (nres == 0 || mLastAddFailed) return false;
    std::string name = line.size() > 13 ? line.substr(13, 3) : "";
    const std::size_t b = name.find_first_not_of(' ');
    name = b == std::string::npos ? "" : name.substr(b, name.find_last_not_of(' ') - b + 1);
    if (!name.empty() && name[0] == 'H') {
        const char c13 = column(line, 13), c17 = column(line, 17);
        if (c13 == '1' || c13 == '2' || c13 == '3')
            name += c13;
        else if (c17 == '1' || c17 == '2' || c17 == '3')
            name += c17;
    }
    if (name == "OXT") return false;
    // Some files call isoleucine's delta carbon CD; renaming it lets the lookup below find the
    // slot CD1.
    if (name == "CD" && rnam.back() == "ILE") name = "CD1";
    const int i = atomIndexIn(nres - 1, name);
    if (i < 0) {
        if (DEBUG >= 1)
            std::fprintf(stderr, "Warning, inconsistent atoms: %s %s\n", rnam.back().c_str(), name.c_str());
        return false;
    }
    OsselAtom& a = atoms[i];
    // The atom is marked filled only once its coordinates were accepted. refill rebuilds whatever
    // is still unmarked, so marking it earlier would leave an atom without a proper position.
    if (!a.setx(coordinateColumns(line).c_str())) return false;
    a.setfilled(true);
    pdbidx.push_back(i);
    return true;
}
