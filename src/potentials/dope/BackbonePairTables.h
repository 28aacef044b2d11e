// Residue-pair classification of a chain by its backbone geometry, shared by
// the pairwise DOPE engine and the propeller-wash term: for every pair i < j
// the backbone hydrogen bonds, the direction of the two chains, the carbonyl
// and amide alignment flags, the propeller-wash class of the two side chains
// and the strand pairing found by the β-bridge search; per residue a
// secondary-structure code (0 helix, 1 strand, 2 other) and a segment number.
// Sized by the chain and reused while its length stays the same.
#pragma once

#include "common/Residue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class BackbonePairTables {
public:
    enum Table {
        OHHBond,    // 1: hydrogen bond from the O of i to the HN of j
        HOHBond,    // 1: hydrogen bond from the O of j to the HN of i
        Pap,        // 1 parallel, 2 antiparallel
        COCOAlign,  // 1: the two C=O lie along the line between the residues, side by side
        NHNHAlign,  // 1: the two N-H likewise
        NHCOAlign,  // 1: the N-H of i faces the C=O of j
        CONHAlign,  // 1: the C=O of i faces the N-H of j
        PAlign,     // 1: COCOAlign and NHNHAlign (parallel-sheet geometry)
        APAlign,    // 1: both facings (antiparallel-sheet geometry)
        PropWash,   // 0, 1, 2: propeller-wash class of the two side chains
        EE,         // 0; 1 parallel, 2 antiparallel β-bridge neighbourhood
        kTables
    };
    enum Code { kHelix = 0, kStrand = 1, kOther = 2 };

    // Room for n residues; every entry is 0 after a change of size.
    void resize(int n);
    int size() const { return mN; }

    // Entry (i, j), 0 to 255; 0 for a residue outside the chain, so a test
    // that reaches past a chain end is not met.
    int at(Table t, int i, int j) const { return inChain(i) && inChain(j) ? mCells[cell(i, j) + t] : 0; }
    // Sets entry (i, j) to a value 0 to 255; nothing for a residue outside the chain.
    void set(Table t, int i, int j, int value) {
        if (inChain(i) && inChain(j)) mCells[cell(i, j) + t] = static_cast<std::uint8_t>(value);
    }
    // Every table at (i, j).
    void setAll(int i, int j, int value);
    // The four alignment flags at (i, j) and the sheet flags they make:
    // PAlign where both side-by-side alignments hold, APAlign where both facings do.
    void setAlignment(int i, int j, bool cocoAlign, bool nhnhAlign, bool nhcoAlign, bool conhAlign);

    // Codes: 2 for every residue, then 0 over each run of more than four
    // helical residues. Residue k is helical when -90 < phi < -40 and
    // -60 < psi < -20 (strict), or when k >= firstBondTest and the O of k - 4
    // bonds the HN of k.
    void assignHelices(const std::vector<RESIDUE>& residues, int firstBondTest);
    // β-bridges over the pairs i, j >= i + 5: parallel where the bonds
    // i-1 -> j and j -> i+1, or j-1 -> i and i -> j+1, hold with the
    // parallel alignment at (i, j), (i-1, j-1) and (i+1, j+1); antiparallel
    // where i-1 -> j+1 and j-1 -> i+1 hold with the antiparallel alignment at
    // (i, j), (i-1, j+1) and (i+1, j-1) (a -> b: O of a to HN of b). A bridge
    // marks EE over its seven-pair neighbourhood (a later bridge overwrites)
    // and the strand code on i-1..i+1 and j-1..j+1. EE must be 0 before.
    void findBridges();
    // Segment numbers: residues with the same number form one continuous run
    // of one code.
    void setContinuity();

    // The helix codes of assignHelices over the first n residues, from any
    // record of the bonds: bonded(k) tells whether the O of k - 4 bonds the
    // HN of k. Every entry of secstr is written.
    template <class Bonded>
    static void helixCodes(const std::vector<RESIDUE>& residues, int n, int firstBondTest, Bonded bonded,
                           std::vector<int>& secstr);
    // The bridge findBridges finds at (i, j) (1 parallel, 2 antiparallel, 0
    // none), read from any tables p whose p.at(table, i, j) answers as at does.
    template <class Pairs>
    static int bridgeAt(const Pairs& p, int i, int j);
    // The seven EE cells a bridge at (i, j) marks; cells outside the chain
    // are left to the caller to skip.
    static void bridgeCells(int i, int j, int kind, int cells[7][2]);
    // Segment numbers of setContinuity from the codes.
    static void segmentsOf(const std::vector<int>& secstr, std::vector<int>& continuity);

    std::size_t memoryBytes() const {
        return mCells.capacity() + (secstr.capacity() + continuity.capacity()) * sizeof(int);
    }

    std::vector<int> secstr;      // per residue: kHelix, kStrand or kOther
    std::vector<int> continuity;  // per residue: segment number

private:
    bool inChain(int i) const { return i >= 0 && i < mN; }
    std::size_t cell(int i, int j) const { return (static_cast<std::size_t>(i) * mN + j) * kTables; }
    void markBridge(int i, int j, int kind);

    int mN = 0;
    std::vector<std::uint8_t> mCells;  // the tables of pair (i, j) side by side
};

template <class Bonded>
void BackbonePairTables::helixCodes(const std::vector<RESIDUE>& residues, int n, int firstBondTest, Bonded bonded,
                                    std::vector<int>& secstr) {
    std::fill(secstr.begin(), secstr.end(), kOther);
    int run = 0;
    auto closeRun = [&](int end) {
        if (run > 4) std::fill(secstr.begin() + (end - run), secstr.begin() + end, kHelix);
        run = 0;
    };
    for (int k = 0; k < n; ++k) {
        const double phi = residues[k].phi, psi = residues[k].psi;
        const bool box = phi > -90.0 && phi < -40.0 && psi > -60.0 && psi < -20.0;
        if (box || (k >= firstBondTest && bonded(k)))
            ++run;
        else
            closeRun(k);
    }
    closeRun(n);
}

template <class Pairs>
int BackbonePairTables::bridgeAt(const Pairs& p, int i, int j) {
    const int pap = p.at(Pap, i, j);
    if (pap == 1) {
        const bool bonds = (p.at(HOHBond, i, j - 1) == 1 && p.at(OHHBond, i, j + 1) == 1) ||
                           (p.at(HOHBond, i + 1, j) == 1 && p.at(OHHBond, i - 1, j) == 1);
        if (bonds && p.at(PAlign, i, j) == 1 && p.at(COCOAlign, i - 1, j - 1) == 1 &&
            p.at(NHNHAlign, i + 1, j + 1) == 1)
            return 1;
    } else if (pap == 2) {
        if (p.at(OHHBond, i - 1, j + 1) == 1 && p.at(HOHBond, i + 1, j - 1) == 1 && p.at(APAlign, i, j) == 1 &&
            p.at(CONHAlign, i - 1, j + 1) == 1 && p.at(NHCOAlign, i + 1, j - 1) == 1)
            return 2;
    }
    return 0;
}

