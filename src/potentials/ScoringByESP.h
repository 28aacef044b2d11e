// ScoringByESP: the table burial term. Every residue but the last whose Cα
// is present is scored by the number of Cα at least two residues away
// within 8.5 Å of its own and by the radius of gyration of the Cα trace.
#pragma once

#include "potentials/CalphaNeighbours.h"
#include "potentials/ESPEnergy.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByESP : public ScoringFunction {
public:
    ScoringByESP() = default;

    // Loads the table; returns 1.
    int Init(std::string dat_file1) override;

    using ScoringFunction::evaluate;
    double evaluate(std::vector<RESIDUE>& structure) override;
    // The sequence, secondary structure and start are not used.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    ESPEnergy esp;

private:
    CalphaNeighbours mCalpha;
};
