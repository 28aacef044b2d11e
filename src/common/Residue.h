// RESIDUE and ATOM: the all-atom view of a chain shared by every subsystem.
// Plain value types; copies are deep and share nothing with their source.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct ATOM {
    std::string name;  // PDB atom name ("CA", "CB", ...); empty means "absent"
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int res_idx = -1;  // seq of the owning residue, stamped by RESIDUE::addAtom
    int idx = -1;      // atom number, carried along but never interpreted

    // An atom is absent when it has no name: getAtom's answer for a name the
    // residue lacks, or the nameless slot a glycine keeps for its CB.
    bool present() const { return !name.empty(); }
};

// A named atom at (x, y, z); res_idx and idx stay -1.
inline ATOM makeAtom(std::string name, double x, double y, double z) {
    ATOM a;
    a.name = std::move(name);
    a.x = x;
    a.y = y;
    a.z = z;
    return a;
}

typedef std::map<std::string, int> mapStr2ATOM;

struct RESIDUE {
    mapStr2ATOM atom_map;  // atom name -> position in arrAtoms
    int freq = 0;          // fragment count, used by the BBQ table only
    std::string name;      // three-letter residue name
    double phi = 0.0;      // degrees
    double psi = 0.0;      // degrees
    int ramaBasin = 0;
    int seq = 0;           // chain position; a BBQ table entry keeps its key here
    std::vector<ATOM> arrAtoms;

    // Keeps the first atom of a name; a later one of the same name is dropped.
    void addAtom(ATOM atom);
    // A copy of the named atom, or a default ATOM (empty name, origin) when absent.
    ATOM getAtom(std::string atomName) const;
    int getAtomIndex(const std::string& atomName) const;
    void deleteAtom(const std::string& atomName);
    // Non-copying lookup for hot loops; null when the residue has no such atom.
    const ATOM* findAtom(const std::string& atomName) const;
};
