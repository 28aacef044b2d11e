/*
 * Turns an atom name and its residue into a small table index, or -1, by trying groups of names in
 * a fixed order, each group behind its switches. The residue's own side-chain names come last,
 * from a static list searched by residue letter and then by column. Nothing is stored between
 * calls, so a result depends on the arguments and the switches alone.
 */
#include "potentials/dope/DopeBackAtomCoding.h"

#include "common/ResidueCodes.h"
#include "common/StringUtil.h"

namespace {

// Side-chain atoms by residue, code 7 first; a column lists every name that
// takes its code, separated by blanks.
struct SideChain {
    char residue;
    // Nine columns are the most that fit, since 7 + 8 = 15 is the last code below kAtomRoom.
    // Columns a row does not name are null, which ends the search early.
    const char* columns[9];
};
const SideChain kSideChains[] = {
    {'R', {"CG", "CD", "NE", "CZ", "NH1 NH2 NH"}},
    {'N', {"CG", "OD1", "ND2"}},
    {'D', {"CG", "OD1 OD2 OD"}},
    {'C', {"SG"}},
    {'Q', {"CG", "CD", "OE1", "NE2"}},
    {'E', {"CG", "CD", "OE1 OE2 OE"}},
    {'H', {"CG", "ND1", "CD2", "CE1", "NE2"}},
    {'I', {"CG1", "CG2", "CD1 CD2 CD"}},
    {'L', {"CG", "CD1 CD2 CD"}},
    {'K', {"CG", "CD", "CE", "NZ"}},
    {'M', {"CG", "SD", "CE"}},
    {'F', {"CG", "CD1 CD2 CD", "CE1 CE2 CE", "CZ"}},
    {'P', {"CG", "CD"}},
    {'S', {"OG"}},
    {'T', {"OG1", "CG2"}},
    {'W', {"CG", "CD1", "CD2", "NE1", "CE2", "CE3", "CZ2", "CZ3", "CH2"}},
    {'Y', {"CG", "CD1 CD2 CD", "CE1 CE2 CE", "CZ", "OH"}},
    {'V', {"CG1 CG2 CG"}},
};

// Whether name is one of the blank-separated names of column.
bool inColumn(const char* column, const std::string& name) {
    const std::string names = column;
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find(' ', start);
        if (end == std::string::npos) end = names.size();
        // The whole stretch between blanks is compared, so "CD" matches the third name of "CD1 CD2
        // CD" and not the beginning of the first.
        if (names.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

int DopeBackAtomCoding::code(int aa, const std::string& at) const {
    static const int GLY = kDopeOrder.code('G');
    static const int PRO = kDopeOrder.code('P');
    if (add_backbone) {
        if (isName(at, "N")) return 0;
        if (isName(at, "CA")) return 1;
        if (isName(at, "C")) return 2;
        if (isName(at, "O")) return 3;
    }
    if (add_centroids && (isName(at, "CM") || isName(at, "MC")) && aa != GLY) return 4;
    if (add_hydrogens && (isName(at, "HN") || isName(at, "H")) && aa != PRO) return 5;
    if (!add_side_chains) return -1;
    if (isName(at, "CB") && aa != GLY) return 6;
    // The range test guards letter(). Backbone atoms and CB have returned before it, so they get a
    // code even for an aa of -1; callers must test the residue themselves.
    if (add_only_CB || aa < 0 || aa >= 20) return -1;
    const char letter = kDopeOrder.letter(aa);
    for (const SideChain& s : kSideChains) {
        if (s.residue != letter) continue;
        // The bound of 9 is needed for W, whose full row has no null at its end. For R, "NH2" is
        // found in column 4 and gives 7 + 4 = 11.
        for (int c = 0; c < 9 && s.columns[c]; ++c)
            if (inColumn(s.columns[c], at)) return 7 + c;
    }
    return -1;
}

std::string DopeBackAtomCoding::key() const {
    return std::string("backbone ") + (add_backbone ? "1" : "0") + " hydrogens " + (add_hydrogens ? "1" : "0") +
           " centroids " + (add_centroids ? "1" : "0") + " side chains " + (add_side_chains ? "1" : "0") +
           " CB only " + (add_only_CB ? "1" : "0");
}
