// PhiPsiOptimizer: the search in the phi/psi representation: (phi, psi)
// drawn from angular clusters, full peptides built directly, decoys written
// with BALL's PDB writer.
#pragma once

#include "driver/ConformationOptimizer.h"

#include <memory>
#include <string>
#include <vector>

class MCsampler;
class PhiPsiCluster;
namespace BALL {
class Protein;
}

class PhiPsiOptimizer : public ConformationOptimizer {
public:
    PhiPsiOptimizer();
    explicit PhiPsiOptimizer(const std::string& proteinName);
    ~PhiPsiOptimizer() override;

    // The common set-up, then the three angle-cluster sets, the allowed
    // labels ("h" at 0, "m" at 1..N-2, "t" at N-1) and the angle sampler.
    void Initialize(int randomSeed) override;
    // (phi, psi) of start..end from the clusters their labels name.
    void SampleAngles(int start, int end) override;
    // The whole peptide from the angles; mStructure = its Cα.
    void BuildStructure(int start, int end) override;
    bool detectClashes() override;
    int countClashes() override;
    void KeepStructure() override;

    // Draws a decoy number and writes the kept model as pdbfile/<protein><number>.pdb.
    void writeDecoy(const std::string& pdbfile) override;
    double calcEnergy() override;
    // Scored like theta/tau: the base's 0.0 would accept every Metropolis move.
    double calcEnergy(std::vector<RESIDUE>& protein, int start) override;
    double calcEnergy2(std::vector<RESIDUE>& protein, int start) override;

    // Hands over the kept full-atom model (the searches' KeepStructure does).
    void setBestProtein(std::unique_ptr<BALL::Protein> protein);

protected:
    std::unique_ptr<MCsampler> mAngleSampler;
    std::unique_ptr<PhiPsiCluster> mPhiPsiCluster;
    std::unique_ptr<PhiPsiCluster> mPsiCluster;
    std::unique_ptr<PhiPsiCluster> mPhiCluster;
    // The three cluster files (phi/psi, psi-only, phi-only), for messages.
    std::string mPhiPsiSource, mPsiSource, mPhiSource;
    std::vector<Vector2> mAngles;      // current (phi, psi) per residue, radians
    std::vector<Vector2> mBestAngles;  // kept (phi, psi)
    std::unique_ptr<BALL::Protein> mProtein;      // current model
    std::unique_ptr<BALL::Protein> mBestProtein;  // kept model
};
