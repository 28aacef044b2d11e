// The atom codes of the basin-class DOPE potential: derived from the atom
// name and the residue by the coding switches of its settings, not read
// from the table files. Residue codes are those of the DOPE order
// (ALA 0, ARG 1, ... VAL 19).
//   0..3  N, CA, C, O            (backbone)
//   4     CM or MC               (side-chain centroid, not glycine)
//   5     HN or H                (amide hydrogen, not proline)
//   6     CB                     (not glycine)
//   7..15 the residue's own side-chain atoms
#pragma once

#include <string>

struct DopeBackAtomCoding {
    bool add_backbone = true;
    bool add_hydrogens = false;
    bool add_centroids = false;
    bool add_side_chains = true;
    bool add_only_CB = true;

    static constexpr int kAtomRoom = 16;

    // The code of atom name at of a residue of code aa, or -1 for an atom the
    // switches leave out or a name that matches nothing.
    int code(int aa, const std::string& at) const;
    // The switches as text, for telling tables read with other switches apart.
    std::string key() const;
};
