// ScoringBydDFIRE: the dDFIRE potential behind the scoring interface. Each
// evaluation turns the conformation into the all-atom molecule (the heavy
// atoms the conformation holds, placed in their residue templates) and scores
// the whole of it.
#pragma once

#include "potentials/dDFIRE.h"
#include "potentials/molecule.h"
#include "scoring/ScoringFunction.h"

class ScoringBydDFIRE : public ScoringFunction {
public:
    using ScoringFunction::Init;
    using ScoringFunction::evaluate;

    // Reads the tables from "./config/" (symmetric counts, orientation terms
    // on); the name is not used. Returns 1.
    int Init(std::string dat_file1) override;
    ScoringBydDFIRE() { mMolecule.keepPairEnergies = false; }

    // The energy of the whole conformation, whatever start and end say: the
    // pair energies of an earlier conformation do not hold for this one.
    double evaluate(std::vector<RESIDUE>& structure, int start, int end) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

    // The molecule of the last evaluation, prepared and scored.
    const OsselMolecule& molecule() const { return mMolecule; }

    dDFIRE ddfire;

private:
    // Rebuilt only when the residue names change; otherwise its atoms are
    // unfilled and given the new coordinates.
    OsselMolecule mMolecule;
    std::vector<std::string> mNames;
    std::vector<int> mResidue;  // molecule residue of each conformation residue, -1 when not added
};
