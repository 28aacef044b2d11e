// ScoringByDOPEBack: the basin-class DOPE term. For each group of
// interaction classes whose factor is not 0, the factor times the sum over
// residue pairs i < j and their atom pairs of DopeBack's pair energy, scaled
// by the energy coefficient.
//
// A residue pair's basins give it one class, so one pass over the pairs adds
// each pair into its class's sum. The pairs are summed by column (j), so a
// move that leaves the first residues alone leaves their columns alone.
#pragma once

#include "potentials/dope/DopeBack.h"
#include "scoring/IncrementalCache.h"
#include "scoring/ResidueNeighbours.h"
#include "scoring/ScoringFunction.h"

#include <array>

#include <string>
#include <vector>

class ScoringByDOPEBack : public ScoringFunction {
public:
    ScoringByDOPEBack() = default;

    // The potential's settings and tables, then copies of its factors;
    // returns 1.
    int Init(std::string dat_file1) override;

    using ScoringFunction::evaluate;
    // Column by column (the pairs (i, j), i < j, for each j in turn); with
    // incremental() the columns of the leading residues that agree bit for
    // bit with a kept state are that state's, so the value is the full
    // evaluation's.
    double evaluate(std::vector<RESIDUE>& structure) override;
    int reusedResidues() const override { return mStates.shared(); }
    // The sequence, secondary structure and start are not used.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int start) override;

    // The energy of one interaction class over the conformation, times energy_coeff.
    double INTenergy(const std::vector<RESIDUE>& structure, int interaction);
    // The energy of one class between two residues: every atom pair in
    // stored order, stopping at the first pair 25 Å or more apart; 0 when
    // the second residue has no C atom.
    double calcResidueDOPEBack(const RESIDUE& r1, const RESIDUE& r2, int interaction) const;

    DopeBack dope_back;
    double interaction_coeff[4] = {1.0, 1.0, 1.0, 1.0};
    double energy_coeff = 1.0;
    bool add_bonded = false;

private:
    struct Atom {
        double x, y, z;
        int kind;  // -1: no table cell names it
        bool peptideC, peptideN;  // "C" or "CA"; "N" or "CA": the atoms a peptide bond joins
    };
    struct Residue {
        int first;        // atoms [first, next residue's first)
        int firstKinded;  // the atoms with a kind, in the same order: [firstKinded, next residue's)
        int basin;
        int seq;
        bool hasC;
        int ca;         // its present CA in the atoms, or -1
        double extent;  // the largest distance of one of its atoms from its CA
    };
    static double squaredDistance(const Atom& a, const Atom& b) {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }
    // What the pairs read of a conformation: its atoms and residues, and
    // per column j the class sums of the pairs (i, j), i < j.
    struct Resolved {
        std::vector<Atom> atoms;
        std::vector<Atom> kinded;
        std::vector<Residue> residues;  // one more than the chain: the end marks
        std::vector<std::array<double, DopeBackTable::kClasses>> columns;
    };
    // Every present atom of every residue, in stored order.
    void resolve(const std::vector<RESIDUE>& structure, Resolved& into) const;
    // The leading residues whose atoms and residue data agree bit for bit.
    static int sharedResidues(const Resolved& a, const Resolved& b);
    // The distance of the Cα of resolved residues i and j; NaN when either lacks one.
    static double caDistance(const Resolved& r, int i, int j);
    // Whether no atom pair of resolved residues i and j comes within the
    // tables' reach, by their Cα distance ca and extents.
    bool beyondTable(const Resolved& r, int i, int j, double ca) const;
    // The class sum of resolved residues i and j (i's cell side first unless
    // swapped), ca their Cα distance.
    double residuePair(const Resolved& r, int i, int j, int interaction, bool swapped, double ca) const;
    // Column j's class sums into r.columns[j].
    // near(j) gives the residues i < j to visit, ascending (all but those beyond the table).
    void scoreColumn(Resolved& r, int j, const LowerNeighbours& near) const;

    IncrementalCache<Resolved> mStates;
    Resolved mFresh;
    LowerNeighbours mNear;
};
