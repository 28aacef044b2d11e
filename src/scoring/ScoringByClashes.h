// ScoringByClashes: steric clashes between Cα atoms two or more residues
// apart (closer than 4.0 Å). The searches call the static tests directly.
#pragma once

#include "scoring/ScoringFunction.h"

class ScoringByClashes : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    static constexpr double kClashDistance = 4.0;

    // Whether two Cα are closer than kClashDistance (squared distance in double).
    static bool clash(const Vector3& a, const Vector3& b) {
        const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
        return dx * dx + dy * dy + dz * dz < kClashDistance * kClashDistance;
    }

    static int countClashes(const std::vector<Vector3>& structure);
    static bool checkClashes(const std::vector<Vector3>& structure);
    static int countClashes(BALL::Protein* protein);
    static bool checkClashes(BALL::Protein* protein);

    double estimateNativeScore(std::string& sequence, std::string& ss) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<Vector3>& structure) override;
    double evaluate(std::string& sequence, std::string& ss, BALL::Protein* protein) override;
};
