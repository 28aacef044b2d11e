#include "scoring/ScoringByTavikPair.h"

#include "common/AtomDistance.h"

#include <cmath>

int ScoringByTavikPair::Init(std::string dat_file1, std::string dat_file2) {
    ReadContact3_mm(dat_file1);
    ReadE15Comm(dat_file2);
    return 1;
}

double ScoringByTavikPair::evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                                    int) {
    mTrace.readAtoms(structure);
    if (!mTrace.buildVectors(false)) return 0.0;
    const int n = mTrace.size();
    if (n <= 6) return 0.0;
    mTypes.resize(structure.size());
    for (int k = 0; k < n; ++k) mTypes[static_cast<std::size_t>(k)] = tavikTypeAt(sequence, k);
    const auto type = [this](int k) { return mTypes[static_cast<std::size_t>(k)]; };
    const TavikContactTable& table = contacts();

    // Local energy of the window centred on residue c, counted only when
    // favourable; worked out once a residue, when a contact first needs it.
    mFavourable.assign(structure.size(), std::nan(""));
    const auto favourable = [&](int c) {
        double& e = mFavourable[static_cast<std::size_t>(c)];
        if (std::isnan(e)) {
            const double local = CalculateE15(type(c - 2), type(c + 2), mTrace.window(c - 2, 4).getLength(), ss, c - 2);
            e = local < 0.0 ? local : 0.0;
        }
        return e;
    };

    // Residue pairs the neighbours rule out lie beyond every contact shell.
    const ResidueNeighbours* index = contactNeighbours(structure);
    double E = 0.0;
    for (int a = 2; a <= n - 5; ++a) {
        const int ta = type(a);
        // A residue without a type has no row in the contact tables.
        if (!mTrace.hasSG(a) || ta < 0) continue;
        forUpperNeighbours(index, a, a + 6, n - 3, [&](int b) {
            const int tb = type(b);
            if (!mTrace.hasSG(b) || tb < 0) return;
            const TavikTrace::Vec ab = mTrace.S(b) - mTrace.S(a);
            const double r2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            // Beyond every contact shell (most pairs): no class needed.
            if (beyondContactShell(r2)) return;
            const int g = tavikOrientationClass(mTrace.d(a) * mTrace.d(b));
            const double R = table.R0[ta][tb][g];
            // Beyond the pair's own shell the distance itself is not needed.
            if (!distanceBelow(r2, 1.17 * R)) return;
            const double r = std::sqrt(r2);
            if (r < 0.83 * R) {
                E += 4.0;  // steric penalty
            } else if (r < 1.17 * R) {
                E += table.e[ta][tb][g] - favourable(a) * favourable(b) - 0.25;
            }
        });
    }
    return E;
}
