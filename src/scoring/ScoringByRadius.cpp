/*
 * Scores a conformation by the radius CalculateRadius gives for its points. The residue forms
 * first reduce the residues to one point each in mPoints, then go through the point form.
 */
#include "scoring/ScoringByRadius.h"

#include "common/AtomNames.h"

#include <cmath>

double ScoringByRadius::estimateNativeScore(std::string& sequence, std::string&) {
    // A sequence of 100 gives about 12.7, an empty one 0.
    return 2.2 * std::pow(static_cast<double>(sequence.size()), 0.38);
}

double ScoringByRadius::evaluate(std::string&, std::string&, std::vector<Vector3>& structure) {
    return CalculateRadius(structure);
}

// Called by nothing in the system; measured on an empty list like the other
// protein forms.
double ScoringByRadius::evaluate(std::string& sequence, std::string& ss, BALL::Protein*) {
    std::vector<Vector3> none;
    return evaluate(sequence, ss, none);
}

double ScoringByRadius::evaluate(std::vector<RESIDUE>& structure) {
    mPoints.clear();
    for (const RESIDUE& r : structure) {
        const ATOM* ca = namedAtom(r, AtomName::CA);
        // A residue without a CA still adds a point, at the origin, which then counts towards the
        // radius.
        mPoints.push_back(ca ? getPosition(*ca) : Vector3(0.0f, 0.0f, 0.0f));
    }
    std::string empty;
    return evaluate(empty, empty, mPoints);
}

double ScoringByRadius::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}
