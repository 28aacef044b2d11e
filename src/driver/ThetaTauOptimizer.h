// ThetaTauOptimizer: the search in the theta/tau representation: Cα pseudo
// bond angle and pseudo torsion drawn from FB5 clusters, Cα traces rebuilt
// into full residues, decoys written as fixed-column PDB records.
#pragma once

#include "common/FatalError.h"
#include "driver/ConformationOptimizer.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class DecoyFile;
class FB5Cluster;

// ReAngle's refusal of a trace that gives residue position (0-based) no
// frame: coincident or collinear Cα among positions position-2..position+1.
class DegenerateTrace : public FatalError {
public:
    DegenerateTrace(const std::string& message, int position) : FatalError(message), mPosition(position) {}
    int position() const { return mPosition; }

private:
    int mPosition;
};

class ThetaTauOptimizer : public ConformationOptimizer {
public:
    ThetaTauOptimizer();
    explicit ThetaTauOptimizer(const std::string& proteinName);
    ~ThetaTauOptimizer() override;

    // The common set-up, then the FB5 clusters and the allowed labels:
    // "d0" at 0, 1 and N-1, "f0".."f(K-1)" at 2..N-1.
    void Initialize(int randomSeed) override;
    // Unit vectors of start..end from the FB5 clusters their labels name.
    void SampleAngles(int start, int end) override;
    // Cα start+1 .. N-1 rebuilt from the unit vectors (the whole chain for start < 3).
    void BuildStructure(int start, int end) override;
    // A segment of 2..N-2: uniform start, then entropy-weighted once the
    // step counter passes STARTING_WEIGHTED_SIMULATION_STEP.
    void SampleASegment(int* start, int* end) override;
    bool detectClashes() override;
    int countClashes() override;
    void KeepStructure() override;

    // Draws a decoy number and writes the kept state as outdir/<protein><number>.pdb.
    void writeDecoy(const std::string& outdir) override;
    double calcEnergy() override;
    double calcEnergy(std::vector<RESIDUE>& protein, int start) override;
    double calcEnergy2(std::vector<RESIDUE>& protein, int start) override;

    // One ATOM record (see writeDecoyAtomRecord); a value that does not fit
    // its columns throws PdbFieldOverflow.
    static void writeDecoyAtom(std::ostream& ofile, int res_seq, const std::string& residue, int atm_seq,
                               const std::string& atom, double x, double y, double z);

    // Unit vectors 2..N-2 of the current trace (mFBVec) and initCAs = the
    // trace; a degenerate trace (coincident or collinear Cα) ends the run
    // naming the residue.
    void ReAngle() override;

    // Refinement merge: the kept block of initCAs (first to last kept
    // residue, see keptResidues) copied, the chain ends rebuilt from g_angle
    // and bondlenList (ThetaTauBuilder::build_final) into mBestStructure, the
    // full backbone written to fileN. With a main term, the energy written
    // is its score of the merged chain (no search sets one in a merge run).
    // A file that cannot be created or that exists already ends the run
    // naming it.
    void mergeDecoy(const std::string& fileN, const std::vector<Vector2>& g_angle,
                    const std::vector<double>& bondlenList, const std::vector<Vector3>& initCAs);
    // 1 per kept residue of an n-residue model, 0 where a refinement segment
    // holds the residue or its bond entry reads -1.0.
    std::vector<int> keptResidues(std::size_t n) const;

protected:
    bool carriesThetaTauState() const override { return true; }
    // The first build's weighted start (entropy window of length offset L).
    int entropyWeightedStart(int L, int start);
    // Where the edition asks for it, a gated model of pair states must have
    // "d0" as its last label (the label every chain begins with).
    void checkGatedBoundaryLabel() const;

    // The decoy of a refinement run, merged onto the refinement model.
    void writeMergedDecoy(const std::string& outdir);
    // The merge's trace into mBestStructure (prints the kept mask); failures name fileN.
    void buildMergedTrace(const std::string& fileN, const std::vector<Vector2>& g_angle,
                          const std::vector<double>& bondlenList, const std::vector<Vector3>& initCAs);
    // Energy remarks and backbone atoms of mBestStructure into file. With
    // scoreMainTerm (and a main term) the energy written is the main term's
    // score of that chain, in place of mEnergy.
    void writeMergedFile(DecoyFile& file, const std::string& fileN, bool scoreMainTerm);

    std::unique_ptr<FB5Cluster> mKentSampler;
    std::string mKentSource;  // the cluster file, for messages
    std::vector<Vector3> mFBVec;  // current unit vector per residue
};
