#include "potentials/ScoringByESP.h"

#include "common/AtomDistance.h"

#include <cstdlib>
#include <iostream>

namespace {

const double kNeighbourReach = 8.5;

}  // namespace

int ScoringByESP::Init(std::string dat_file1) {
    esp.Init(dat_file1);
    return 1;
}

double ScoringByESP::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}

double ScoringByESP::evaluate(std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    mCA.resize(structure.size());
    mTrace.clear();
    for (int i = 0; i < n; ++i) {
        const ATOM* ca = structure[i].findAtom("CA");
        mCA[i] = ca && ca->present() ? ca : nullptr;
        if (mCA[i]) mTrace.push_back(getPosition(*ca));
    }
    const double radius = CalculateRadius(mTrace);

    double total = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
        if (!mCA[j]) continue;
        int k = 0;
        for (int l = 0; l < n; ++l)
            if (std::abs(j - l) >= 2 && mCA[l] && atomDistance(*mCA[j], *mCA[l]) <= kNeighbourReach) ++k;
        const double e = esp.Energy(structure[j].name, k, radius, std::cerr);
        if (e > 3.0)
            std::cerr << " " << structure[j].name << " " << j << " :: " << k << " " << radius << " " << e << std::endl;
        total += e;
    }
    return total;
}
