// ScoringByTavikBurial: the Tavik burial term, whose value is 0 for every
// conformation. No configuration key creates it.
#pragma once

#include "scoring/ScoringFunction.h"

class ScoringByTavikBurial : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    double evaluate(std::vector<RESIDUE>&) override { return 0.0; }
    double evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) override {
        return evaluate(structure);
    }
};
