// ThetaTauOptimizer: the search in the theta/tau representation: Cα pseudo
// bond angle and pseudo torsion drawn from FB5 clusters, Cα traces rebuilt
// into full residues, decoys written as fixed-column PDB records.
#pragma once

#include "driver/ConformationOptimizer.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class FB5Cluster;

class ThetaTauOptimizer : public ConformationOptimizer {
public:
    ThetaTauOptimizer();
    explicit ThetaTauOptimizer(const std::string& proteinName);
    ~ThetaTauOptimizer() override;

    // Draws a decoy number and writes the kept state as outdir/<protein><number>.pdb.
    void writeDecoy(const std::string& outdir) override;
    double calcEnergy() override;
    double calcEnergy(std::vector<RESIDUE>& protein, int start) override;
    double calcEnergy2(std::vector<RESIDUE>& protein, int start) override;

    // One ATOM record (see writeDecoyAtomRecord); a value that does not fit
    // its columns throws PdbFieldOverflow.
    static void writeDecoyAtom(std::ostream& ofile, int res_seq, const std::string& residue, int atm_seq,
                               const std::string& atom, double x, double y, double z);

    // Refinement: rebuilds the chain onto the model's trace and writes fileN.
    void mergeDecoy(const std::string& fileN, const std::vector<Vector2>& g_angle,
                    const std::vector<double>& bondlenList, const std::vector<Vector3>& initCAs);

protected:
    // The decoy of a refinement run, merged onto the refinement model.
    void writeMergedDecoy(const std::string& outdir);

    std::unique_ptr<FB5Cluster> mKentSampler;
    std::vector<Vector3> mFBVec;  // current unit vector per residue
};
