#include "scoring/ScoringByTavikProfile.h"

#include "scoring/TavikTableLoad.h"

#include <cmath>
#include <iostream>

ScoringByTavikProfile::ScoringByTavikProfile() : mProfile(zeroTavikTable<TavikProfileTable>()) {}

int ScoringByTavikProfile::Init(std::string dat_file1, std::string dat_file2) {
    ReadContact3_mm(dat_file1);
    Read_contact_profile_comm(dat_file2);
    return 1;
}

bool ScoringByTavikProfile::Read_contact_profile_comm(const std::string& fname) {
    mProfile = loadTavikTable<TavikProfileTable>(fname, readTavikProfileTable);
    return true;
}

double ScoringByTavikProfile::evaluate(std::string& sequence, std::string&, std::vector<RESIDUE>& structure,
                                       int) {
    return profileEnergy(sequence, structure);
}

double ScoringByTavikProfile::profileEnergy(const std::string& sequence, std::vector<RESIDUE>& structure) {
    mTrace.readAtoms(structure);
    // With at most two residues there is no direction to normalise, so only
    // a bond can make the trace degenerate.
    if (!mTrace.buildVectors(false)) return 0.0;
    const int n = mTrace.size();
    double E = 0.0;
    if (n - 1 < 2) {
        mCN = std::fabs(-1.9 * n);
    } else {
        const std::size_t counts = static_cast<std::size_t>(n - 1);
        mTypes.resize(counts + 1);
        for (int k = 0; k < n; ++k) mTypes[static_cast<std::size_t>(k)] = tavikTypeAt(sequence, k);
        mNa.assign(counts, 0);
        mNm.assign(counts, 0);
        mNp.assign(counts, 0);
        const TavikContactTable& table = contacts();
        mCN = 0.0;
        // Each residue pair once: its orientation class and distance are the
        // same from either side, while R0 is read for each order. The
        // contacts are counted as whole numbers, so the order they are found
        // in changes nothing.
        // Residue pairs the neighbours rule out lie beyond every contact shell.
        const ResidueNeighbours* index = contactNeighbours(structure);
        for (int i = 1; i <= n - 2; ++i) {
            const int ti = mTypes[static_cast<std::size_t>(i)];
            // A residue without a type has no R0 row and takes no part in contacts.
            if (!mTrace.hasSG(i) || ti < 0) continue;
            forUpperNeighbours(index, i, i + 6, n - 2, [&](int j) {
                const int tj = mTypes[static_cast<std::size_t>(j)];
                if (!mTrace.hasSG(j) || tj < 0) return;
                const TavikTrace::Vec apart = mTrace.S(i) - mTrace.S(j);
                // Most pairs lie beyond every contact: no class or root needed.
                if (beyondContactShell(apart.getSquareLength())) return;
                const int g = tavikOrientationClass(mTrace.d(i) * mTrace.d(j));
                const double s = apart.getLength();
                std::vector<int>& count = g == 0 ? mNp : (g == 1 ? mNm : mNa);
                if (s < 1.17 * table.R0[ti][tj][g]) {
                    ++count[static_cast<std::size_t>(i)];
                    mCN += 1.0;
                }
                if (s < 1.17 * table.R0[tj][ti][g]) {
                    ++count[static_cast<std::size_t>(j)];
                    mCN += 1.0;
                }
            });
        }
        mCN = std::fabs(mCN - 1.9 * n);
        const TavikProfileTable& V = profile();
        for (int i = 1; i <= n - 2; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const int t = mTypes[k];
            if (mNa[k] > 8 || mNm[k] > 8 || mNp[k] > 8 || t < 0) continue;
            E += V.V[mNa[k]][mNm[k]][mNp[k]][t];
        }
    }
    // A line per move: not flushed one by one.
    std::cerr << "energy = " << E << '\n';
    return E;
}

int ScoringByTavikProfile::contactCount(int i, int cls) const {
    const std::vector<int>& count = cls == 0 ? mNp : (cls == 1 ? mNm : mNa);
    return i >= 0 && i < static_cast<int>(count.size()) ? count[static_cast<std::size_t>(i)] : 0;
}

double ScoringByTavikCOCN::evaluate(std::string& sequence, std::string&, std::vector<RESIDUE>& structure, int) {
    profileEnergy(sequence, structure);
    return mCN;
}
