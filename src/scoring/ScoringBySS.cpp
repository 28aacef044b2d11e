/*
 * Gives constants whatever the input; the protein form reaches its 0 through the point form, with
 * an empty list.
 */
#include "scoring/ScoringBySS.h"

double ScoringBySS::estimateNativeScore(std::string&, std::string&) { return -1.0; }

double ScoringBySS::evaluate(std::string&, std::string&, std::vector<Vector3>&) { return 0.0; }

double ScoringBySS::evaluate(std::string& sequence, std::string& ss, BALL::Protein*) {
    std::vector<Vector3> none;
    return evaluate(sequence, ss, none);
}
