// ScoringByTavikElectro: screened interaction exp(−s/15)/s between the
// side-chain centres of charged residues (ASP, GLU, LYS, ARG) at least six
// apart along the chain; the signs of the charges do not enter.
#pragma once

#include "scoring/ScoringFunction.h"
#include "scoring/TavikTrace.h"

#include <vector>

class ScoringByTavikElectro : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    // The interaction energy (0 or positive); ss is not read.
    double evaluate(std::string& ss, std::vector<RESIDUE>& structure) override;
    // The secondary-structure form; sequence and start are not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

private:
    TavikTrace mTrace;
    std::vector<char> mCharged;
};
