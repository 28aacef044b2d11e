// ScoringByDopePW_RAMA ("dopePW_RAMA"): the pairwise DOPE energy of a whole
// chain with the table and screening of every atom pair chosen by the
// propeller-wash classification of its backbone (DopePW_RAMA). No
// configuration key creates it; a caller constructs it, gives Init a
// settings file in DopePW's format and registers it with a weight.
//
// Every evaluation writes a trace of the classification to standard error:
// the vectors each angle compares, the secondary-structure codes before and
// after the bridge search, and the running total per residue.
#pragma once

#include "potentials/dope/BackboneAtoms.h"
#include "potentials/dope/DopePW_RAMA.h"
#include "scoring/ScoringFunction.h"

#include <iosfwd>
#include <string>
#include <vector>

class ScoringByDopePW_RAMA : public ScoringFunction {
public:
    ScoringByDopePW_RAMA();

    using ScoringFunction::evaluate;
    using ScoringFunction::Init;
    // The potential's settings and tables, then copies of the settings;
    // returns 1.
    int Init(std::string dat_file1) override;
    // The energy of the conformation times energy_coeff: every atom pair of
    // residues two or more apart, earlier residue first, HN pairs excluded,
    // by the lookup its classification selects. sequence gives one letter
    // per residue (a residue without one scores nothing); ss and start are
    // not used.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& prot, int start) override;

    // The geometry step: helix and other codes, and for every residue pair
    // two or more apart the backbone hydrogen bonds, direction, alignment
    // flags and propeller-wash class; EE reset to 0.
    void SetPropWash(const std::vector<RESIDUE>& prot);

    // Where the trace goes (standard error from construction); null: no
    // trace. The stream must outlive the evaluations that write to it.
    void setTrace(std::ostream* trace) { mTrace = trace; }

    DopePW_RAMA dp;
    bool add_bonded = false;
    int min_chain_dist = 1;
    int max_chain_dist = 10000;
    int min_CB_CB_dist = 1;
    double energy_coeff = 1.0;
    double CB_CB_coefficient = 1.0;
    double Penalty_coeff = 0.0;
    double Burial_sphere_rad = 7.0;

private:
    // An atom of the pair sum, resolved once per evaluation.
    struct PairAtom {
        double x, y, z;
        int kinds[DopePW::kTables];
        bool cb;
    };
    // The backbone atoms of one residue for the geometry step with their
    // single-precision positions (0 where absent).
    struct Site {
        BackboneAtoms atoms;
        BALL::TVector3<float> N, CA, C, O, CB, HN;
    };
    void resolveSites(const std::vector<RESIDUE>& prot);
    void resolveAtoms(const std::string& sequence, const std::vector<RESIDUE>& prot);
    void traceCodes();

    std::ostream* mTrace;
    std::vector<Site> mSites;
    std::vector<PairAtom> mAtoms;
    std::vector<int> mFirst;        // residue i's atoms are [mFirst[i], mFirst[i + 1])
    std::vector<double> mReach;     // per residue: farthest of its atoms from its first
    std::vector<unsigned char> mNear;  // per partner of the residue in hand: may score
    std::vector<DopePW_RAMA::PairClass> mClass;  // per partner of the residue in hand
};
