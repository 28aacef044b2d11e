/*
 * Builds the table of the twenty amino-acid templates and answers name lookups against it.
 * Built-in templates grow atom by atom in a fixed order: an added atom takes the next global type
 * number and is bonded to earlier atoms whose names fit a pattern derived from its own. A template
 * file can supply the atoms instead, then without bonds. One table serves the whole process and is
 * filled at most once, so the first initialisation decides the type numbers that later lookups
 * return.
 */
#include "potentials/restype.h"

#include "common/InputFile.h"
#include "common/TextInput.h"
#include "potentials/OsselDiagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

// The index must agree with rnam1_std and kSideChains: 6 is HIS here, 'H' among the one-letter
// codes and the ND1/NE2 entry among the side chains.
const char* const rnam3_std[nrestype] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS",
                                         "ILE", "LYS", "LEU", "MET", "ASN", "PRO", "GLN",
                                         "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
const char rnam1_std[] = "ACDEFGHIKLMNPQRSTVWY";

namespace {

// Character k of s, or '\0' past its end (the C-string view the patterns were made for).
char at(const std::string& s, std::size_t k) { return k < s.size() ? s[k] : '\0'; }

// The pattern naming the atoms a newly added atom is bonded to; empty for none.
std::string bondPattern(const std::string& an) {
    // These atoms have fixed partners, since the letter rule below covers only positions from G
    // outward. N matches none of them and, being one character long, leaves with an empty pattern.
    if (an == "CA") return "N";
    if (an == "C") return "CA";
    if (an == "O") return "C";
    if (an == "H") return "N";
    if (an == "CB") return "CA";
    if (an == "HB1") return "CB";
    if (an.size() < 2) return "";
    const std::string rest = an.substr(2);
    // The side-chain position letter steps back one place toward CA.
    switch (an[1]) {
        // What follows the letter is kept so that branches stay apart: CD1 in ILE becomes "*G1",
        // which fits CG1 but not CG2, while in LEU the same pattern fits the unnumbered CG. CZ
        // becomes "*E", which fits both CE1 and CE2 and so closes the ring of PHE with two bonds.
        case 'D': return "*G" + rest;
        case 'E': return "*D" + rest;
        case 'G': return "*B" + rest;
        case 'H': return "*Z" + rest;
        case 'Z': return "*E" + rest;
        default: return rest;
    }
}

// Atom names are separated by spaces. Their order fixes both type numbers and bonds, because a new
// atom can bond only to atoms listed before it.
struct SideChain {
    const char* atoms;
    // Needed where the name pattern misses a bond: CE3 in TRP asks for "*D3", which fits neither
    // CD1 nor CD2. This atom must come later in the template than extraTo, or addneib stops before
    // it reaches the partner.
    const char* extraFrom;  // explicit ring-closing bond, added after the atoms
    const char* extraTo;
};

// Side chains after N CA C O (and CB), in rnam3_std order.
const SideChain kSideChains[nrestype] = {
    {"", nullptr, nullptr},                                     // ALA
    {"SG", nullptr, nullptr},                                   // CYS
    {"CG OD1 OD2", nullptr, nullptr},                           // ASP
    {"CG CD OE1 OE2", nullptr, nullptr},                        // GLU
    {"CG CD1 CD2 CE1 CE2 CZ", nullptr, nullptr},                // PHE
    {"", nullptr, nullptr},                                     // GLY
    {"CG ND1 CD2 CE1 NE2", "NE2", "CE1"},                       // HIS
    {"CG1 CG2 CD1", nullptr, nullptr},                          // ILE
    {"CG CD CE NZ", nullptr, nullptr},                          // LYS
    {"CG CD1 CD2", nullptr, nullptr},                           // LEU
    {"CG SD CE", nullptr, nullptr},                             // MET
    {"CG OD1 ND2", nullptr, nullptr},                           // ASN
    {"CG CD", "CD", "N"},                                       // PRO
    {"CG CD OE1 NE2", nullptr, nullptr},                        // GLN
    {"CG CD NE CZ NH1 NH2", nullptr, nullptr},                  // ARG
    {"OG", nullptr, nullptr},                                   // SER
    {"OG1 CG2", nullptr, nullptr},                              // THR
    {"CG1 CG2", nullptr, nullptr},                              // VAL
    {"CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2", "CE3", "CD2"},       // TRP
    {"CG CD1 CD2 CE1 CE2 CZ OH", nullptr, nullptr},             // TYR
};

std::vector<Restype>& table() {
    static std::vector<Restype> prtype;
    return prtype;
}

}  // namespace

bool Atomtype::isname(const std::string& pattern) const {
    if (pattern.empty() || pattern[0] != '*') return name == pattern;
    std::size_t n = std::min(name.size(), pattern.size());
    // Leaves the '*' out of the count but keeps at least one comparison. For "*G1", the name CG
    // gives n = 1 and only the G is compared; CG2 gives n = 2 and fails on the digit.
    n = n > 1 ? n - 1 : 1;
    for (std::size_t k = 1; k <= n; ++k) {
        const char a = at(name, k), b = at(pattern, k);
        if (a != b) return false;
        if (a == '\0') break;
    }
    return true;
}

int Restype::define(const std::string& an, int& pos) const {
    for (std::size_t k = 0; k < mAtypes.size(); ++k)
        if (mAtypes[k].name == an) {
            pos = static_cast<int>(k);
            return mAtypes[k].type;
        }
    return -1;
}

void Restype::addatom(const std::string& an, int type) {
    // Appended before the bonds are sought, because addneib ends its search at the atom's own
    // entry.
    mAtypes.emplace_back(type, an);
    const std::string pattern = bondPattern(an);
    if (!pattern.empty()) addneib(an, pattern);
}

// Walks the atoms in building order and collects matches of an2 until it meets an1. If an1 is
// absent, the candidates are dropped and no bond is recorded.
void Restype::addneib(const std::string& an1, const std::string& an2) {
    std::vector<const Atomtype*> candidates;
    const Atomtype* found = nullptr;
    for (const Atomtype& a : mAtypes) {
        if (a.isname(an2)) {
            candidates.push_back(&a);
        } else if (a.isname(an1)) {
            found = &a;
            break;
        }
    }
    if (!found) return;
    for (const Atomtype* c : candidates) {
        mNeibs[0].push_back(found->name);
        mNeibs[1].push_back(c->name);
    }
}

std::vector<Restype> builtinTemplates(int flag) {
    std::vector<Restype> out;
    // Runs on across residues, so a number identifies residue and atom together: ALA takes 0 to 4
    // and N of CYS is 5.
    int ia = 0;
    for (int i = 0; i < nrestype; ++i) {
        const std::string rn = rnam3_std[i];
        Restype r(i, rn);
        for (const char* an : {"N", "CA", "C", "O"}) r.addatom(an, ia++);
        if (rn != "GLY") r.addatom("CB", ia++);
        // HB1 goes in ahead of the side chain and shifts all later numbers: SG of CYS is type 10
        // with flag 0 but 11 with flag 1.
        if (flag != 0 && rn != "GLY" && rn != "ALA") r.addatom("HB1", ia++);
        std::istringstream atoms(kSideChains[i].atoms);
        std::string an;
        while (atoms >> an) r.addatom(an, ia++);
        // Both ends must already be in the template for addneib to find them, hence after the
        // loop.
        if (kSideChains[i].extraFrom) r.addneib(kSideChains[i].extraFrom, kSideChains[i].extraTo);
        out.push_back(std::move(r));
    }
    return out;
}

void readResidueTemplates(std::istream& in, std::vector<Restype>& tbl) {
    tbl.resize(nrestype);
    int current = -1;
    int counter = 0;
    std::string line;
    while (readLine(in, line)) {
        if (line.compare(0, 3, "RES") == 0) {
            char rn[4] = "";
            // Cleared first, so that ATOM lines under an unknown or missing residue name are
            // ignored instead of joining the previous residue.
            current = -1;
            if (line.size() > 4 && std::sscanf(line.c_str() + 4, "%3s", rn) == 1) {
                current = resDefine(rn);
                if (current >= 0) tbl[current].setname(rn);
            }
        } else if (line.compare(0, 4, "ATOM") == 0 && current >= 0) {
            char an[5] = "", field[5] = "";
            // The second word may be missing; field then stays empty and the hydrogen test below
            // keeps the atom.
            if (line.size() <= 4 || std::sscanf(line.c_str() + 4, "%4s %4s", an, field) < 1) continue;
            if (an[0] == 'H' && field[0] == 'C') continue;  // hydrogens bonded to carbon
            if (DEBUG > 2)
                std::cout << tbl[current].getname() << ' ' << an << ' ' << field
                          << std::endl;
            // Only atoms that are kept draw a number, so a skipped hydrogen leaves no gap.
            tbl[current].appendAtom(Atomtype(counter++, an));
        }
    }
}

const std::vector<Restype>& PRtype() { return table(); }

void initPRtypes0(int flag) {
    if (!table().empty()) return;
    table() = builtinTemplates(flag);
}

void initPRtypes(int flag) {
    if (!table().empty()) return;
    if (flag == 0 || flag == 1) {
        initPRtypes0(flag);
        return;
    }
    // An unset DATADIR counts as a file that cannot be opened.
    const char* dir = std::getenv("DATADIR");
    const std::string path = std::string(dir ? dir : "") + "aa20.int";
    std::vector<Restype> fresh(nrestype);
    std::ifstream in;
    if (dir) in = openInputFile(path);
    if (!in)
        std::fprintf(stderr, "Warning, Fail to open file: %s\n", path.c_str());
    else
        readResidueTemplates(in, fresh);
    // Installed even if nothing was read: twenty templates without atoms make the table non-empty,
    // so later calls return at once and defineAtype yields -1.
    table() = std::move(fresh);
}

int resDefine(const std::string& rn) {
    const std::string name = (rn == "HSD" || rn == "HSE") ? "HIS" : rn;
    for (int i = 0; i < nrestype; ++i)
        if (name == rnam3_std[i]) return i;
    if (DEBUG > 0) std::fprintf(stderr, "Unrecognized residue name: %s\n", rn.c_str());
    return -1;
}

int resDefine1(char rn) {
    // Bounded by nrestype, so a '\0' code does not match the terminator of rnam1_std.
    for (int i = 0; i < nrestype; ++i)
        if (rn == rnam1_std[i]) return i;
    if (DEBUG > 0) std::fprintf(stderr, "Unrecognized residue name: %c\n", rn);
    return -1;
}

int defineAtype(const std::string& rn, const std::string& an) {
    const int ir = resDefine(rn);
    if (ir < 0) return -1;
    // Falls back to the flag 0 templates if the table is still empty. A program that wants HB1
    // types or the file's templates must call initPRtypes before the first lookup of a known
    // residue.
    initPRtypes(0);
    if (ir >= static_cast<int>(PRtype().size())) return -1;
    int pos = 0;
    const int t = PRtype()[ir].define(an, pos);
    if (t < 0 && DEBUG > 0) std::fprintf(stderr, "Unkown atom: %s %s\n", rn.c_str(), an.c_str());
    return t;
}
