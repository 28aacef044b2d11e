// ConformationOptimizer: the conformation search of one protein. Holds the
// protein's inputs, the sampler facade, the weighted energy terms, the current
// and kept chain state, the search settings and the refinement data that the
// theta/tau and phi/psi searches share.
#pragma once

#include "common/Residue.h"
#include "driver/EnergyTerms.h"
#include "driver/ReplicaExchange.h"
#include "scoring/ClashCounter.h"
#include "scoring/ResidueNeighbours.h"

#include <BALL/MATHS/vector2.h>
#include <BALL/MATHS/vector3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BackboneAssembler;
class Config;
struct Edition;
class ScoringFunction;
class StructureBuilder;
class Vantrel;

class ConformationOptimizer {
public:
    typedef BALL::TVector3<float> Vector3;
    typedef BALL::TVector2<float> Vector2;
    // libLen fragments of fragLen (x, y, z) triples.
    typedef std::vector<std::vector<std::array<double, 3>>> FragmentLibrary;

    ConformationOptimizer();
    explicit ConformationOptimizer(const std::string& proteinName);
    virtual ~ConformationOptimizer();
    ConformationOptimizer(const ConformationOptimizer&) = delete;
    ConformationOptimizer& operator=(const ConformationOptimizer&) = delete;

    // ---- virtual operations, in the order of the class family's table ----
    virtual void Initialize(int randomSeed);
    // Base: prints that it is not implemented and returns.
    virtual void writeDecoy(const std::string& pdbfile);
    virtual void ReAngle();
    virtual void SampleAngles(int start, int end);
    // Base: ends the run (status -1); every representation supplies its own.
    virtual void BuildStructure(int start, int end);
    virtual void SampleASegment(int* start, int* end);
    virtual bool detectClashes();
    virtual int countClashes();
    // Main term on the current Cα trace (0.0 here).
    virtual double calcEnergy();
    // Main term on full residues (0.0 here).
    virtual double calcEnergy(std::vector<RESIDUE>& protein, int start);
    // Weighted sum of every term on full residues (0.0 here).
    virtual double calcEnergy2(std::vector<RESIDUE>& protein, int start);
    virtual void Undo(int start, int end);
    // Base: ends the run (status -1); every representation supplies its own.
    virtual void KeepStructure();

    // ---- settings and accessors ----
    void setProteinName(const std::string& name) { mProteinName = name; }
    void setStructureBuilder(StructureBuilder* builder) { mStructureBuilder = builder; }
    // Sets the main term without handing it over: the caller keeps it alive.
    void setScoringFunction(ScoringFunction* scorer) { mScoringFunction = scorer; }
    // The program edition whose search variants this optimizer follows
    // (buildEdition() unless a caller sets another).
    void setEdition(const Edition& edition) { mEdition = &edition; }
    const Edition& edition() const { return *mEdition; }
    // Prints the sampler's label probabilities of a position in the second
    // build; nothing in the first.
    void printVi(int pos);

    // ---- energy composition ----
    // Builds the weighted terms from the run configuration (the global config).
    void setScoringFunction();
    // The same from a given configuration and term table (tests use stand-ins).
    void setScoringFunction(const Config& configuration, const EnergyTermRegistry& registry,
                            std::ostream& log);
    // The term table Initialize builds the energy from (the program's unless
    // a caller sets another; it must outlive the optimizer's set-up).
    void setEnergyTermRegistry(const EnergyTermRegistry& registry) { mEnergyTerms = &registry; }
    // Sum of weight × value over the terms; copies rg/ru/br and the
    // hydrogen-bond and burial side values of the terms that report them.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start);
    // The main term's estimate; -1.0e7 when there is none yet.
    double estimateNativeScore(std::string& sequence, std::string& ss);

    // ---- per-protein inputs ----
    // Sequence, secondary structure, confidences and profile of mProteinName
    // from the "SeqPath" folder.
    void loadSequenceAndSS();
    void loadSequenceAndSS(const Config& configuration, std::ostream& log);
    // Profile lines of a ".psp" file; false (list empty) when it cannot be opened.
    bool readPSPFile(const std::string& pspname, std::vector<std::string>& str_vec);
    bool readPSPFile(const std::string& pspname, std::vector<std::string>& str_vec, std::ostream& log);
    // The fragment library from fragLibFile with fragLen and libLen.
    void readLib();
    void readLib(std::ostream& log);

    // ---- full-backbone assembly ----
    // Hands over the assembler (BBQ table, basins, side-chain centres).
    void setBackboneAssembler(std::unique_ptr<BackboneAssembler> assembler);
    // Appends one full residue per letter of seq, placed on the trace.
    void GetConformation(const std::string& seq, const std::vector<Vector3>& structure,
                         std::vector<RESIDUE>& protein);
    // The same residues of the protein on trace, assembled incrementally
    // from the kept state's (BackboneAssembler::assemble); valid until the
    // next assembly, read-only for the energy terms.
    std::vector<RESIDUE>& assembledResidues(const std::vector<Vector3>& trace);
    // The residues of the last assembly.
    std::vector<RESIDUE>& scoredResidues();

    // ---- native structure ----
    // mStructureNative and mNativeStart from a PDB file; 1, or -1 when the
    // file cannot be found.
    int GetNativeConformation(const std::string& pdbFile);
    // RMSD of the kept trace against fragNative (centred in place); 0.0
    // without a native structure.
    double calcRMSD();

    // ---- moves ----
    // mLabel = the kept labels with start..end redrawn by the sampler; in
    // theta/tau runs positions 0, 1 and N-1 then read "d0".
    void SampleLabels(int start, int end);

    // ---- searches ----
    // Metropolis rule on (prev - curr) / mJumpFactor at temperature × Kb.
    bool MCSacceptMove(double prev, double curr, double temperature);
    // The jump factor after a Metropolis acceptance: halved when above 1.9,
    // else 1.0.
    static double jumpFactorAfterAcceptance(double jumpFactor);
    // Greedy search on the main term; writes one decoy.
    void GreedySearch(const std::string& outdir);
    // Greedy repeats filtered by the secondary-structure term ("ssAcceptThreshold").
    void GreedySearch(const std::string& outdir, int numRepeats);
    // Metropolis search on the weighted energy, annealed when
    // bUseSimulatedAnnealing is non-zero; writes one decoy.
    void MCMCSearch(const std::string& outdir, int bUseSimulatedAnnealing, double factor);
    // Replica exchange over 20 replicas (theta/tau only); writes the ranked
    // conformers within 15 % of the best.
    void ReplicaExchange(const std::string& outdir);

    // The Metropolis search's start temperature (Temp1), end temperature and
    // step limit; its main loop runs only when makesMoves().
    struct MetropolisSchedule {
        double startTemperature;
        double endTemperature;
        long maxTrials;
        bool makesMoves() const { return maxTrials > 0 && startTemperature - endTemperature > endTemperature / 200; }
    };
    MetropolisSchedule metropolisSchedule(int bSimulatedAnnealing) const;
    // A warning line, naming the settings, for a search that these settings
    // leave without a move after its clash removal (each decoy is then the
    // chain that removal ends with); "" when the search moves.
    std::string greedyWithoutMoves() const;
    std::string metropolisWithoutMoves(int bSimulatedAnnealing) const;
    std::string replicaExchangeWithoutMoves() const;

    // ---- refinement (Refinement.cpp) ----
    // Makes the "CA" trace of a model's residues (at most N; a residue
    // without CA at the origin) the current trace, labels positions 0, 1
    // "d0", N-2, N-1 "f5" and 2..N-3 from the fragment library (ReLabel).
    // With noScore false and a sampler, returns and prints
    // 0.0024 (calc_RefLog_P - calc_LSP) + the trace's RMS pair distance;
    // else 0.0.
    double calcLSP(const std::vector<RESIDUE>& residues, bool noScore);
    // Natural log of the label statistics' probability of mLabel: Prob2 of
    // positions 2, 3 (0.0001 when empty), times ProbT of every later triplet
    // (0.01 when empty); a cluster number outside the tables counts as empty.
    double calc_RefLog_P() const;
    // Labels start..end "f<k>", k the first library fragment closest (RMSD)
    // to the fragLen Cα of the current trace from pos-2; a window that would
    // leave the chain leaves its label as it is.
    void ReLabel(int start, int end);

    // ---- read-only views for callers and tests ----
    const std::string& proteinName() const { return mProteinName; }
    int proteinSize() const { return mProteinSize; }
    const std::string& proteinSequence() const { return mProteinSeq; }
    const std::string& secondaryStructure() const { return mSecStruSeq; }
    const std::vector<int>& ssConfidence() const { return mSSConfidenceSeq; }
    const std::vector<std::string>& profileLines() const { return mPSPSeq; }
    const FragmentLibrary& fragmentLibrary() const { return fragments; }
    const std::vector<std::pair<ScoringFunction*, double>>& scoringFunctions() const {
        return mScoringFunctionList;
    }
    ScoringFunction* mainScoringFunction() const { return mScoringFunction; }
    StructureBuilder* structureBuilder() const { return mStructureBuilder; }
    Vantrel* sampler() const { return mVantrel.get(); }
    BackboneAssembler* assembler() const { return mAssembler.get(); }
    const std::vector<Vector3>& nativeStructure() const { return mStructureNative; }
    int nativeStart() const { return mNativeStart; }
    const std::vector<std::string>& labels() const { return mLabel; }
    const std::vector<std::string>& bestLabels() const { return mBestLabel; }
    const std::vector<Vector3>& structure() const { return mStructure; }
    const std::vector<Vector3>& bestStructure() const { return mBestStructure; }

    // Written by main for refinement runs.
    std::vector<double> presetBondLengths;
    std::vector<std::pair<int, int>> refine_segments;
    std::vector<Vector3> initCAs;
    bool bMergePDB = false;

    // Search settings ("MAXIMUM_ITERATION", ... of the run configuration).
    double weight_radius = 0.0;
    int mMaxIteration = 10000;
    double mSA_StartTemperature = 500.0;
    double mSA_EndTemperature = 380.0;
    int mAnnealSteps = 100;
    int mStopEspSteps = 10000;
    int mStartingWeightedSimulationStep = 0;
    int mSimulationWeightAlpha = 1;
    int mSimulationWeightBeta = 1;
    int mSimulationWeightCoil = 1;
    int mCurrentSimulationStep = 0;

    // Side values of the last evaluation and the energy of the kept state.
    double mJumpFactor = 0.0;
    double mHBEnergy = 0.0;
    double mEnergy = 0.0;
    double mBurialPenalty = 0.0;
    double new_rg = 0.0;
    double new_ru = 0.0;
    double new_br = 0.0;

    int fragLen = 0;
    int libLen = 0;
    int interval = 0;
    std::string fragLibFile;
    // The run seed until the first decoy, then the number of the last decoy.
    int randomSeed = 0;

protected:
    // The main term; a run without one cannot score (setScoringFunction sets it).
    ScoringFunction& mainTerm();

    // Replica exchange carries unit vectors, trace and labels: the theta/tau state.
    virtual bool carriesThetaTauState() const { return false; }

    // One move on start..end: labels, angles, rebuild.
    void moveSegment(int start, int end);
    // Moves until a kept chain has at most `enough` clashes (the first move
    // resamples start..end, later ones segments drawn as usual). Ends after
    // mClashRemovalCap moves with a warning, the chain of fewest clashes kept
    // and made current. report prints each round. Returns the fewest clashes.
    int removeClashes(int& start, int& end, bool report, int enough);
    // The weighted energy (calcEnergy2) and the main term's energy (calcEnergy)
    // of a trace rebuilt into full residues (scoredResidues).
    double weightedEnergyOf(const std::vector<Vector3>& trace, int start);
    double mainEnergyOf(const std::vector<Vector3>& trace, int start);
    // Whether a weighted term reports rg, ru and br (the names evaluate copies them from).
    bool weightedTermsMeasureShape() const;
    // "<config file>" for messages about run settings.
    std::string configurationName() const;
    // Whether term is the network burial term past STOP_ESP_STEP, which the
    // weighted sum leaves out.
    bool espStopped(const ScoringFunction& term) const;
    // The message that ends a run whose weighted energy came to sum, not a
    // finite number: a line naming the terms whose weighted values are not
    // finite, each evaluated again (only then, so the sum costs one test per
    // evaluation); then a line per such term naming the files it read, and
    // one naming the BBQ table when the chain's coordinates are not finite.
    std::string nonFiniteEnergy(double sum, std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                                int start);
    // SIMULATION_WEIGHT_ALPHA, _BETA or _COIL by the secondary structure of residue i.
    int segmentStartWeight(int i) const;
    // Sets every entry of the secondary-structure start distribution.
    void fillSegmentStartDistribution();
    // The second build's start: position 2..N-3 drawn in proportion to its
    // secondary-structure weight.
    int secondaryStructureStart();

    const Edition* mEdition;
    const EnergyTermRegistry* mEnergyTerms;
    // 1 / (sum of the start weights of positions 2..N-3); 0 without a distribution.
    double mSegmentStartScale = 0.0;
    // Theta/tau moves mark positions 0, 1 and N-1 "d0" after each label draw;
    // the phi/psi labels there name the psi-only, (phi, psi) and phi-only
    // clusters the angle drawing needs, so phi/psi runs keep them.
    bool mMarkEndsUndrawn = true;
    // Bound of the clash removal, which may otherwise never end.
    long mClashRemovalCap = 100000;
    // Bound of the Metropolis search without annealing, which on a flat
    // energy accepts every move and so never meets its rejection limit.
    long mMetropolisMoveCap = 1000000;
    // Where replica exchange takes the seed of each replica's round from, given
    // the previous one (tests set a fixed source).
    std::function<std::uint32_t(std::uint32_t)> mReplicaSeedSource = deviceClockSeed;
    // Full residues of the chain last scored (the assembler's); none before.
    std::vector<RESIDUE>* mScoredResidues = nullptr;
    // The clash tests of the current trace; its arrays are kept between moves.
    ClashCounter mClashCounter;

    StructureBuilder* mStructureBuilder = nullptr;  // main's; not owned
    ScoringFunction* mScoringFunction = nullptr;    // main term; one of mOwnedTerms or the caller's
    std::vector<std::pair<ScoringFunction*, double>> mScoringFunctionList;  // configuration-key order
    std::vector<std::string> mScoringFunctionKeys;  // the "ENERGY_WEIGHT_" key of each entry above
    std::vector<std::string> mScoringFunctionReads;  // the files each entry above read ("" for none)
    std::vector<std::unique_ptr<ScoringFunction>> mOwnedTerms;  // every term this optimizer made
    std::shared_ptr<ResidueNeighbours> mNeighbours = std::make_shared<ResidueNeighbours>();  // shared by its terms

    std::vector<std::string> mPSPSeq;  // 80-character profile blocks, one per residue
    std::string mPSPFile;              // the ".psp" file they were read from

    std::string mProteinName;
    int mProteinSize = 0;
    std::string mProteinSeq;
    std::string mSecStruSeq;
    // Confidence digit per residue; 0 for residues the confidence file does not reach.
    std::vector<int> mSSConfidenceSeq;
    std::vector<double> mProbAsSegmentStart;  // one entry per residue
    std::string mPretagFile;
    std::unique_ptr<Vantrel> mVantrel;

    std::vector<std::string> mLabel;
    std::vector<std::string> mBestLabel;
    std::vector<Vector3> mStructure;
    std::vector<Vector3> mBestStructure;

    // BBQ table, basin typology and side-chain centres, behind the assembly.
    std::unique_ptr<BackboneAssembler> mAssembler;
    std::string mBBQFile;  // where the assembler's BBQ table came from

    FragmentLibrary fragments;
    std::vector<Vector3> mStructureNative;
    int mNativeStart = 0;
    std::vector<std::array<double, 3>> fragNative;
    std::vector<Vector3> mBestFBVec;
};
