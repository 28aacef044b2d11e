/*
 * Sums a network energy over the inner residues from the Cα counts and trace radius that mCalpha
 * supplies, where collect must precede count and count must precede neighbours.
 */
#include "potentials/ScoringByNewESP.h"

#include <algorithm>
#include <iostream>

int ScoringByNewESP::Init(std::string dat_file1, std::vector<std::string>& data) {
    mName = "ESP_NEW";
    new_esp.Init(dat_file1, data, std::cerr, profileFile);
    if (data.empty())
        std::cerr << profileFile << ": no profile lines; the network burial term (ESP_NEW) is 0 throughout"
                  << std::endl;
    return 1;
}

double ScoringByNewESP::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int start) {
    return evaluate(structure, start, 0);
}

double ScoringByNewESP::evaluate(std::vector<RESIDUE>& structure, int, int) {
    const int n = static_cast<int>(structure.size());
    const double radius = mCalpha.collect(structure);
    // Returning here spares the neighbour count, which a conformation this spread out does not
    // need.
    if (radius > estimated_rg) return radius * 100.0;

    // Residues past the profile's window have no network input: they score 0.
    const int last = std::min(n - 3, new_esp.m_len - 3);
    // Two residues at each end are left out: 10 residues with a profile at least as long give last
    // = 7, while fewer than 5 leave nothing to score.
    if (last < 2) return 0.0;
    mCalpha.count(incremental() ? neighbours(structure, CalphaNeighbours::kReach) : nullptr);
    double total = 0.0;
    for (int i = 2; i <= last; ++i)
        if (mCalpha.hasCA(i)) total += new_esp.Energy(i, radius, mCalpha.neighbours(i));
    return total;
}
