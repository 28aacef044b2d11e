#include "potentials/dope/BackbonePairTables.h"

#include <algorithm>

void BackbonePairTables::resize(int n) {
    if (n < 0) n = 0;
    if (n != mN) {
        mN = n;
        mCells.assign(static_cast<std::size_t>(n) * n * kTables, 0);
    }
    secstr.resize(n);
    continuity.resize(n);
}

void BackbonePairTables::setAll(int i, int j, int value) {
    if (!inChain(i) || !inChain(j)) return;
    std::fill_n(mCells.begin() + static_cast<std::ptrdiff_t>(cell(i, j)), kTables, static_cast<std::uint8_t>(value));
}

void BackbonePairTables::setAlignment(int i, int j, bool cocoAlign, bool nhnhAlign, bool nhcoAlign, bool conhAlign) {
    set(COCOAlign, i, j, cocoAlign);
    set(NHNHAlign, i, j, nhnhAlign);
    set(NHCOAlign, i, j, nhcoAlign);
    set(CONHAlign, i, j, conhAlign);
    set(PAlign, i, j, cocoAlign && nhnhAlign);
    set(APAlign, i, j, nhcoAlign && conhAlign);
}

void BackbonePairTables::assignHelices(const std::vector<RESIDUE>& residues, int firstBondTest) {
    const int n = std::min(mN, static_cast<int>(residues.size()));
    std::fill(secstr.begin(), secstr.end(), kOther);
    int run = 0;
    auto closeRun = [&](int end) {
        if (run > 4) std::fill(secstr.begin() + (end - run), secstr.begin() + end, kHelix);
        run = 0;
    };
    for (int k = 0; k < n; ++k) {
        const double phi = residues[k].phi, psi = residues[k].psi;
        const bool box = phi > -90.0 && phi < -40.0 && psi > -60.0 && psi < -20.0;
        if (box || (k >= firstBondTest && at(OHHBond, k - 4, k) == 1))
            ++run;
        else
            closeRun(k);
    }
    closeRun(n);
}

void BackbonePairTables::markBridge(int i, int j, int kind) {
    // Parallel: (i-1, j-1) (i, j) (i+1, j+1); antiparallel: (i-1, j+1) (i, j) (i+1, j-1); both: (i, j±1) (i±1, j).
    const int diagonal = kind == 1 ? 1 : -1;
    const int cells[7][2] = {
        {i - 1, j - diagonal}, {i, j}, {i + 1, j + diagonal}, {i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
    for (const auto& c : cells) set(EE, c[0], c[1], kind);
    for (int r : {i - 1, i, i + 1, j - 1, j, j + 1})
        if (inChain(r)) secstr[r] = kStrand;
}

void BackbonePairTables::findBridges() {
    for (int i = 1; i < mN - 1; ++i)
        for (int j = i + 5; j < mN; ++j) {
            const int pap = at(Pap, i, j);
            if (pap == 1) {
                const bool bonds = (at(HOHBond, i, j - 1) == 1 && at(OHHBond, i, j + 1) == 1) ||
                                   (at(HOHBond, i + 1, j) == 1 && at(OHHBond, i - 1, j) == 1);
                if (bonds && at(PAlign, i, j) == 1 && at(COCOAlign, i - 1, j - 1) == 1 &&
                    at(NHNHAlign, i + 1, j + 1) == 1)
                    markBridge(i, j, 1);
            } else if (pap == 2) {
                if (at(OHHBond, i - 1, j + 1) == 1 && at(HOHBond, i + 1, j - 1) == 1 && at(APAlign, i, j) == 1 &&
                    at(CONHAlign, i - 1, j + 1) == 1 && at(NHCOAlign, i + 1, j - 1) == 1)
                    markBridge(i, j, 2);
            }
        }
}

void BackbonePairTables::setContinuity() {
    for (int k = 0; k < mN; ++k) continuity[k] = k == 0 ? 0 : continuity[k - 1] + (secstr[k] != secstr[k - 1]);
}
