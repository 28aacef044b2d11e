#include "structure/SideChainCenters.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

namespace {

// The residue types whose side chain the table places; glycine has none.
const char* const kSideChainTypes[] = {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "HIS", "ILE", "LEU",
                                       "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};

// The token as a coordinate; false for text that is not a number. A number
// strtod reads but that a float cannot hold (nan, inf, 1e308) ends the run:
// it would put the centre nowhere.
bool parseCoordinate(const std::string& token, const std::string& where, float& value) {
    if (parseFloat(token, value)) return true;
    if (!isNumberText(token)) return false;
    failInput(where, tabledamage::notAFloat(token));
}

// The entries of the table, or why it is not a whole table.
tabledamage::Fault readEntries(std::istream& in, const std::string& source, mapSideChainCenter& centers) {
    std::string name, numbers;
    int lineNo = 0;
    while (in.good()) {
        if (!readLine(in, name)) break;
        ++lineNo;
        const bool named = name.find_first_not_of(" \t") != std::string::npos;
        // A name line with no number line after it: a file cut short, unless
        // the line is blank (the end of a file may hold blank lines).
        if (in.eof() || !readLine(in, numbers)) {
            if (named)
                return {lineNo, "the file ends after the name " + tabledamage::quoted(name)};
            break;
        }
        ++lineNo;
        strtokenizer tokens(numbers, " ");
        if (!named && tokens.count_tokens() == 0) continue;  // blank lines, as at the end of a file
        const std::string where = source + ":" + std::to_string(lineNo);
        if (tokens.count_tokens() <= 5)
            return {lineNo, "expected six numbers for " + tabledamage::quoted(name) + ", found " +
                                std::to_string(tokens.count_tokens())};
        float v[6];
        for (int i = 0; i < 6; ++i)
            if (!parseCoordinate(tokens.token(i), where, v[i]))
                return {lineNo, tabledamage::notANumber(tokens.token(i))};
        centers.emplace(name, std::make_pair(BALL::Vector3(v[0], v[1], v[2]), BALL::Vector3(v[3], v[4], v[5])));
    }
    if (centers.empty()) return {0, "holds no side-chain centre"};
    std::string lacking;
    int held = 0;
    for (const char* type : kSideChainTypes) {
        if (centers.count(type)) ++held;
        else lacking += (lacking.empty() ? "" : ", ") + std::string(type);
    }
    if (!lacking.empty())
        return {0, "lacks the centres of " + lacking + " (holds " + std::to_string(held) + " of the " +
                       std::to_string(std::size(kSideChainTypes)) + " residue types with a side chain)"};
    return {};
}

}  // namespace

bool ReadSideChainComm(std::istream& in, const std::string& source, mapSideChainCenter& centers) {
    // A table that is not whole is no table: a file cut short would give
    // some residues a centre and others none.
    mapSideChainCenter read;
    const tabledamage::Fault damage = readEntries(in, source, read);
    if (damage) {
        std::cerr << tabledamage::warning(source, damage.line, damage.what + "; no side-chain centres") << std::endl;
        return true;
    }
    for (const auto& entry : read) centers.insert(entry);
    return true;
}

bool ReadSideChainComm(const std::string& fname, mapSideChainCenter& centers) {
    std::cerr << "Reading SideChain commFile file " << fname << std::endl;
    std::ifstream in = openInputFile(fname);
    if (!in) {
        std::cerr << fname << ": warning: cannot open the side-chain centre table; no side-chain centres"
                  << std::endl;
        return true;
    }
    return ReadSideChainComm(in, fname, centers);
}
