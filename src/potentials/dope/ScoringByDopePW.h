// ScoringByDopePW ("dopePW"): the pairwise DOPE energy of a conformation
// from the incremental pairwise engine, behind a radius check: a
// conformation whose radius of gyration exceeds estimated_rg scores a
// compactness penalty instead. Reports the engine's hydrogen-bond count as
// mHBEnergy. Its pairing analysis (CalculateBurial) fills the analysis
// tables of a DopePW potential kept with its defaults.
#pragma once

#include "potentials/dope/DopePW.h"
#include "potentials/dope/dopepw_ac.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByDopePW : public ScoringFunction {
public:
    ScoringByDopePW() { mName = "dopePW"; }
    ~ScoringByDopePW() override { dpw_ac.finish_dopepw(); }
    ScoringByDopePW(const ScoringByDopePW&) = delete;
    ScoringByDopePW& operator=(const ScoringByDopePW&) = delete;

    using ScoringFunction::evaluate;
    using ScoringFunction::Init;
    // estimated_rg = 1000, then the engine's settings and tables; returns 1.
    int Init(std::string dat_file1) override;
    // The engine's energy of the conformation, or rg * 100 * br * ru when rg
    // exceeds estimated_rg (mHBEnergy then keeps its last value). The
    // secondary structure and start position are not used.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;
    int reusedResidues() const override { return incremental() ? dpw_ac.reused_residues() : 0; }

    // Pairing analysis of the conformation into dopePW's analysis tables:
    // direction and Cβ orientation of every residue pair at least
    // min_CB_CB_dist apart, backbone O-N contacts below 3.2 Å, and segments
    // of the secondary structure (coil past its end). Returns 0.
    double CalculateBurial(const std::string& sequence, const std::string& ss, const std::vector<RESIDUE>& structure);

    DopePW dopePW;
    dopepw_ac dpw_ac;
    // Read by the pairing analysis; the values of the burial term.
    int min_CB_CB_dist = 1;
    double Burial_sphere_rad = 7.0;
};
