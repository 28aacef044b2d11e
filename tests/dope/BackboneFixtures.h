// Conformations for the pairwise DOPE tests, written by hand:
//  - peptide(): a chain built atom by atom from phi/psi with ideal bond
//    lengths and angles (N, CA, C, O, CB, HN), as a reference independent of
//    the program's builders;
//  - flat strands, whose N-H and C=O lie in the sheet plane along ±y so that
//    hydrogen-bond distances and alignment angles are known by construction
//    (H···O 2.17 Å straight across, 2.39 Å one residue along).
#pragma once

#include "common/Residue.h"
#include "common/ResidueCodes.h"
#include "structure/GeometryTestUtil.h"

#include <cmath>
#include <string>
#include <vector>

namespace backbonefixtures {

using geomtest::P3;

inline double rad(double degrees) { return degrees * M_PI / 180.0; }

inline void add(RESIDUE& r, const char* name, const P3& p) { r.addAtom(makeAtom(name, p[0], p[1], p[2])); }

inline RESIDUE named(char letter, int seq, double phi, double psi) {
    RESIDUE r;
    r.name = threeLetterName(letter);
    r.seq = seq;
    r.phi = phi;
    r.psi = psi;
    return r;
}

// Residues of seq with the given torsions (degrees; omega 180), the torsions
// also stored in phi and psi. Glycine gets no CB, and residue 0 no HN.
inline std::vector<RESIDUE> peptide(const std::string& seq, const std::vector<double>& phi,
                                    const std::vector<double>& psi) {
    using geomtest::place;
    const int n = static_cast<int>(seq.size());
    std::vector<P3> N(n), CA(n), C(n);
    N[0] = {0.0, 0.0, 0.0};
    CA[0] = {1.458, 0.0, 0.0};
    C[0] = place({0.0, 1.0, 0.0}, N[0], CA[0], 1.525, rad(111.2), rad(phi[0]));
    for (int i = 0; i + 1 < n; ++i) {
        N[i + 1] = place(N[i], CA[i], C[i], 1.329, rad(116.2), rad(psi[i]));
        CA[i + 1] = place(CA[i], C[i], N[i + 1], 1.458, rad(121.7), rad(180.0));
        C[i + 1] = place(C[i], N[i + 1], CA[i + 1], 1.525, rad(111.2), rad(phi[i + 1]));
    }
    std::vector<P3> O(n);
    for (int i = 0; i < n; ++i)  // in the peptide plane, opposite the next N
        O[i] = i + 1 < n ? place(N[i + 1], CA[i], C[i], 1.231, rad(120.5), rad(180.0))
                         : place(N[i], CA[i], C[i], 1.231, rad(120.5), rad(psi[i] + 180.0));
    std::vector<RESIDUE> out;
    for (int i = 0; i < n; ++i) {
        RESIDUE r = named(seq[i], i, phi[i], psi[i]);
        add(r, "CA", CA[i]);
        if (seq[i] != 'G') add(r, "CB", place(C[i], N[i], CA[i], 1.53, rad(110.5), rad(-122.5)));
        add(r, "N", N[i]);
        add(r, "C", C[i]);
        add(r, "O", O[i]);
        // In the peptide plane, opposite the previous O.
        if (i > 0) add(r, "HN", place(O[i - 1], C[i - 1], N[i], 1.0, rad(119.0), rad(180.0)));
        out.push_back(r);
    }
    return out;
}

inline std::vector<RESIDUE> peptide(const std::string& seq, double phi, double psi) {
    return peptide(seq, std::vector<double>(seq.size(), phi), std::vector<double>(seq.size(), psi));
}

// A residue of a flat strand along ±x (dir) with its CA at (x, y, z): N and C
// 1.2 Å before and after it, O 1.23 Å from C and HN 1.0 Å from N, both
// toward side (+1: +y, -1: -y); CB 1.53 Å above or below the plane (up).
// Extended torsions, so no helix box.
inline RESIDUE strandResidue(char letter, int seq, double x, double y, double z, int dir, int side, int up) {
    RESIDUE r = named(letter, seq, -120.0, 130.0);
    add(r, "CA", {x, y, z});
    if (letter != 'G') add(r, "CB", {x, y, z + 1.53 * up});
    add(r, "N", {x - 1.2 * dir, y, z});
    add(r, "C", {x + 1.2 * dir, y, z});
    add(r, "O", {x + 1.2 * dir, y + 1.23 * side, z});
    add(r, "HN", {x - 1.2 * dir, y + 1.0 * side, z});
    return r;
}

// Two five-residue strands 4.4 Å apart joined by two turn residues kept far
// from everything: residues 0-4 along +x at y = 0, 5 and 6 the turn, 7-11 at
// y = 4.4. Antiparallel (a hairpin): residue 7 + m lies across from 4 - m;
// residues 0, 2, 4 and their partners 11, 9, 7 face each other, two
// hydrogen bonds a pair, so (1, 10) and (3, 8) are bridges. Parallel:
// residue 7 + m lies across from m; 0, 2, 4 face strand 7-11 and 8, 10 face
// back, with the bonds 0 -> 8, 8 -> 2, 2 -> 10, 10 -> 4 (O -> HN), so
// (1, 8), (2, 9) and (3, 10) are bridges.
inline std::vector<RESIDUE> twoStrands(bool antiparallel, const std::string& seq = "AVTVSGDKVTVE") {
    std::vector<RESIDUE> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(strandResidue(seq[i], i, 3.4 * i, 0.0, 0.0, +1, i % 2 == 0 ? 1 : -1, i % 2 ? 1 : -1));
    for (int i = 5; i < 7; ++i) out.push_back(strandResidue(seq[i], i, 60.0, 20.0 * i, 40.0, +1, 1, 1));
    for (int m = 0; m < 5; ++m) {
        const int partner = antiparallel ? 4 - m : m;
        // Facing strand 0-4 (-y) exactly where the partner does not face back (antiparallel) or does (parallel).
        const bool faces = antiparallel ? partner % 2 == 0 : m % 2 == 1;
        out.push_back(strandResidue(seq[7 + m], 7 + m, 3.4 * partner, 4.4, 0.0, antiparallel ? -1 : +1, faces ? -1 : 1,
                                    partner % 2 ? -1 : 1));
    }
    return out;
}

inline std::string sequenceOf(const std::vector<RESIDUE>& prot) {
    std::string s;
    for (const RESIDUE& r : prot) s += oneLetterCode(r.name) ? oneLetterCode(r.name) : 'X';
    return s;
}

}  // namespace backbonefixtures
