/*
 * Sums a table energy over the residues, with mCalpha taking in the structure through collect,
 * then counting, and only then answering neighbours for each residue, so these calls must keep
 * that order.
 */
#include "potentials/ScoringByESP.h"

#include <iostream>

int ScoringByESP::Init(std::string dat_file1) {
    esp.Init(dat_file1);
    return 1;
}

double ScoringByESP::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}

double ScoringByESP::evaluate(std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    const double radius = mCalpha.collect(structure);
    mCalpha.count(incremental() ? neighbours(structure, CalphaNeighbours::kReach) : nullptr);
    double total = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
        if (!mCalpha.hasCA(j)) continue;
        const int k = mCalpha.neighbours(j);
        const double e = esp.Energy(structure[j].name, k, radius, std::cerr);
        // A high energy is only reported on standard error; it still enters the total.
        if (e > 3.0)
            std::cerr << " " << structure[j].name << " " << j << " :: " << k << " " << radius << " " << e << std::endl;
        total += e;
    }
    return total;
}
