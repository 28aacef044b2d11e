// ScoringByDOPE: the plain DOPE term. Its value is the sum of the repulsive
// residue-pair DOPE energies (a clash-like sum), a backbone hydrogen-bond
// bonus for compact conformations, and a compactness term built from the
// radius of gyration, the spread of the Cα distances and the burial ratio.
#pragma once

#include "potentials/dope/DOPE.h"
#include "potentials/dope/ResolvedAtoms.h"
#include "potentials/dope/ResolvedPairSum.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByDOPE : public ScoringFunction {
public:
    ScoringByDOPE() = default;

    // Loads the atom-pair table (30 bins, mirrored); returns 0.
    int Init(std::string dat_file1) override;

    using ScoringFunction::evaluate;
    int reusedResidues() const override { return mPairs.reusedResidues(); }
    // The whole chain is scored whatever the range or start.
    double evaluate(std::vector<RESIDUE>& structure) override;
    double evaluate(std::vector<RESIDUE>& structure, int start, int end) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // The DOPE energy of two residues: every atom pair in stored order,
    // stopping at the first pair farther apart than 25 Å.
    double calcResidueDOPE(const RESIDUE& r1, const RESIDUE& r2) const;
    // The hydrogen-bond bonus of a conformation: 0 or negative.
    double hbonds(const std::vector<RESIDUE>& prot);

    DOPE dope;
    bool calc_pw = false;

private:
    // The repulsive residue-pair sum, rescoring only the columns a move
    // changed (scoring/IncrementalCache.h).
    double repulsivePairSum(const std::vector<RESIDUE>& structure);

    ResolvedPairSum mPairs;
    // Per residue, the atoms of the hydrogen-bond bonus, looked up once.
    struct Backbone {
        const ATOM* h;  // HN
        const ATOM* o;
        bool hasHN, hasN, hasC, hasO;
        double phi, psi;
        Vector3 H, N, C, O;
    };
    std::vector<Backbone> mBackbone;
};
