/*
 * Stores the pair flags of a chain in one byte array and derives helix codes, strand codes and
 * segment numbers from them. The bond and alignment flags must be set before the searches run.
 * assignHelices rewrites every code, so it comes before findBridges, which puts strand over helix,
 * and setContinuity comes last because it numbers the final codes.
 */
#include "potentials/dope/BackbonePairTables.h"

#include <algorithm>
#include <iterator>

void BackbonePairTables::resize(int n) {
    if (n < 0) n = 0;
    // An unchanged length keeps the old cells, so entries of an earlier evaluation stay until they
    // are overwritten.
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
    // For k below 4 the partner k - 4 lies outside the chain, where at gives 0, so no bond is
    // found.
    helixCodes(residues, std::min(mN, static_cast<int>(residues.size())), firstBondTest,
               [this](int k) { return at(OHHBond, k - 4, k) == 1; }, secstr);
}

void BackbonePairTables::bridgeCells(int i, int j, int kind, int cells[7][2]) {
    // Parallel: (i-1, j-1) (i, j) (i+1, j+1); antiparallel: (i-1, j+1) (i, j) (i+1, j-1); both: (i, j±1) (i±1, j).
    const int diagonal = kind == 1 ? 1 : -1;
    const int all[7][2] = {
        {i - 1, j - diagonal}, {i, j}, {i + 1, j + diagonal}, {i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
    for (int k = 0; k < 7; ++k) std::copy(std::begin(all[k]), std::end(all[k]), cells[k]);
}

void BackbonePairTables::markBridge(int i, int j, int kind) {
    int cells[7][2];
    bridgeCells(i, j, kind, cells);
    for (const auto& c : cells) set(EE, c[0], c[1], kind);
    for (int r : {i - 1, i, i + 1, j - 1, j, j + 1})
        if (inChain(r)) secstr[r] = kStrand;
}

void BackbonePairTables::findBridges() {
    // bridgeAt reads neither EE nor the codes, so marking during the scan cannot change later
    // tests.
    for (int i = 1; i < mN - 1; ++i)
        for (int j = i + 5; j < mN; ++j)
            if (const int kind = bridgeAt(*this, i, j)) markBridge(i, j, kind);
}

void BackbonePairTables::segmentsOf(const std::vector<int>& secstr, std::vector<int>& continuity) {
    // Codes 2 2 0 0 2 give the numbers 0 0 1 1 2.
    for (std::size_t k = 0; k < secstr.size() && k < continuity.size(); ++k)
        continuity[k] = k == 0 ? 0 : continuity[k - 1] + (secstr[k] != secstr[k - 1]);
}

void BackbonePairTables::setContinuity() { segmentsOf(secstr, continuity); }
