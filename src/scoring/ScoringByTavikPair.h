// ScoringByTavikPair: orientation-dependent contact potential between the
// side-chain centres of residues at least six apart along the chain; inside
// the contact shell the pair energy is lowered by the product of the two
// local Cα(i)–Cα(i+4) window energies when both are favourable.
#pragma once

#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTrace.h"

#include <vector>

class ScoringByTavikPair : public ScoringFunctionByTavik {
public:
    using ScoringFunction::evaluate;

    // Contact file into e and R0, then the general CA15 table. Always 1.
    int Init(std::string dat_file1, std::string dat_file2) override;
    // The pair energy; 0 for a degenerate trace or fewer than 11 residues.
    // start is not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

private:
    TavikTrace mTrace;
    std::vector<int> mTypes;
    std::vector<double> mFavourable;  // per residue, NaN until worked out
};
