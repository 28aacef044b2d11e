#include "potentials/ScoringByNewESP.h"

#include "common/AtomDistance.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {

const double kNeighbourReach = 8.5;

}  // namespace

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
    mCA.resize(structure.size());
    mTrace.clear();
    for (int i = 0; i < n; ++i) {
        const ATOM* ca = structure[i].findAtom("CA");
        mCA[i] = ca && ca->present() ? ca : nullptr;
        if (mCA[i]) mTrace.push_back(getPosition(*ca));
    }
    const double radius = CalculateRadius(mTrace);
    if (radius > estimated_rg) return radius * 100.0;

    // Residues past the profile's window have no network input: they score 0.
    const int last = std::min(n - 3, new_esp.m_len - 3);
    double total = 0.0;
    for (int i = 2; i <= last; ++i) {
        if (!mCA[i]) continue;
        int k = 0;
        for (int j = 0; j < n; ++j)
            if (std::abs(i - j) >= 2 && mCA[j] && atomDistance(*mCA[i], *mCA[j]) <= kNeighbourReach) ++k;
        total += new_esp.Energy(i, radius, k);
    }
    return total;
}
