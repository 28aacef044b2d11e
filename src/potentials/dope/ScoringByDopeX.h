// ScoringByDopeX ("dopeX"): the context-dependent DOPE energy of a
// conformation. Each evaluation first classifies every residue pair by the
// orientation of their Cα→Cβ vectors and the direction of their N→C vectors
// while counting how buried each residue is (CalculateBurial), then sums the
// DopeX energy of the atom pairs of every residue pair in the chain-distance
// window, in the context of the predicted secondary structure.
#pragma once

#include "potentials/dope/BackboneAtoms.h"
#include "potentials/dope/DopeX.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByDopeX : public ScoringFunction, public DopeTermSettings {
public:
    ScoringByDopeX() { mName = "dopeX"; }

    using ScoringFunction::evaluate;
    using ScoringFunction::Init;
    // The potential's settings, tables and ESP triple list, then copies of
    // the settings the term reads; returns 1.
    int Init(std::string dat_file1) override;

    // The energy times energy_coeff. The burial count is kept in
    // mBurialPenaltyCount when Penalty_coeff is positive and never enters
    // the energy. The strings may be shorter than the chain: a missing
    // secondary-structure letter reads as coil, a missing residue letter is
    // taken from the residue's name.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // Fills the pair classes of the conformation and returns its burial
    // count. Row i is filled while residue i's contact count stays below the
    // limit Burial_min_atcount + Burial_max_atcount; past it, its remaining
    // entries keep class 0.
    double CalculateBurial(const std::string& sequence, const std::vector<RESIDUE>& structure);
    // Classes of the last CalculateBurial: orientation 0 (CAB0), 1 (CABp), 2
    // (CABap); pairing 0 (unpaired), 1 (parallel), 2 (antiparallel).
    int dope_vec(int i, int j) const { return mClass[static_cast<std::size_t>(i) * mClassSide + j] & 3; }
    int pap_vec(int i, int j) const { return mClass[static_cast<std::size_t>(i) * mClassSide + j] >> 2; }

    // "H" 0, "E" 1, "B" 3, "G" 4, "T" 5, "N" 6, anything else 2.
    static int SSCode(char c);

    // The term's own burial count of the last evaluation that kept it,
    // truncated toward zero (the interface's mBurialPenalty stays untouched).
    int mBurialPenaltyCount = 0;
    DopeX dopeX;

private:
    // The atoms of one residue the classification reads (null where absent),
    // its one-letter code and ESP columns.
    struct Site : BackboneAtoms {
        Vector3 u;  // N -> C, when both are present
        Vector3 w;  // CA -> CB, when both are present
        char letter;
        int esp[3];
    };
    // An atom of the energy sum with its shared residue-atom codes resolved.
    struct PairAtom {
        double x, y, z;
        int aa, at;
        bool isCB;
    };

    void resolveSites(const std::string& sequence, const std::vector<RESIDUE>& structure);
    void resolvePairAtoms(const std::vector<RESIDUE>& structure);
    // The branches of CalculateBurial for residue i's CB (returns what it
    // adds to the burial count) and for its O or N.
    long long contactBranch(int i, long long& contacts);
    void hydrogenBondBranch(int i, const ATOM& atom, long long& polar) const;
    double residuePairEnergy(int i, int j, int cd, int od, int table) const;

    std::vector<Site> mSites;
    std::vector<unsigned char> mClass;  // n x n: orientation in bits 0-1, pairing in bits 2-3
    std::size_t mClassSide = 0;
    std::vector<PairAtom> mAtoms;
    std::vector<int> mFirst;     // residue i's atoms are [mFirst[i], mFirst[i + 1])
    std::vector<double> mReach;  // largest distance of a residue's atoms from its CA; -1 without CA
    std::vector<int> mSSCodes;
};
