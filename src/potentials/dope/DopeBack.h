// DopeBack: the DOPE-family atom-pair potential whose energy depends on the
// Ramachandran basins of the two residues (Shen & Sali, Protein Sci.
// 15:2507-2524, 2006, for the DOPE form). The basin pair sorts a residue
// pair into one of ten interaction classes; each class has its own
// distance-binned table per pair of (residue, atom) kinds, read from four
// basin table files named by a settings file.
//
// Basin codes: 1 and 2 sheet, 4 helix, 3, 5 and 6 the other basins; any
// other code belongs to no class. Classes, symmetric in the two residues
// (the residue named first is the first index of the table cell; the
// same-basin classes take the residues in the order given):
//   0  1-1          3  1-4 (sheet first)   6  1-other (1 first)
//   1  1-2 (1 first) 4  2-4 (sheet first)   7  2-other (2 first)
//   2  2-2          5  4-4                 8  4-other (helix first)
//                                          9  other-other
// Groups of classes and their factors: sheet-sheet 0-2, sheet-helix 3-4,
// helix-helix 5, other 6-9.
#pragma once

#include "potentials/dope/DopeBackAtomCoding.h"
#include "potentials/dope/DopeBackTable.h"

#include <iosfwd>
#include <memory>
#include <string>

class DopeBack {
public:
    DopeBack() { SetDefConfig(); }

    void SetDefConfig();
    // Reads the settings ("key=value", nothing stripped: a key matches only
    // written against the "="); returns 0 when the file was read, 1 when not.
    int ReadConfigFile(const std::string& FileName, std::ostream& log);
    // The settings, then the basin table file of every group whose factor is
    // not 0 (a NaN factor counts as not 0). The tables are shared with every
    // other DopeBack reading the same files with the same settings.
    void Init(const std::string& cfgFileName, std::ostream& log);
    void Init(const std::string& cfgFileName);

    // The class of a residue pair with basins rb0 and rb1, or -1; swapped
    // tells that the second residue comes first in the class's cells.
    static int InteractionClass(int rb0, int rb1, bool& swapped);
    static int InteractionClass(int rb0, int rb1) {
        bool swapped;
        return InteractionClass(rb0, rb1, swapped);
    }
    // The group (factor index) of a class.
    static int Group(int interaction) { return interaction < 3 ? 0 : interaction < 5 ? 1 : interaction < 6 ? 2 : 3; }

    // Residue code of a name in the DOPE order; -1 for any other name.
    static int GetResidueCode(const std::string& name);
    // The atom code of at in a residue of code aa under the coding switches.
    int GetDOPEcode(int aa, const std::string& at) const { return coding().code(aa, at); }

    // The energy of one atom pair for the requested class: 0 when the basins
    // do not form that class, a name has no code, the chain distance cd is
    // outside [min_chain_dist, max_chain_dist] or the distance is beyond the
    // table.
    double PairEnergy(const std::string& saa0, int rb0, const std::string& sat0, const std::string& saa1, int rb1,
                      const std::string& sat1, int cd, double dist, int interaction) const;
    // One table value by codes; rb1 and rb2 are basin codes minus one.
    double PairEnergyFromTable(int aa1, int rb1, int at1, int aa2, int rb2, int at2, int bin) const;

    const DopeBackTable& table() const { return *mTable; }
    DopeBackAtomCoding coding() const {
        return {add_backbone, add_hydrogens, add_centroids, add_side_chains, add_only_CB};
    }

    double energy_coeff;
    double interaction_coeff[4];
    bool add_bonded;
    bool use_DM;
    int n_bins = 30;  // bins of every table array
    double dist_cutoff;
    int num_bin;
    std::string sheet_sheet_par_file;
    std::string sheet_helix_par_file;
    std::string helix_helix_par_file;
    std::string other_par_file;
    std::string back_cent_file;
    bool add_backbone;
    bool add_hydrogens;
    bool add_centroids;
    bool add_rb_centroids;
    bool add_side_chains;
    bool add_only_CB;
    int min_chain_dist;
    int max_chain_dist;
    bool update_codes;

private:
    std::shared_ptr<const DopeBackTable> mTable = std::make_shared<const DopeBackTable>();
};
