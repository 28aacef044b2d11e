// OsselProtein: the all-atom protein model the dDFIRE potential scores. Each
// residue is expanded into the atoms of its template (restype.h); atoms keep
// a filled flag, so a residue can hold atoms without coordinates. Read from
// and written to PDB atom records (ProteinPdbReader.cpp, ProteinPdbWriter.cpp);
// its internal-coordinate geometry (ProteinGeometry.cpp) and the rebuilding of
// missing atoms from template coordinates (ProteinRefill.cpp).
#pragma once

#include "potentials/protpl.h"
#include "potentials/xyzatm.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class OsselProtein {
public:
    OsselProtein() = default;
    // Reads the PDB file; a file that cannot be opened leaves the protein
    // empty with a warning.
    explicit OsselProtein(const std::string& fn);
    virtual ~OsselProtein() = default;

    // Appends a residue with every atom of its template; false (nothing
    // changed) for a name outside the templates.
    bool addRes(const std::string& rn);
    // The same, also recording chain identifier, chain ordinal and residue
    // number; a failure is reported and recorded in pdbidx.
    bool addRes(const std::string& resname, int cid, int chain0, int ires);
    // Gives the coordinates to the atom of that name in the residue added
    // last. False when the residue has no such atom, for "OXT", "SG" and "HN",
    // and after an addRes that failed, so a residue that could not be added
    // never passes its atoms to the residue before it.
    bool initAtom(const std::string& atomname, double x, double y, double z);
    // The same for atom ir of residue ir; false for a residue index outside
    // the protein. Lets a caller refill a protein whose residues are in place.
    bool placeAtom(int ir, const std::string& atomname, double x, double y, double z);
    // Back to an empty protein, keeping the lists' allocations.
    void clear();
    // Marks every atom unfilled and forgets the coordinate records, keeping
    // residues, atoms and bonds.
    void unfillAtoms();
    // Index of atom an of residue ir, or -1.
    int findatom(int ir, const std::string& an) const;
    // Rebuilds every atom's bonded neighbours: the peptide bond to the
    // residue before, then the bonds of the residue's template.
    void initneib();
    int getnres() const { return nres; }

    // PDB atom records in, filled atoms out (source names the stream in messages).
    bool rdpdb(std::istream& in, const std::string& source);
    // One atom record of the residue added last; true when an atom took it.
    bool initAtom(const std::string& line);
    void wrpdb(std::ostream& out, const std::string& source) const;
    // The file appears complete or not at all.
    void wrpdb(const std::string& fn) const;

    // Geometry of atoms by index (valid indices): difference, squared
    // distance, bond angle and torsion in degrees.
    void xdiff(int ia, int ib, double* xd) const;
    double distance2(int ia, int ib) const;
    double angle(int ia, int ib, int ic) const;
    double torsion(int ia, int ib, int ic, int id) const;
    // Internal coordinates of atom ia from its position and references; a
    // non-zero chirality flag becomes the side the atom lies on.
    void calAtomzcrd(int ia);
    // Atom pairs of different residues closer than 2.0 Å that involve residue
    // ir, or every such pair once for a negative ir.
    double calResclash(int ir) const;

    // References of atom i0 along its bonds to earlier atoms: a bond partner,
    // its own earliest partner, and either a second partner of the first
    // (chirality flag 1, a second bond angle) or a partner of the second
    // (flag 0, a torsion). Needs the neighbour lists.
    void initAtomint(int i0);
    // Internal coordinates of atom i0 from the template coordinates of its
    // residue (across a peptide bond, from the template alanine-cysteine
    // pair); the chirality flag takes the template's side.
    void initAtomzcrd0(int i0);
    // Places every unfilled atom in index order; false at the first that
    // cannot be placed (the atoms before it stay placed).
    bool refill();
    // Inserts a CB after the O of glycine ir, placed as in the template
    // alanine; true when placed. Fatal for a residue not named "GLY".
    bool addCB_GLY(int ir);
    // Indices of the atoms after N, CA, C, O, CB of residue ir that a torsion
    // places (its chi atoms), at most 2 for PHE, TYR, TRP, HIS and 4 otherwise;
    // returns their number. Needs the references (initAtomint).
    int getReschi(int ir, int* idx) const;
    // Inserts na empty atoms before atom idx into the residue of atom idx - 1;
    // removes the na atoms of one residue from atom idx on. Neither renumbers
    // neighbour lists or references. A bad index or count is fatal.
    void insertAtoms(int idx, int na);
    void eraseAtoms(int idx, int na);
    // False when a residue other than the first and the last lacks a template
    // atom; every missing atom is reported.
    bool iscomplete() const;

    std::string pdbnm;
    int nres = 0;
    int natm = 0;
    int nchain = 0;                     // declared for chain-aware callers; unused here
    std::vector<std::string> rnam;      // residue names as passed ("HSD" stays "HSD")
    std::vector<std::string> seq0_str;  // residue numbers as text, with insertion code
    std::vector<int> resid;             // template index of each residue
    std::vector<int> seq0;
    std::vector<int> ichain;            // chain ordinal (TER records before the residue)
    std::vector<int> chainID;           // chain identifier character
    std::vector<int> rstart;            // first atom of each residue; rstart[nres] = natm
    std::vector<int> pdbidx;            // per coordinate record: the atom that took it, or -1
    std::vector<int> rseq;              // residue of each atom
    std::vector<OsselAtom> atoms;
    // Template coordinates, read when a rebuilding operation first needs them
    // (a copy of the protein shares them).
    std::shared_ptr<const Protpl> aatpl;

private:
    const Protpl& templates();

    // Atom an of residue ir, or -1; no message.
    int atomIndexIn(int ir, const std::string& an) const;

    // The residue added last could not be added: its atoms go nowhere.
    bool mLastAddFailed = false;
};
