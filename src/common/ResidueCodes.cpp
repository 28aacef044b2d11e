#include "common/ResidueCodes.h"

#include <cstring>

const ResidueOrder kDopeOrder("ARNDCQEGHILKMFPSTWYV");
const ResidueOrder kAlphabeticalOrder("ACDEFGHIKLMNPQRSTVWY");
const ResidueOrder kTavikOrder("GASCVTIPMDNLKEQRHFYW");

namespace {

// Indexed by letter - 'A'; B, J, O, U, X, Z name no amino acid.
const char* const kNames[26] = {"ALA", "", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "",
                                "LYS", "LEU", "MET", "ASN", "",    "PRO", "GLN", "ARG", "SER", "THR",
                                "",    "VAL", "TRP", "",    "TYR", ""};

}  // namespace

const char* threeLetterName(char letter) {
    if (letter < 'A' || letter > 'Z') return "";
    return kNames[letter - 'A'];
}

char oneLetterCode(const std::string& name) {
    // Letter by letter, without a library call: the energy terms look up
    // every residue of every conformation.
    if (name.size() != 3) return '\0';
    for (int i = 0; i < 26; ++i) {
        const char* k = kNames[i];
        if (k[0] != '\0' && k[0] == name[0] && k[1] == name[1] && k[2] == name[2]) return static_cast<char>('A' + i);
    }
    return '\0';
}

int ResidueOrder::code(char letter) const {
    if (letter == '\0') return -1;
    const char* at = std::strchr(mOrder, letter);
    return at ? static_cast<int>(at - mOrder) : -1;
}

int ResidueOrder::code(const std::string& name) const { return code(oneLetterCode(name)); }
