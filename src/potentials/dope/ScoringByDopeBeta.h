// ScoringByDopeBeta ("dopebeta"): a DOPE sum over the backbone and Cβ atoms of
// residue pairs within chosen chain distances, with an optional focus on
// Cβ-Cβ contacts and an optional burial penalty; a conformation whose radius
// of gyration exceeds estimated_rg gets a compactness penalty instead.
#pragma once

#include "potentials/dope/DopeBeta.h"
#include "potentials/dope/ResolvedAtoms.h"
#include "potentials/dope/ResolvedPairSum.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByDopeBeta : public ScoringFunction, public DopeTermSettings {
public:
    ScoringByDopeBeta() { mName = "dopebeta"; }

    // The potential's settings and table, then copies of the settings the
    // term reads; returns 1.
    int Init(std::string dat_file1) override;

    using ScoringFunction::evaluate;
    int reusedResidues() const override { return mPairs.reusedResidues(); }
    // The whole chain is scored whatever the range or start.
    double evaluate(std::vector<RESIDUE>& structure, int start, int end) override;
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // The DOPE energy of residues r1 and r2 at chain distance s, over their
    // N, CA, C, O and CB atoms.
    double calcResidueDOPE(const RESIDUE& r1, const RESIDUE& r2, int s) const;
    // CB_burial: per residue, the Cβ neighbours at least six residues away
    // within the burial sphere, counted up to the cap.
    void CalculateBurial(const std::vector<RESIDUE>& prot);
    // Penalty_coeff for every residue whose count reaches its threshold.
    double CalculatePenalty(const std::vector<RESIDUE>& prot) const;
    // The burial threshold of a residue kind: 0 for a name or code outside
    // the twenty, 100 for glycine.
    static int PenaltyIndex(const std::string& name);
    static int PenaltyIndex(int code);

    // The burial penalty of the last evaluation that computed it, truncated
    // toward zero (the base's mBurialPenalty stays untouched).
    int mBurialPenaltyCount = 0;
    DopeBeta dopeB;
    std::vector<double> CB_burial;

private:
    double residuePairEnergy(const ResolvedAtoms& atoms, int i, int j, int s, double* margin = nullptr) const;

    // The pair sum over the chain-distance window, rescoring only the
    // columns a move changed (scoring/IncrementalCache.h).
    double pairSum(const std::vector<RESIDUE>& structure);

    ResolvedPairSum mPairs;
    std::vector<const ATOM*> mCB;  // per residue, its present CB or null
};
