// Protpl: template coordinates of the all-atom model, one reference structure
// per residue name, read from "template.pdb" in the data directory. Internal
// coordinates measured on them rebuild the atoms a protein lacks; the first
// alanine followed by the first cysteine, joined by a peptide bond, give the
// geometry across a peptide bond.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class Protpl {
public:
    static constexpr int mres = 25;
    static constexpr int matm = 500;

    // Reads "$DATADIR" + "template.pdb" (DATADIR ends with the separator). A
    // file that cannot be opened, or an unset DATADIR, leaves the templates
    // empty with a warning.
    Protpl();
    // Reads "ATOM " records: atom name from column 13, residue name in
    // columns 18-20, a new residue wherever columns 18-27 change, x y z from
    // column 31. More than mres residues or matm atoms is fatal; a record too
    // short or without three numbers is skipped with a warning naming the
    // line.
    Protpl(std::istream& in, const std::string& source);

    // Index of atom an in the first template residue named rn; a residue or
    // atom the templates lack is fatal.
    int findatom_tpl(const std::string& rn, const std::string& an) const;
    // Internal coordinates of template atom idx[0] from idx[1] (bond), idx[2]
    // (angle) and idx[3] (torsion), stopping at the first -1. With chiral
    // non-zero the third value is the angle idx[0]-idx[1]-idx[3] instead and
    // chiral the side: +1 where the torsion is 0 or negative, else -1.
    void calint_tpl(const int* idx, int& chiral, double* ag) const;

    int nres = 0;
    int natm = 0;
    std::vector<int> rstart;          // first atom of each residue; rstart[nres] = natm
    std::vector<double> x;            // 3 per atom
    std::vector<std::string> anam;    // per atom
    std::vector<std::string> rnam;    // per residue

private:
    void read(std::istream& in, const std::string& source);
};
