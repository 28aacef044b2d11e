/*
 * Reads the settings and basin tables of a potential that depends on the basins of both residues,
 * then looks up pair energies in them. Init takes the settings file first, since the bin count,
 * atom switches, file names and factors it yields decide which table is built or shared. A lookup
 * turns two basin codes into a class and a swap flag, turns residue and atom into kinds, and reads
 * the cell of that class. The factors only decide here which files are read; the returned energies
 * are not multiplied by them.
 */
#include "potentials/dope/DopeBack.h"

#include "common/InputFile.h"
#include "common/PotentialSettings.h"
#include "common/ResidueCodes.h"
#include "common/TableCache.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// Basin code -> 0 sheet basin 1, 1 sheet basin 2, 2 helix, 3 other; -1 none.
int basinType(int rb) {
    switch (rb) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 3:
    case 5:
    case 6: return 3;
    default: return -1;
    }
}

struct ClassOf {
    int cls;
    bool swapped;
};
// [type of the first residue][type of the second]
const ClassOf kClasses[4][4] = {
    {{0, false}, {1, false}, {3, false}, {6, false}},
    {{1, true}, {2, false}, {4, false}, {7, false}},
    {{3, true}, {4, true}, {5, false}, {8, false}},
    {{6, true}, {7, true}, {8, true}, {9, false}},
};

}  // namespace

// The constructor depends on this, as most of the fields set here have no initializer of their
// own. Neither n_bins nor the loaded table is touched, so new settings reach the lookups only
// through Init.
void DopeBack::SetDefConfig() {
    dist_cutoff = 15.0;
    num_bin = 30;
    sheet_sheet_par_file.clear();
    sheet_helix_par_file.clear();
    helix_helix_par_file.clear();
    other_par_file.clear();
    back_cent_file.clear();
    add_bonded = false;
    use_DM = false;
    add_hydrogens = false;
    add_centroids = false;
    add_rb_centroids = false;
    add_backbone = true;
    add_side_chains = true;
    add_only_CB = true;
    update_codes = true;
    min_chain_dist = 1;
    max_chain_dist = 10000;
    energy_coeff = 1.0;
    for (double& c : interaction_coeff) c = 1.0;
}

int DopeBack::ReadConfigFile(const std::string& FileName, std::ostream& log) {
    log << "Dope-Back Reading configuration file " << FileName << std::endl;
    // These three switches are written as integers: non-zero is true.
    int bonded = add_bonded, distanceMatrix = use_DM, updateCodes = update_codes;
    // Each key is tied to the variable that receives its value. Defaults are not restored first,
    // so a second read starts from the settings already in place.
    SettingsKeys keys;
    keys.real("Distance cutoff", dist_cutoff)
        .integer("Number of bins", num_bin)
        .text("Sheet-Sheet parameter file", sheet_sheet_par_file)
        .text("Sheet-Helix parameter file", sheet_helix_par_file)
        .text("Helix-Helix parameter file", helix_helix_par_file)
        .text("Other parameter file", other_par_file)
        .integer("Add bonded atoms", bonded)
        .integer("Use Distance Matrix", distanceMatrix)
        .integer("Update atom codes", updateCodes)
        .flag("Add backbone atoms", add_backbone)
        .flag("Add hydrogen atoms", add_hydrogens)
        .flag("Add side-chain centroids", add_centroids)
        .flag("Add backbone dependent centroids", add_rb_centroids)
        .text("Backbone dependent centroid file", back_cent_file)
        .flag("Add side-chain atoms", add_side_chains)
        .flag("Add beta-carbons only", add_only_CB)
        .integer("Minimum chain distance", min_chain_dist)
        .integer("Maximum chain distance", max_chain_dist)
        .real("Energy coefficient", energy_coeff)
        .real("Sheet-Sheet coefficient", interaction_coeff[0])
        .real("Sheet-Helix coefficient", interaction_coeff[1])
        .real("Helix-Helix coefficient", interaction_coeff[2])
        .real("Other coefficient", interaction_coeff[3]);
    const bool read = readPotentialSettingsFile(FileName, keys, kDopeBackSettings, log);
    // The integers started from the current switches, so a key that the file leaves out keeps its
    // old setting.
    add_bonded = bonded != 0;
    use_DM = distanceMatrix != 0;
    update_codes = updateCodes != 0;
    return read ? 0 : 1;
}

void DopeBack::Init(const std::string& cfgFileName, std::ostream& log) {
    // A failed read does not stop Init: it goes on with the settings in place, and the result only
    // shapes the message for a table file that does not open.
    const bool read = ReadConfigFile(cfgFileName, log) == 0;
    n_bins = num_bin;
    if (n_bins <= 0) {
        log << cfgFileName << ": warning: Number of bins is " << n_bins
            << "; no basin table is read and every DopeBack energy is 0" << std::endl;
        mTable = std::make_shared<const DopeBackTable>();
        return;
    }
    const std::string* files[4] = {&sheet_sheet_par_file, &sheet_helix_par_file, &helix_helix_par_file,
                                   &other_par_file};
    static const char* const fileKeys[4] = {"Sheet-Sheet parameter file", "Sheet-Helix parameter file",
                                            "Helix-Helix parameter file", "Other parameter file"};
    // The table is built with the atom switches as they are now, while GetDOPEcode reads them at
    // each call. Changing one after Init would make the codes disagree with the table until the
    // next Init.
    const DopeBackAtomCoding atoms = coding();
    std::string key = "dopeback " + std::to_string(n_bins) + " " + atoms.key();
    // The group number keeps one file used for two groups apart. Factors enter only as zero or
    // not: 1, 0, 1, 1 and 2, 0, 3, 1 give the same key if the files match, because the table holds
    // no factor.
    for (int k = 0; k < 4; ++k)
        if (interaction_coeff[k] != 0.0) key += "\n" + tableKey(*files[k], "group " + std::to_string(k));
    mTable = sharedTable<DopeBackTable>(key, [&]() -> std::shared_ptr<const DopeBackTable> {
        DopeBackTable::Reader reader(n_bins, atoms, log);
        std::size_t characters = 0;
        for (int k = 0; k < 4; ++k) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(*files[k], error);
            // On failure file_size returns the largest possible value, so the error check keeps a
            // missing file from ruining the sum.
            if (interaction_coeff[k] != 0.0 && !error) characters += static_cast<std::size_t>(size);
        }
        reader.expect(characters);
        for (int k = 0; k < 4; ++k) {
            if (interaction_coeff[k] == 0.0) continue;
            log << "Dope-Back Loading file " << *files[k] << std::endl;
            std::ifstream in = openInputFile(*files[k]);
            if (!in) {
                log << "Dope-Back Loading file " << shownTablePath(*files[k])
                    << defaultTableOrigin(*files[k], "", cfgFileName, read, fileKeys[k]) << " failed!" << std::endl;
                // A file that does not open costs only its own group; the remaining groups are
                // still read.
                continue;
            }
            reader.read(in, *files[k], k);
        }
        return reader.table();
    });
}

void DopeBack::Init(const std::string& cfgFileName) { Init(cfgFileName, std::cerr); }

int DopeBack::InteractionClass(int rb0, int rb1, bool& swapped) {
    const int t0 = basinType(rb0), t1 = basinType(rb1);
    // Set before the early return, so the caller gets a defined value even for class -1.
    swapped = false;
    if (t0 < 0 || t1 < 0) return -1;
    // Basins 1 and 4 have types 0 and 2 and give class 3 unswapped; basins 4 and 1 give class 3
    // swapped, so both orders reach the same table cell.
    swapped = kClasses[t0][t1].swapped;
    return kClasses[t0][t1].cls;
}

int DopeBack::GetResidueCode(const std::string& name) { return kDopeOrder.code(name); }

double DopeBack::PairEnergy(const std::string& saa0, int rb0, const std::string& sat0, const std::string& saa1,
                            int rb1, const std::string& sat1, int cd, double dist, int interaction) const {
    bool swapped;
    const int cls = InteractionClass(rb0, rb1, swapped);
    // The caller names the class it is summing, and a pair of any other class adds 0, so a loop
    // over classes counts each pair once.
    if (cls < 0 || cls != interaction) return 0.0;
    const int aa0 = GetResidueCode(saa0), aa1 = GetResidueCode(saa1);
    const int at0 = GetDOPEcode(aa0, sat0), at1 = GetDOPEcode(aa1, sat1);
    // Both chain limits are inclusive: with the defaults 1 and 10000, two atoms of the same
    // residue (cd = 0) give 0.
    if (at0 < 0 || at1 < 0 || cd < min_chain_dist || cd > max_chain_dist) return 0.0;
    const int k0 = mTable->kind(aa0, at0), k1 = mTable->kind(aa1, at1);
    // The kinds trade places along with the residues, since the cells are stored with the class's
    // first basin first.
    const double* e = swapped ? mTable->cell(cls, k1, k0) : mTable->cell(cls, k0, k1);
    return DopeBackTable::interpolate(e, mTable->nBins(), dist);
}

double DopeBack::PairEnergyFromTable(int aa1, int rb1, int at1, int aa2, int rb2, int at2, int bin) const {
    if (aa1 < 0 || rb1 < 0 || at1 < 0 || aa2 < 0 || rb2 < 0 || at2 < 0 || bin < 0 || bin >= mTable->nBins())
        return 0.0;
    bool swapped;
    // Basins arrive counted from 0 here, so rb1 = 3 means code 4, the helix basin.
    const int cls = InteractionClass(rb1 + 1, rb2 + 1, swapped);
    const int k1 = mTable->kind(aa1, at1), k2 = mTable->kind(aa2, at2);
    const double* e = swapped ? mTable->cell(cls, k2, k1) : mTable->cell(cls, k1, k2);
    // Returns the stored bin value as it is, without the interpolation of PairEnergy; a null cell
    // counts as 0.
    return e ? e[bin] : 0.0;
}
