// Test helpers for the backbone-reconstruction tests: a minimal reader of the
// PDB fixtures (ATOM records, first alternate location) and the paths of the
// fixtures and of the shipped tables under examples/config.
#pragma once

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <BALL/MATHS/vector3.h>

#include "BackboneGeometry.h"
#include "common/Residue.h"

namespace bbqtest {

typedef std::array<double, 3> Point;

struct FixtureResidue {
    std::string name;
    // Keyed by the trimmed atom name, so iteration runs in alphabetical order of the names, not in
    // file order.
    std::map<std::string, Point> atoms;
    bool has(const std::string& atom) const { return atoms.count(atom) != 0; }
};

inline std::string fixture(const std::string& name) {
    return std::string(TESSARIN_TEST_DATA) + "/structure/bbq/" + name;
}

inline std::string shippedConfig(const std::string& name) {
    return std::string(TESSARIN_TEST_DATA) + "/../../examples/config/" + name;
}

// Strips spaces only, at both ends: " CA " has its first non-space at 1 and its last at 2, giving
// substr(1, 2) = "CA". An all-blank field gives an empty string.
inline std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Residues in file order, keyed by chain, number and insertion code.
inline std::vector<FixtureResidue> readFixture(const std::string& path) {
    std::vector<FixtureResidue> out;
    // A path that cannot be opened makes the first getline fail, so the result is an empty vector
    // and no error.
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line)) {
        // The z field ends at column 54, so a shorter line is dropped before the fixed-column
        // substr calls below could run past its end.
        if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
        if (line[16] != ' ' && line[16] != 'A') continue;
        // Columns 22-27: chain letter, four-character residue number and insertion code, so 52 and
        // 52A stay separate residues.
        const std::string key = line.substr(21, 6);
        // Only the preceding key is compared, so the atoms of a residue must be contiguous in the
        // file; a key that returns later opens a second entry.
        if (out.empty() || key != last) {
            out.push_back({trimmed(line.substr(17, 3)), {}});
            last = key;
        }
        // emplace leaves an existing name untouched, so the first of two atoms with the same name
        // in a residue is kept.
        out.back().atoms.emplace(trimmed(line.substr(12, 4)),
                                 Point{std::atof(line.substr(30, 8).c_str()),
                                       std::atof(line.substr(38, 8).c_str()),
                                       std::atof(line.substr(46, 8).c_str())});
    }
    return out;
}

// Narrows to float, so values built from the result match the fixture's doubles only to float
// precision.
inline BALL::Vector3 vec(const Point& p) {
    return BALL::Vector3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

inline std::vector<BALL::Vector3> caTrace(const std::vector<FixtureResidue>& chain) {
    std::vector<BALL::Vector3> trace;
    // Throws std::out_of_range for a residue without CA rather than skipping it, which keeps
    // trace[i] and chain[i] the same residue.
    for (const FixtureResidue& r : chain) trace.push_back(vec(r.atoms.at("CA")));
    return trace;
}

// One-letter codes of the fixture's residue names.
inline std::string sequenceOf(const std::vector<FixtureResidue>& chain) {
    static const std::map<std::string, char> code = {
        {"ALA", 'A'}, {"CYS", 'C'}, {"ASP", 'D'}, {"GLU", 'E'}, {"PHE", 'F'}, {"GLY", 'G'},
        {"HIS", 'H'}, {"ILE", 'I'}, {"LYS", 'K'}, {"LEU", 'L'}, {"MET", 'M'}, {"ASN", 'N'},
        {"PRO", 'P'}, {"GLN", 'Q'}, {"ARG", 'R'}, {"SER", 'S'}, {"THR", 'T'}, {"VAL", 'V'},
        {"TRP", 'W'}, {"TYR", 'Y'}};
    std::string seq;
    for (const FixtureResidue& r : chain) {
        const auto it = code.find(r.name);
        // An unlisted name still adds a letter, so the sequence stays as long as the trace from
        // caTrace.
        seq += it == code.end() ? 'X' : it->second;
    }
    return seq;
}

inline double distance(const ATOM& a, const Point& p) {
    return std::sqrt((a.x - p[0]) * (a.x - p[0]) + (a.y - p[1]) * (a.y - p[1]) +
                     (a.z - p[2]) * (a.z - p[2]));
}

inline double distance(const ATOM& a, const ATOM& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The named atoms of a residue that it holds, for the backbone checks.
inline backbonegeometry::ResidueAtoms backboneOf(const RESIDUE& r, std::initializer_list<const char*> names) {
    backbonegeometry::ResidueAtoms atoms;
    // An absent atom gets no entry, and bondFaults then passes over its bonds; callers that need
    // it must check the map's size.
    for (const char* name : names)
        if (const ATOM* a = r.findAtom(name)) atoms[name] = {a->x, a->y, a->z};
    return atoms;
}

// Names of a residue's atoms in list order.
inline std::vector<std::string> atomNames(const RESIDUE& r) {
    std::vector<std::string> names;
    for (const ATOM& a : r.arrAtoms) names.push_back(a.name);
    return names;
}

}  // namespace bbqtest
