// Comparing two lists of full residues bit for bit in everything an energy
// term can read: names, chain positions, counts, torsions, basins, the atoms
// in their order with names, coordinates and indexes, and the name map.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "common/Residue.h"

namespace residuecheck {

// "" when the lists are the same; otherwise where they first differ.
inline std::string firstDifference(const std::vector<RESIDUE>& got, const std::vector<RESIDUE>& want) {
    std::ostringstream out;
    if (got.size() != want.size()) {
        out << got.size() << " residues instead of " << want.size();
        return out.str();
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
        const RESIDUE& g = got[i];
        const RESIDUE& w = want[i];
        out << "residue " << i << ": ";
        if (g.name != w.name || g.seq != w.seq || g.freq != w.freq) return out.str() + "name, seq or freq";
        if (g.phi != w.phi || g.psi != w.psi || g.ramaBasin != w.ramaBasin) {
            out << "(phi, psi, basin) (" << g.phi << ", " << g.psi << ", " << g.ramaBasin << ") instead of ("
                << w.phi << ", " << w.psi << ", " << w.ramaBasin << ")";
            return out.str();
        }
        if (g.atom_map != w.atom_map || g.arrAtoms.size() != w.arrAtoms.size()) return out.str() + "another atom set";
        for (std::size_t a = 0; a < w.arrAtoms.size(); ++a) {
            const ATOM& ga = g.arrAtoms[a];
            const ATOM& wa = w.arrAtoms[a];
            if (ga.name != wa.name || ga.x != wa.x || ga.y != wa.y || ga.z != wa.z || ga.res_idx != wa.res_idx ||
                ga.idx != wa.idx) {
                out << "atom " << a << " " << wa.name << " (" << ga.x << ", " << ga.y << ", " << ga.z << ") instead of ("
                    << wa.x << ", " << wa.y << ", " << wa.z << ")";
                return out.str();
            }
        }
        out.str("");
    }
    return std::string();
}

}  // namespace residuecheck
