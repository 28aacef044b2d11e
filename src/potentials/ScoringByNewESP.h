// ScoringByNewESP ("ESP_NEW"): the network burial term. Residues 2 .. n - 3
// whose Cα is present are scored by the number of Cα at least two residues
// away within 8.5 Å of their own and the radius of gyration of the Cα trace;
// a conformation whose radius exceeds estimated_rg gets 100 times its
// radius instead.
#pragma once

#include "potentials/CalphaNeighbours.h"
#include "potentials/NewESPEnergy.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByNewESP : public ScoringFunction {
public:
    ScoringByNewESP() = default;

    // Names the term "ESP_NEW" and reads the parameter file and the protein's
    // profile lines; returns 1. Without profile lines every energy is 0,
    // said once here.
    int Init(std::string dat_file1, std::vector<std::string>& data) override;

    using ScoringFunction::evaluate;
    // start and end are not used.
    double evaluate(std::vector<RESIDUE>& structure, int start, int end) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    NewESPEnergy new_esp;
    // The file the profile lines came from, for messages.
    std::string profileFile = "the protein's profile (.psp)";

private:
    CalphaNeighbours mCalpha;
};
