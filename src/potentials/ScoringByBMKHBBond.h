// ScoringByBMKHBBond ("BMK"): backbone hydrogen bonds between strand residues
// scored with TBMKhbond, and buried backbone N and O atoms priced in units of
// the ideal bond energy; a conformation whose radius of gyration exceeds
// estimated_rg gets a compactness penalty instead.
#pragma once

#include "potentials/BMKhbond.h"
#include "scoring/ScoringFunction.h"

#include <string>
#include <vector>

class ScoringByBMKHBBond : public ScoringFunction {
public:
    ScoringByBMKHBBond();

    using ScoringFunction::Init;
    using ScoringFunction::evaluate;
    // The potential's settings and tables, copies of the settings the term
    // reads, and the per-residue confidences of the predicted secondary
    // structure (a residue past their end counts as confidence 0). Returns 1.
    int Init(std::string dat_file1, const std::vector<int>& data) override;

    // Sum of the bonds C=O(i)...H-N(k), i < k, between residues both 'E' in
    // ss, times Energy_coeff (kept in mHBEnergy), plus Penalty_coeff times
    // the burial penalty (kept in mBurialPenalty) when the coefficient is
    // positive. A residue 'H' with confidence above 7 takes part in no pair.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // The bond C=O of res1 ... H-N of res2; 0 unless calculate_hbond is set
    // and both codes are strand (1). An undefined angle or dihedral
    // (coinciding or collinear atoms) means no bond.
    double calcResidueBMKHBBond(const RESIDUE& res1, const RESIDUE& res2, bool calculate_hbond, int ss1,
                                int ss2) const;
    // The geometry of the bond C=O of acceptor ... H-N of donor: the H...O
    // distance (delta), the N-H...O angle (theta), the C=O...H angle (psi)
    // and the CA-C=O...H dihedral (chi). False where an atom is absent or an
    // angle or the dihedral is undefined.
    struct BondGeometry {
        double delta, theta, psi, chi;
    };
    static bool bondGeometry(const RESIDUE& acceptor, const RESIDUE& donor, BondGeometry& g);

    // CO_burial and NH_burial: per residue, the burial of its O and N from
    // the count of other residues' CB within Burial_sphere_rad.
    void CalculateBurial(const std::vector<RESIDUE>& structure);
    // -0.5 HBond_Min_Energy times the summed burial of every N and O.
    double HBpenalty(const std::vector<RESIDUE>& structure) const;

    // 1 for 'E', 0 for 'H', 2 for anything else.
    static int SSCode(char c) { return c == 'E' ? 1 : c == 'H' ? 0 : 2; }

    TBMKhbond bmk;
    double Min_delta = 1.7;
    double Max_delta = 2.6;
    int MinChainDist = 5;
    int Burial_min_atcount = 5;
    int Burial_max_atcount = 20;
    double Burial_sphere_rad = 7.0;
    double Penalty_coeff = 0.0;
    double Energy_coeff = 1.0;
    double HBond_Min_Energy = 0.0;
    std::vector<double> CO_burial;  // n + 1 entries
    std::vector<double> NH_burial;  // n + 1 entries
    std::vector<int> mConfidence;   // one per residue, as given to Init

private:
    // The atoms a residue's bonds and burial read; null where absent.
    struct Backbone {
        const ATOM* N;
        const ATOM* CA;
        const ATOM* C;
        const ATOM* O;
        const ATOM* HN;
        const ATOM* CB;
    };
    static Backbone backboneOf(const RESIDUE& r);
    // The angles and dihedral of a bond whose delta is known.
    static bool anglesOf(const Backbone& acceptor, const Backbone& donor, BondGeometry& g);
    // The strand-strand bond energy of acceptor C=O and donor N-H at chain distance d.
    double strandBond(const Backbone& acceptor, const Backbone& donor, int d) const;
    // The burial of an atom of residue from the count of the other
    // residues' Cβ within Burial_sphere_rad.
    // With index, only the Cβ of residue's neighbours are looked at.
    double burialOf(const ATOM& atom, int residue, const ResidueNeighbours* index) const;

    std::vector<Backbone> mBackbone;  // per residue of the last evaluation, reused
    // The Cβ whose x coordinate is a number, by x, with their residues: an
    // atom's burial walks only those within its sphere's reach along x.
    struct SortedCB {
        double x, y, z;
        int residue;
    };
    std::vector<SortedCB> mByX;
    // With the neighbours: each residue's Cβ, residue -1 where it has none.
    std::vector<SortedCB> mByResidue;
};
