// ScoringByRadius: compactness of a Cα conformation and the radius expected
// for a native chain of the same length. The search's default main term.
#pragma once

#include "scoring/ScoringFunction.h"

class ScoringByRadius : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    // 2.2 * L^0.38, L the sequence length.
    double estimateNativeScore(std::string& sequence, std::string& ss) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<Vector3>& structure) override;
    double evaluate(std::string& sequence, std::string& ss, BALL::Protein* protein) override;
    double evaluate(std::vector<RESIDUE>& structure) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

private:
    std::vector<Vector3> mPoints;  // reused between evaluations
};
