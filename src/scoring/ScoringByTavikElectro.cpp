/*
 * Marks the residues that take part, then sums the screened term over pairs of marked ones, so the
 * pair loops test a flag instead of comparing names.
 */
#include "scoring/ScoringByTavikElectro.h"

#include <cmath>

namespace {

// Screening length 15 Å, applied as its inverse.
constexpr double kInverseScreening = 1.0 / 15.0;

bool isCharged(const std::string& name) { return name == "ASP" || name == "GLU" || name == "LYS" || name == "ARG"; }

}  // namespace

double ScoringByTavikElectro::evaluate(std::string&, std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    if (n <= 4) return 0.0;
    mTrace.readAtoms(structure);
    mCharged.resize(structure.size());
    // A charged residue for which hasSG is false is left out of every pair.
    for (std::size_t k = 0; k < structure.size(); ++k)
        mCharged[k] = isCharged(structure[k].name) && mTrace.hasSG(static_cast<int>(k));
    const auto takesPart = [this](int k) { return mCharged[static_cast<std::size_t>(k)] != 0; };
    double E = 0.0;
    for (int i = 1; i <= n - 4; ++i) {
        if (!takesPart(i)) continue;
        // The first and last residues never enter: nine residues give the single pair (1, 7),
        // eight or fewer give none.
        for (int j = i + 6; j <= n - 2; ++j) {
            if (!takesPart(j)) continue;
            const double s = (mTrace.S(i) - mTrace.S(j)).getLength();
            // Coinciding centres add nothing, which avoids a division by zero.
            if (s != 0.0) E += std::exp(-s * kInverseScreening) / s;
        }
    }
    return E;
}

double ScoringByTavikElectro::evaluate(std::string&, std::string& ss, std::vector<RESIDUE>& structure, int) {
    return evaluate(ss, structure);
}
