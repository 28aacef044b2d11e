// DopePW: the pairwise contact-class DOPE potential. Eight atom-pair
// distance tables in the DOPE table format, one per contact class of two
// residues (same strand, helix or coil segment; antiparallel or parallel
// strand pair; unpaired, and two propeller-wash classes), read through one
// set of residue and atom codes; per-residue-pair analysis tables (pairing
// direction, Cβ orientation, backbone O-N contacts) that the pairwise DOPE
// term's pairing analysis fills; and the strand-pair lookup, which screens
// the attraction of two strand residues by the backbone contacts around them.
#pragma once

#include "potentials/dope/DOPE.h"
#include "potentials/dope/DopeTableSet.h"
#include "potentials/dope/EspTripleList.h"

#include <iosfwd>
#include <string>
#include <vector>

// A square table over the residue pairs of a chain, sized by the chain; 0
// outside it.
class ResiduePairMatrix {
public:
    // n x n entries, all 0.
    void assign(int n);
    int size() const { return mN; }
    int at(int i, int j) const { return inside(i, j) ? mCells[static_cast<std::size_t>(i) * mN + j] : 0; }
    void set(int i, int j, int value) {
        if (inside(i, j)) mCells[static_cast<std::size_t>(i) * mN + j] = value;
    }

private:
    bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < mN && j < mN; }
    int mN = 0;
    std::vector<int> mCells;
};

class DopePW : public DOPE {
public:
    // The tables, in loading order.
    enum Table {
        PW_EE_cont,
        PW_HH_cont,
        PW_CC_cont,
        PW_0EEap_ncont,
        PW_0EEp_ncont,
        PW_0A_ncont,
        PW_1A_ncont,
        PW_2A_ncont,
        kTables
    };
    // The stem of each table's keys ("PW_EE_cont_Energy parameter file", ...).
    static const char* const kStems[kTables];
    static constexpr int kResidueRoom = 20;
    static constexpr int kAtomRoom = 8;  // atom codes 0 to max_atom_code = 7

    DopePW();

    void SetDefConfig();
    // Writes "DopePW::ReadConfigFile(path)" to log, then reads the settings
    // without echoing them; returns 0.
    int ReadConfigFile(const std::string& cfgName, std::ostream& log);
    // The settings, the tables they name (records of n_bins values, not
    // mirrored; a table no key names is never allocated and reads 0), 449
    // marks "E" in secseq, and the ESP triple list when one is named.
    void Init(const std::string& cfgFile, std::ostream& log);
    void Init(const std::string& cfgFile);

    // The strand-pair energy of one atom pair of residues seq0 and seq1 at
    // distance, from the analysis tables (ss codes: 1 strand). 0 for a
    // distance outside (0, dist_cutoff), a name no table gave, a position
    // outside the analysed chain, residues of one segment and residues not
    // both in strand; 10.0 below one and a half bins. Parallel and
    // antiparallel attraction is kept only where the backbone contacts
    // around the pair make a bridge; "Not found pap. " goes to log for an
    // unpaired pair.
    double DOPEenergy(const std::string& res_id0, int seq0, const std::string& atom0, const std::string& res_id1,
                      int seq1, const std::string& atom1, double distance, int ss0, int ss1, int seq_len,
                      std::ostream& log) const;
    double DOPEenergy(const std::string& res_id0, int seq0, const std::string& atom0, const std::string& res_id1,
                      int seq1, const std::string& atom1, double distance, int ss0, int ss1, int seq_len) const;

    // Shared codes over the eight tables; -1 for a name no table gave.
    int GetResidueCode(const std::string& name) const { return mTables.residueCode(name); }
    int GetAtomCode(const std::string& name) const { return mTables.atomCode(name); }
    bool IsLoaded(int table) const { return mTables.isLoaded(table); }
    // The eight tables with their shared codes.
    const DopeTableSet& Tables() const { return mTables; }
    // Bytes the loaded tables take.
    std::size_t MemoryBytes() const { return sizeof *this + mTables.memoryBytes(); }

    // Empties the analysis tables and sizes them for a chain of n residues.
    void resizeAnalysis(int n);

    double coefficient[kTables];
    bool steric_only[kTables];  // stored, not consulted
    std::string par_file[kTables];

    // Analysis of the chain in hand (ScoringByDopePW::CalculateBurial).
    ResiduePairMatrix pap_vec;       // 1 parallel, 2 antiparallel
    ResiduePairMatrix dope_vec;      // Cβ orientation class 0, 1, 2
    ResiduePairMatrix ON_hbond_vec;  // 1: the O of i within 3.2 Å of the N of j
    ResiduePairMatrix NO_hbond_vec;  // the same contacts seen from the N side
    std::vector<int> continuity_vec;
    std::string secseq;        // "A" marks a residue for the parallel short-range rule
    EspTripleList ESP_energy;  // stored, not consulted

    std::string esp_par_file;
    // Stored from their keys, not consulted.
    bool add_backbone, add_hydrogens, add_centroids, add_side_chains, add_only_CB, CB_CB_focus, calc_SC_energy;
    bool add_bonded;
    int min_chain_dist, max_chain_dist, min_CB_CB_dist;
    double energy_coeff, CB_CB_coefficient;
    double dist_cutoff_ncont;
    double Penalty_coeff;
    double Burial_sphere_rad;

private:
    bool parallelContact(int s0, int s1, int cd, int seq_len) const;
    bool antiparallelContact(int s0, int s1, int seq_len) const;

    DopeTableSet mTables;
};
