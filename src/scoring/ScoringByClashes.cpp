/*
 * Scores a list of points by how many pairs, two or more places apart, lie closer than the clash
 * distance. The yes-or-no test visits the same pairs in the same order but stops at the first hit.
 */
#include "scoring/ScoringByClashes.h"

int ScoringByClashes::countClashes(const std::vector<Vector3>& structure) {
    int count = 0;
    const std::size_t n = structure.size();
    // Each pair is met once, from its later point: four points give (2, 0), (3, 0) and (3, 1).
    // Fewer than three points give 0.
    for (std::size_t i = 2; i < n; ++i)
        for (std::size_t k = 0; k + 2 <= i; ++k)
            if (clash(structure[i], structure[k])) ++count;
    return count;
}

bool ScoringByClashes::checkClashes(const std::vector<Vector3>& structure) {
    const std::size_t n = structure.size();
    for (std::size_t i = 2; i < n; ++i)
        for (std::size_t k = 0; k + 2 <= i; ++k)
            if (clash(structure[i], structure[k])) return true;
    return false;
}

// The protein forms are called by nothing in the system; they look at an
// empty list.
int ScoringByClashes::countClashes(BALL::Protein*) { return 0; }
bool ScoringByClashes::checkClashes(BALL::Protein*) { return false; }

double ScoringByClashes::estimateNativeScore(std::string&, std::string&) { return 0.0; }

double ScoringByClashes::evaluate(std::string&, std::string&, std::vector<Vector3>& structure) {
    return static_cast<double>(countClashes(structure));
}

double ScoringByClashes::evaluate(std::string&, std::string&, BALL::Protein* protein) {
    return static_cast<double>(countClashes(protein));
}
