// ScoringByTavikStiff: local stiffness and regularity of the Cα trace —
// direction correlations along the chain, two turn-shape indicators, the
// deviation of helix and strand windows from their lengths, and a penalty on
// one pattern of four-residue windows. Residues outside the chain's radius
// weigh half. Reads no file; no configuration key creates it.
#pragma once

#include "scoring/ScoringFunction.h"
#include "scoring/TavikTrace.h"

class ScoringByTavikStiff : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    // The stiffness energy; 0 for fewer than two residues or a degenerate trace.
    double evaluate(std::string& ss, std::vector<RESIDUE>& structure) override;
    // The secondary-structure form; sequence and start are not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

private:
    TavikTrace mTrace;
    std::vector<Vector3> mPoints;
};
