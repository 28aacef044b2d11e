// dDFIRE: distance- and orientation-dependent statistical atom-pair potential
// over heavy atoms. Energies are -ert ln(observed / expected) with an
// expected count growing as (r / r_cut)^1.61 (the DFIRE reference state);
// polar atoms add terms for their direction relative to the partner and to
// another polar atom. Yang & Zhou, Proteins 72 (2008) 793; Zhou & Zhou,
// Protein Sci. 11 (2002) 2714.
#pragma once

#include "potentials/dDFIRETables.h"

#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class OsselMolecule;

class dDFIRE {
public:
    dDFIRE();

    // Reads datadir + "amino.dat" (atom kinds), "dfire.1" (pair counts, turned
    // into energies) and "dDFIRE.cfg" (the three coefficients). The two table
    // files are required: a run cannot use the term without them.
    void Init(bool bsym, bool bag);

    // Energy of the molecule: bonds, coordinate copies and direction vectors,
    // then distance + p x one-polar + q x polar-polar one-sided + pq x
    // polar-polar relative orientation sums.
    double CalcEnergy(OsselMolecule& molecule, int start) const;
    // Bonds, coordinate copies and direction vectors of the molecule scored
    // against itself, and its first chain as the first partners.
    void prepare(OsselMolecule& molecule) const;
    // The four sums of the molecule (distance, one-polar, polar-polar
    // one-sided, relative), before weighting.
    void CalcEnergies(OsselMolecule& molecule, int start, double* E) const;
    // The distance sum of the structure in a PDB file.
    double CalcEnergy(const std::string& pdbFile) const;

    // P_COEFFICIENT, Q_COEFFICIENT, PQ_COEFFICIENT; a missing file keeps them.
    int ReadConfigFile(const std::string& path);

    // The readers behind Init, on streams; source names the stream in messages.
    void rdpolar(std::istream& in, const std::string& source, dDFIRETables& tables);
    // kindsSource names the atom-type file whose kinds lay the counts out.
    void initEobs(std::istream& in, const std::string& source, dDFIRETables& tables,
                  const std::string& kindsSource = "the atom-type file") const;

    // Centre of distance bin i.
    static double bin2r(int i) { return (i + 0.5) * 0.5; }

    const dDFIRETables& tables() const { return *mTables; }
    void setTables(std::shared_ptr<const dDFIRETables> tables) { mTables = std::move(tables); }

    bool bsym = true;  // sum the two triangles of the distance counts
    bool bag = true;   // read the orientation blocks
    std::string datadir = "./config/";
    std::vector<std::array<std::string, 4>> aa_plane;  // kept from the atom-type file, unused
    int npolar = 0;
    int nkind = 0;
    int nplane = 0;
    double ert = 0.01;     // energy scale
    double epen1 = 0.1;    // upper bound of every energy, and the energy of an empty count
    double epen2 = 0.02;   // upper bound of the orientation energies
    double p_coeff = 0.5;
    double q_coeff = 0.5;
    double pq_coeff = 0.5;

private:
    std::shared_ptr<const dDFIRETables> mTables;
};
