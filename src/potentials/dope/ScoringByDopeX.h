// ScoringByDopeX ("dopeX"): the context-dependent DOPE energy of a
// conformation. Each evaluation first classifies every residue pair by the
// orientation of their Cα→Cβ vectors and the direction of their N→C vectors
// while counting how buried each residue is (CalculateBurial), then sums the
// DopeX energy of the atom pairs of every residue pair in the chain-distance
// window, in the context of the predicted secondary structure.
#pragma once

#include "potentials/dope/BackboneAtoms.h"
#include "potentials/dope/DopeX.h"
#include "scoring/IncrementalCache.h"
#include "scoring/ResidueNeighbours.h"
#include "scoring/ScoringFunction.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

class ScoringByDopeX : public ScoringFunction, public DopeTermSettings {
public:
    ScoringByDopeX() { mName = "dopeX"; }

    using ScoringFunction::evaluate;
    int reusedResidues() const override;
    using ScoringFunction::Init;
    // The potential's settings, tables and ESP triple list, then copies of
    // the settings the term reads; returns 1.
    int Init(std::string dat_file1) override;

    // The energy times energy_coeff. The burial count is kept in
    // mBurialPenaltyCount when Penalty_coeff is positive and never enters
    // the energy. The strings may be shorter than the chain: a missing
    // secondary-structure letter reads as coil, a missing residue letter is
    // taken from the residue's name. With incremental() on, the classes and
    // pair values of the unchanged prefix come from a kept state, and pair
    // values of the rigid tail too where the pair's class is the same and no
    // distance its sum decided on can have crossed a decision's limit: the
    // full evaluation's value within the rounding of the tail's motion.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // Fills the pair classes of the conformation and returns its burial
    // count. Row i is filled while residue i's contact count stays below the
    // limit Burial_min_atcount + Burial_max_atcount; past it, its remaining
    // entries keep class 0.
    double CalculateBurial(const std::string& sequence, const std::vector<RESIDUE>& structure);
    // Classes of the last CalculateBurial or evaluation: orientation 0
    // (CAB0), 1 (CABp), 2 (CABap); pairing 0 (unpaired), 1 (parallel), 2
    // (antiparallel).
    int dope_vec(int i, int j) const { return classOf(i, j) & 3; }
    int pap_vec(int i, int j) const { return classOf(i, j) >> 2; }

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
        float uu, ww;  // their squared lengths (squaredLength)
        double uUnit[3];  // u / |u| in double precision, when uUsable
        bool uUsable;     // |u|^2 well within float's range: its cosines are defined
        bool complete;  // N, CA, C and CB present: the residue takes part in the classes
        char letter;
        int esp[3];
        int aa;  // the tables' residue code of the letter
    };
    // An atom of the energy sum with its shared residue-atom codes resolved.
    struct PairAtom {
        double x, y, z;
        int aa, at;
        unsigned tables;  // bit t: table t has a kind for (aa, at)
        bool isCB;
        // What the pair classes read of it: 1 N, 2 CA, 3 C, 4 CB, 0 any other.
        unsigned char role;
        bool operator==(const PairAtom& o) const {
            return x == o.x && y == o.y && z == o.z && aa == o.aa && at == o.at && isCB == o.isCB && role == o.role;
        }
    };
    // What the energy of a conformation reads: atoms, contexts and pair
    // classes, kept for the incremental evaluation (scoring/IncrementalCache.h).
    struct State {
        std::vector<PairAtom> atoms;
        std::vector<int> first;     // residue i's atoms are [first[i], first[i + 1])
        // A residue's CA and the largest distance of its atoms from it; reach -1 without CA.
        struct Centre {
            double x, y, z, reach;
        };
        std::vector<Centre> centres;
        std::vector<int> ssCodes;
        std::string letters;
        std::vector<unsigned char> shapes;   // n x n, symmetric: each pair's class before the rows' contact limits
        std::vector<unsigned char> classes;  // n x n, as mClass
        std::vector<double> columns;         // column j: pairs (i, j), i < j
        // The values of the pairs the neighbours name, when kept
        // (IncrementalCache::fillNearPairs), and the kept states in a row
        // each may still be taken over by (see steps).
        std::vector<std::size_t> columnStart;
        std::vector<int> rows;
        std::vector<double> pairs;
        std::vector<unsigned char> steps;
    };
    typedef IncrementalCache<State> Cache;

    const std::vector<unsigned char>& classes() const { return mClassesOfState ? mStates.current().classes : mClass; }
    // The class of a pair the neighbours ruled out, in place of its pairing:
    // no orientation, no contact, the pairing taken when asked for.
    static constexpr unsigned char kFar = 16;
    unsigned char classOf(int i, int j) const {
        const unsigned char c = classes()[static_cast<std::size_t>(i) * mClassSide + j];
        if (c != kFar) return c;
        return classified(i, j) ? pairShape(std::min(i, j), std::max(i, j)) : 0;
    }
    void resolveSites(const std::string& sequence, const std::vector<RESIDUE>& structure);
    void resolveState(const std::string& ss, const std::vector<RESIDUE>& structure, State& state) const;
    // Leading residues whose atoms are the same in both states, bit for bit;
    // 0 unless letters and secondary structure agree throughout.
    static int sharedResidues(const State& a, const State& b);
    // The first residue of now's rigid tail against kept (scoring/RigidTail.h), at least floor.
    static int rigidTail(const State& now, const State& kept, int floor);
    // The pair classes of the state placed last: the shapes of the pairs
    // with a residue from `shared` on, the others the reference's; then the
    // rows, each up to its contact limit.
    // With index, only the pairs it names are classified, the others kFar.
    void classify(State& now, int shared, const ResidueNeighbours* index) const;
    // The class of pair (i, j) of residues that take part, the same in row i
    // and row j.
    unsigned char pairShape(int i, int j) const;
    bool classified(int i, int j) const;
    // The class of pair (i, j) in row i; adds to contacts what j adds to
    // residue i's burial.
    unsigned char pairClass(int i, int j, long long& contacts) const;
    // The branches of CalculateBurial for residue i's CB (returns what it
    // adds to the burial count) and for its O or N.
    long long contactBranch(int i, long long& contacts);
    void hydrogenBondBranch(int i, const ATOM& atom, long long& polar) const;
    // Pair (i, j), i < j, of the energy sum, and in steps how many rigid
    // moves of both residues in a row leave every decision it took the same.
    double pairEnergy(const State& state, int i, int j, unsigned char& steps) const;
    double residuePairEnergy(const State& state, int i, int j, int cd, int od, int table, double& margin) const;

    // The tables' codes of residue letters and of AtomName's names, looked
    // up once; and for each residue and atom code the tables holding it.
    static constexpr int kUnset = -2;
    static constexpr int kAtomNames = 8;
    std::array<int, 256> mLetterCode = unsetCodes<256>();
    std::array<int, kAtomNames> mAtomCode = unsetCodes<kAtomNames>();
    std::array<unsigned, DopeX::kResidueRoom * DopeX::kAtomRoom> mTablesOf{};
    unsigned tablesOf(int aa, int at) const;
    template <std::size_t N>
    static std::array<int, N> unsetCodes() {
        std::array<int, N> codes;
        codes.fill(kUnset);
        return codes;
    }

    std::vector<Site> mSites;
    std::vector<unsigned char> mClass;  // n x n: orientation in bits 0-1, pairing in bits 2-3
    std::size_t mClassSide = 0;
    bool mClassesOfState = false;  // the last classes are the current state's, not mClass
    Cache mStates;
    State mFresh;
    LowerNeighbours mNear;
};
