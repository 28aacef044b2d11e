// dopepw_ac: the incremental pairwise DOPE engine. Atoms are typed by their
// backbone name, every residue pair more than two apart gets one of eight
// contact classes (terms) from the backbone geometry of the chain, and an
// atom pair's energy is read by distance from its term's table for its two
// residue and atom types, then screened by rules on the term, the sign of
// the value, the distance and the chain separation. The energy of a
// conformation is the sum over its atom pairs.
//
// Per evaluation: set_system_for_dopepw (registers the atoms), then
// pre_dopepw_calc (the classification), then calc_dopepw_energy. Atom pairs
// are not stored: the energy walks the residue pairs within reach of their
// term's cut-off, so the engine's memory grows with the residue pairs only.
// score_dopepw gives the same energy and hydrogen-bond count in one pass
// that classifies only what the energy reads; the full classification stays
// the reference it is checked against. Both sum the atom pairs of each
// residue pair first, then the residue pairs (i, j) column by column (j),
// each in order of i, so that score_dopepw can take a residue pair's value
// from a kept state where every input of its sum is unchanged (or moved
// rigidly).
#pragma once

#include "common/Residue.h"
#include "potentials/dope/BackboneAtoms.h"
#include "potentials/dope/BackbonePairTables.h"
#include "potentials/dope/DopePWTermTable.h"
#include "scoring/IncrementalCache.h"
#include "scoring/ResidueNeighbours.h"
#include "scoring/RigidTail.h"
#include "scoring/RigidTail.h"

#include <BALL/MATHS/vector3.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class dopepw_ac {
public:
    static constexpr int kTerms = 8;
    // Atom types; any other name is kNoType and scores nothing.
    enum AtomType : std::uint8_t { N = 0, HN = 1, CA = 2, CB = 3, HA2 = 4, HA1 = 5, C = 6, O = 7, kNoType = 255 };
    // Names of the atom types, and of the residue codes after a blank.
    static const char* const dopecodetolet[8];
    static const char aacodetoonelet[22];

    dopepw_ac();

    // Reads the settings file (a file that cannot be opened reads as empty)
    // and the eight term tables it names; progress lines go to log, the
    // DEBUG2 table listing to out. Returns 0.
    int init_dopepw(const std::string& cfg, std::ostream& log, std::ostream& out);
    int init_dopepw(const std::string& cfg);

    // Registers every present atom of the structure but the side-chain
    // centres ("SG"), in residue and atom order, stamping each atom's idx
    // with its registration number. The structure must stay in place until
    // the evaluation is done. Returns 0.
    int set_system_for_dopepw(std::vector<RESIDUE>* structure, const std::string& sequence);
    // The classification step: hydrogen bonds (counted in _num_HB),
    // residue-pair geometry, helices, strand bridges, segments, and the term
    // of every residue pair more than two apart. Returns 0; a propeller-wash
    // class outside 0..2 is an internal error (FatalError, status 1).
    int pre_dopepw_calc();
    // The energy of the registered structure under the last classification.
    // Returns 0.
    int calc_dopepw_energy(double& energy);
    // The classification step and the energy in one pass, for the search:
    // the same energy and _num_HB as pre_dopepw_calc then
    // calc_dopepw_energy, bit for bit, but the alignment and propeller-wash
    // classes are worked out only for the residue pairs whose energy or
    // strand bridges need them. The residue-pair tables, pair_tables() and
    // term_of are left as the last pre_dopepw_calc made them. With reuse,
    // the leading residues whose scoring atoms, residue codes and backbone
    // atoms are bit for bit those of a kept state (one of the last three
    // scored, scoring/IncrementalCache.h) keep that state's hydrogen bonds
    // among them, and a residue pair of them whose term is unchanged keeps
    // its value: the same energy and count, bit for bit, as without. So
    // does a pair of the residues behind the move that moved rigidly
    // (scoring/RigidTail.h) where its term is unchanged and no atom distance
    // lay near one where its value jumps: then the energy is a full pass's
    // within the rounding of the rigid motion. Chains beyond
    // IncrementalCache's kPairResidues reuse nothing. Returns 0.
    // With index (of the registered structure, its reach maxCutoff() at
    // least), only the residue pairs it names are visited: the others have
    // no atom pair within reach of any term, nor a hydrogen bond.
    int score_dopepw(double& energy, bool reuse = false, const ResidueNeighbours* index = nullptr);
    // The largest cut-off of a term.
    double maxCutoff() const;
    // Residues whose pairs among themselves the last score_dopepw could take
    // from a kept state: the unchanged prefix and the rigid tail (0 without
    // reuse).
    int reused_residues() const { return mReused; }
    // Releases the tables and every per-structure array. Returns 0.
    int finish_dopepw();

    // Sets every residue-pair table at the flat index i * nres + j to value.
    int set_all_pair_vecs(int position, int value);
    // The term of every residue pair more than two apart from the
    // residue-pair tables as they stand (the last part of pre_dopepw_calc).
    void assign_terms();
    // The angle in degrees between head1 - tail1 and head2 - tail2 in single
    // precision (π = 3.141592653589793); nothing when an atom is missing or
    // a vector has zero length. Returns 0.
    static int four_atom_angle(std::optional<double>& angle, const ATOM* head1, const ATOM* tail1, const ATOM* head2,
                               const ATOM* tail2);
    // Diagnostic: residue name, atom name and type of two registered atoms
    // and their residue numbers from 1, on out, without a line end.
    void print_pair_data(int at1, int at2, std::ostream& out) const;

    // The screened energy of one atom pair of term t at distance f, residue
    // codes (DOPE order) ca, cb and atom types ta, tb, s residues apart; 0
    // for a code, type or row the tables do not hold.
    double pair_energy(int t, int ca, int cb, int ta, int tb, double f, int s) const;

    // The term (0..7) of residues i < j more than two apart under the last
    // classification; -1 for any other pair.
    int term_of(int i, int j) const;
    const BackbonePairTables& pair_tables() const { return mPairs; }
    int natoms() const { return static_cast<int>(atoms.size()); }
    int nres() const { return static_cast<int>(mResidues.size()); }
    // The registered atoms of residue i: indices first to end - 1.
    std::pair<int, int> residue_atoms(int i) const { return {mResidues[i].firstAtom, mResidues[i].endAtom}; }
    // The atom pairs of residues more than two apart (HN pairs included).
    long long update_pair_count() const;
    // Bytes the per-structure arrays take (the tables, shared with any other
    // engine reading the same files, not included).
    std::size_t memoryBytes() const;
    // Bytes the eight term tables take.
    std::size_t tableBytes() const;

    double _num_HB = 0.0;
    int numbins[kTerms];
    double distancecutoffs[kTerms];
    double coeffs[kTerms];
    double binsizes[kTerms];
    std::string par_file[kTerms];
    bool debug = false;
    bool debug2 = false;
    // The registered atoms in registration order; valid while the structure
    // handed to set_system_for_dopepw is.
    std::vector<const ATOM*> atoms;
    std::vector<std::uint8_t> niprop;  // atom type of each registered atom
    std::string sequence;
    std::vector<RESIDUE>* residues = nullptr;  // the registered structure, not owned

private:
    // A residue of the registered structure: its atoms by name (null when
    // absent), its residue code (-1 without one) and the atoms that can score.
    struct Residue : BackboneAtoms {
        int code;
        int firstAtom, endAtom;        // registered atoms
        int firstScoring, endScoring;  // into mScoring
        double x, y, z, reach;         // a sphere holding every scoring atom
    };
    struct ScoringAtom {
        double x, y, z;
        int type;
    };
    // The backbone vectors of a residue in single precision, for the angles
    // of the classification.
    struct Site {
        BALL::TVector3<float> N, CA, C;
        BALL::TVector3<float> CO, NH, NC, side;  // C - O, N - HN, N - C, CA - CB
        bool hasCO, hasNH, hasNC, hasSide;
        // O and HN in double precision, for the hydrogen bonds.
        double O[3], HN[3];
        bool hasO, hasHN;
    };
    struct Alignment {
        bool coco, nhnh, nhco, conh;
    };
    // The residue-pair tables as score_dopepw works them out, on demand.
    class PairsOnDemand;

    void buildSites();
    void classifyPair(int i, int j);
    // The parts of a residue pair's classification (sites of residues i < j).
    static bool parallel(const Site& a, const Site& b);
    static Alignment alignment(const Site& a, const Site& b);
    static int propWash(const Site& a, const Site& b);
    // Registers the hydrogen bonds of every residue pair two or more apart in
    // mBonds and mPairCells; returns their number. The bonds among the first
    // kept residues are those of keptBonds (every bond of a state).
    int findBonds(int kept, const std::vector<std::pair<int, int>>* keptBonds, const ResidueNeighbours* index);
    // Marks the strand bridges the bonds allow in mPairCells and mSecstr.
    void findBridgesFromBonds();
    // score_dopepw's classification of the chain from the sites: bonds (as
    // findBonds), secondary structure, bridges and segments.
    void classifyChain(int kept, const std::vector<std::pair<int, int>>* keptBonds, const ResidueNeighbours* index);
    // The term of residues i < j more than two apart after classifyChain;
    // wash holds their propeller-wash class when known (else -1), and gets
    // it when the term needs it.
    int termOnDemand(int i, int j, std::int8_t& wash) const;
    // Whether an atom pair of residues i < j may lie within reach (the
    // largest cut-off): false where none does, so that the pair adds nothing
    // in any term. centresSq: the squared distance of their spheres' centres.
    bool inReach(int i, int j, double reach, double& centresSq) const;
    // Whether an atom pair of R and S lies within the squared distance (the
    // energy's own test, so a pair that fails it adds nothing in any term).
    bool anyWithin(const Residue& R, const Residue& S, double cutoffSq) const;
    // The energy of the atom pairs of residues i < j in term t, atom by atom
    // in registration order; centresSq as inReach gave it. With margin: how
    // far (up to kMarginCap) any of the pair's atom distances may move
    // before its screened value could jump.
    double pairSum(int i, int j, int t, double centresSq, double* margin = nullptr) const;
    double screened(int t, const double* row, double f, bool withCB, int s) const;
    // mTypeScores from the tables.
    void noteScoringTypes();

    std::shared_ptr<const DopePWTermTable> mTables[kTerms];
    std::vector<Residue> mResidues;
    std::vector<int> mAtomResidue;  // residue position of each registered atom
    std::vector<ScoringAtom> mScoring;
    std::vector<Site> mSites;
    BackbonePairTables mPairs;
    std::vector<std::int8_t> mTerms;  // [i * nres + j]: term, or -1
    bool mTypeScores[8] = {};         // the atom type has a row in some term's table; only those score

    // score_dopepw's state, sized by the chain and reused. mPairCells
    // [a * nres + b]: bit 0, the O of a bonds the HN of b; bits 1-2, the
    // bridge mark (EE) of a < b. Only the cells listed are ever set, and they
    // are cleared at the next pass.
    std::vector<std::uint8_t> mPairCells;
    std::vector<int> mSetCells;
    std::vector<std::pair<int, int>> mBonds;       // (O residue, HN residue)
    std::vector<std::pair<int, int>> mCandidates;  // residue pairs a bridge may join
    std::vector<int> mSecstr, mContinuity;

    // A scored state of score_dopepw: what its residue pairs read of each
    // residue, and per residue pair (i, j), j >= i + 3, that the neighbour
    // index named (column j from columnStart[j], its residue i in rows): its
    // value, its term (kOutOfReach where no atom pair comes within reach),
    // its propeller-wash class (-1 where not worked out) and its margin
    // (pairSum's; 0 where out of reach). Pairs not named are out of reach.
    struct State {
        std::vector<int> codes;
        std::vector<int> firstScoring;  // per residue, and the end
        std::vector<ScoringAtom> scoring;
        std::vector<Site> sites;
        std::vector<std::pair<int, int>> bonds;
        std::vector<std::size_t> columnStart;
        std::vector<int> rows;
        std::vector<double> pairs, columns, margins;
        std::vector<std::int8_t> terms, washes;
    };
    typedef IncrementalCache<State> Cache;
    static constexpr std::int8_t kOutOfReach = -2;
    // A reuse in a rigid tail takes kMarginStep of a pair's margin, twice
    // the distance an atom may lie from its rigid image; margins are counted
    // up to kTailMostReuses steps (scoring/RigidTail.h).
    static constexpr double kMarginStep = kTailDistanceStep + kTailDistanceSlack;
    static constexpr double kMarginCap = kTailMostReuses * kMarginStep + kTailDistanceSlack;
    // The first residue of now's rigid tail against kept (scoring/RigidTail.h):
    // scoring atoms of the same types and residue codes.
    static int rigidTail(const State& now, const State& kept, int floor);
    // The residues of the registered structure into s.
    void snapshot(State& s) const;
    // Leading residues with the same inputs in both states.
    static int sharedResidues(const State& a, const State& b);
    Cache mStates;
    State mFresh;
    LowerNeighbours mNear;
    int mReused = 0;
};
