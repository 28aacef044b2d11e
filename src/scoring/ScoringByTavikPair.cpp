#include "scoring/ScoringByTavikPair.h"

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

    // Local energy of the window centred on residue c, counted only when favourable.
    const auto favourable = [&](int c) {
        const double e = CalculateE15(type(c - 2), type(c + 2), mTrace.window(c - 2, 4).getLength(), ss, c - 2);
        return e < 0.0 ? e : 0.0;
    };

    double E = 0.0;
    for (int a = 2; a <= n - 5; ++a) {
        const int ta = type(a);
        // A residue without a type has no row in the contact tables.
        if (!mTrace.hasSG(a) || ta < 0) continue;
        for (int b = a + 6; b <= n - 3; ++b) {
            const int tb = type(b);
            if (!mTrace.hasSG(b) || tb < 0) continue;
            const int g = tavikOrientationClass(mTrace.d(a) * mTrace.d(b));
            const double R = table.R0[ta][tb][g];
            const double r = (mTrace.S(b) - mTrace.S(a)).getLength();
            if (r < 0.83 * R) {
                E += 4.0;  // steric penalty
            } else if (r < 1.17 * R) {
                E += table.e[ta][tb][g] - favourable(a) * favourable(b) - 0.25;
            }
        }
    }
    return E;
}
