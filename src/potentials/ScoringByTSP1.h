// ScoringByTSP1: the torsion grid term. Each residue whose CA and C are
// present adds the torsion potential of its own (phi, psi) in its sequence
// context; the sum is scaled by the energy coefficient. A context that
// reaches past the chain, or holds a residue outside the twenty, adds 0.
#pragma once

#include "potentials/TSP1Energy.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByTSP1 : public ScoringFunction {
public:
    ScoringByTSP1() = default;

    // The potential's settings and table; returns 1.
    int Init(std::string dat_file1) override;

    using ScoringFunction::evaluate;
    double evaluate(std::vector<RESIDUE>& structure) override;
    // The sequence, secondary structure and start are not used.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    TSP1Energy tsp1;
};
