// OsselProtein: the all-atom protein model the dDFIRE potential scores. Each
// residue is expanded into the atoms of its template (restype.h); atoms keep
// a filled flag, so a residue can hold atoms without coordinates. Read from
// and written to PDB atom records (ProteinPdbReader.cpp, ProteinPdbWriter.cpp).
#pragma once

#include "potentials/xyzatm.h"

#include <iosfwd>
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

private:
    // Atom an of residue ir, or -1; no message.
    int atomIndexIn(int ir, const std::string& an) const;

    // The residue added last could not be added: its atoms go nowhere.
    bool mLastAddFailed = false;
};
