// ScoringBySS: placeholder secondary-structure term with constant values.
#pragma once

#include "scoring/ScoringFunction.h"

// Holds no state. The using declaration keeps the base class's other evaluate overloads callable,
// which the overrides here would otherwise hide.
class ScoringBySS : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    double estimateNativeScore(std::string& sequence, std::string& ss) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<Vector3>& structure) override;
    double evaluate(std::string& sequence, std::string& ss, BALL::Protein* protein) override;
};
