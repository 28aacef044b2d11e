/*
 * Picks a table from the context of a residue pair and returns an atom pair's energy from it,
 * scaled by the table's coefficient only where the value is not positive. Init reads the settings
 * first, because they name the tables and set the bin count, then loads the tables, prepares their
 * scaled palettes and reads the ESP list. A lookup goes from TableFor to Kind to the energy:
 * calcAtomDOPE interpolates by distance through PairEnergy, while DOPEenergy reads a single bin.
 * Both turn a -1 from TableFor or Kind into 0.
 */
#include "potentials/dope/DopeX.h"

#include "common/PotentialSettings.h"

#include <climits>
#include <cmath>
#include <iostream>

// The order must match enum Table, since ReadConfigFile pairs stem t with par_file[t] and
// coefficient[t]; a stem out of place would load a file into another context.
const char* const DopeX::kStems[DopeX::kTables] = {
    "EECDis1",         "EECDis2",         "EECDis3",        "EECDis4",           "HHCDis1",
    "HHCDis2",         "HHCDis3",         "HHCDis4",        "AllOtherCDis1",     "AllOtherCDis2",
    "AllOtherCDis3",   "AllOtherCDis4",   "EECDgt4p_CABp",  "EECDgt4p_CABap",    "EECDgt4p_CAB0",
    "EECDgt4ap_CABp",  "EECDgt4ap_CABap", "EECDgt4ap_CAB0", "AllOtherCDgt4_CABp", "AllOtherCDgt4_CABap",
    "AllOtherCDgt4_CAB0"};

// NaN equals no coefficient, so PairEnergy cannot take the prepared-palette path before Init has
// filled it.
DopeX::DopeX() : mScaled(kTables, ScaledPalette{std::nan(""), {}}) {
    max_atom_code = kAtomRoom - 1;
    n_bins = 60;
    SetDefConfig();
}

void DopeX::SetDefConfig() {
    dist_cutoff = 15.0;
    num_bin = 30;
    esp_par_file.clear();
    energy_cap = -100000.0;
    SetDefaults();
    for (int t = 0; t < kTables; ++t) {
        coefficient[t] = 1.0;
        par_file[t] = " ";
    }
}

int DopeX::ReadConfigFile(const std::string& path, std::ostream& log) {
    log << "DopeX::ReadConfigFile(" << path << ")" << std::endl;
    // Marks a bin count the file did not give. Reading into a local also keeps a count that is not
    // positive out of n_bins.
    const int unset = INT_MIN;
    int bins = unset;
    SettingsKeys keys;
    for (int t = 0; t < kTables; ++t) {
        keys.text(std::string(kStems[t]) + " parameter file", par_file[t]);
        keys.real(std::string(kStems[t]) + " coefficient", coefficient[t]);
    }
    keys.text("ESP file", esp_par_file).real("Distance cutoff", dist_cutoff).integer("Number of bins", bins);
    BindKeys(keys);
    const bool read = readPotentialSettingsFile(path, keys, kQuietSettings, log);
    // Such a cut-off reaches no bin: the term reads as without its tables.
    if (!(dist_cutoff > 0.0))
        log << path << ": warning: \"Distance cutoff\" " << dist_cutoff << " is not positive; every pair energy is 0"
            << std::endl;
    if (bins != unset) {
        num_bin = bins;
        // A table needs at least one bin; the records then carry the old count.
        if (bins > 0)
            n_bins = bins;
        else
            log << path << ": warning: \"Number of bins\" " << bins << " is not positive; the tables keep " << n_bins
                << " bins" << std::endl;
    }
    return read ? 0 : 1;
}

void DopeX::Init(const std::string& path, std::ostream& log) {
    // A failed read does not stop Init: loading goes on with the names and counts the fields hold,
    // and the result is passed on for the ESP file's message.
    const bool read = ReadConfigFile(path, log) == 0;
    log << "DopeX::Init max_atom_code=" << max_atom_code << " n_bins=" << n_bins << " num_bin=" << num_bin
        << std::endl;
    // The default name, a blank, names no table: only the tables the
    // settings name take memory (all 21 at 60 bins would be 400 MB dense).
    mTables.loadAll(par_file, n_bins, path, log, true);
    // Starting again from NaN keeps a palette of an earlier Init from serving a table that is now
    // absent or not packed.
    mScaled.assign(kTables, ScaledPalette{std::nan(""), {}});
    for (int t = 0; t < kTables; ++t) {
        const DopeTable* table = mTables.table(t);
        // A table that could not be packed stays at NaN, and PairEnergy then scales its bins as it
        // reads them.
        if (!table || !table->packed().packed()) continue;
        ScaledPalette& scaled = mScaled[t];
        scaled.coefficient = coefficient[t];
        // Values keep the palette's order, so the packed indices work on this copy unchanged. With
        // coefficient 2, -0.5 becomes -1 while 0.3 stays 0.3.
        for (double v : table->packed().palette()) scaled.values.push_back(BinValue(v, coefficient[t]));
    }

    log << "start loading esp.par files: " << esp_par_file << std::endl;
    ESP_energy.readFile(esp_par_file, log, defaultTableOrigin(esp_par_file, "", path, read, "ESP file"));
}

void DopeX::Init(const std::string& path) { Init(path, std::cerr); }

int DopeX::GetResidueCode(const std::string& name) const { return mTables.residueCode(name); }

int DopeX::GetAtomCode(const std::string& name) const { return mTables.atomCode(name); }

int DopeX::TableFor(int cd, int od, int pap, int ss1, int ss1_1, int ss1_2, int ss1_3, int ss2) {
    // True when both end residues and the first upTo residues between them have the given code.
    auto all = [&](int code, int upTo) {
        const int between[3] = {ss1_1, ss1_2, ss1_3};
        if (ss1 != code || ss2 != code) return false;
        for (int k = 0; k < upTo; ++k)
            if (between[k] != code) return false;
        return true;
    };
    if (cd <= 1) return -1;
    // Up to distance 4 the orientation and pairing classes play no part. With cd 4 and code 0 at
    // both ends and at the three residues between, offset is 2 and the result HHCDis4.
    if (cd <= 4) {
        // cd 2 looks at one residue after i, cd 3 at two, cd 4 at three.
        const int offset = cd - 2;
        if (all(1, cd - 1)) return EECDis2 + offset;
        if (all(0, cd - 1)) return HHCDis2 + offset;
        return AllOtherCDis2 + offset;
    }
    if (od < 0 || od > 2) return -1;
    // Within a group: CABp (od 1), CABap (od 2), CAB0 (od 0).
    const int inGroup = od == 0 ? 2 : od - 1;
    // Two strands without a pairing class select no table; they do not fall through to the
    // AllOther group.
    if (ss1 == 1 && ss2 == 1) {
        if (pap == 1) return EECDgt4p_CABp + inGroup;
        if (pap == 2) return EECDgt4ap_CABp + inGroup;
        return -1;
    }
    return AllOtherCDgt4_CABp + inGroup;
}

double DopeX::calcAtomDOPE(const std::string& residue_id1, const std::string& atom1, const std::string& residue_id2,
                           const std::string& atom2, double dist, int cd, int od, int pap, int ss1, int ss1_1,
                           int ss1_2, int ss1_3, int ss2) const {
    // Unknown names need no check here: their code -1 makes Kind return -1, for which PairEnergy
    // gives 0.
    const int table = TableFor(cd, od, pap, ss1, ss1_1, ss1_2, ss1_3, ss2);
    if (table < 0) return 0.0;
    return PairEnergy(table, Kind(table, GetResidueCode(residue_id1), GetAtomCode(atom1)),
                      Kind(table, GetResidueCode(residue_id2), GetAtomCode(atom2)), dist);
}

double DopeX::DOPEenergy(int aa1, int at1, int aa2, int at2, int bin, int cd, int od, int pap, int ss1, int ss1_1,
                         int ss1_2, int ss1_3, int ss2) const {
    // The bin has to be checked because the row is read directly. Negative codes pass this test,
    // but Kind answers them with -1 below.
    if (bin < 0 || bin >= n_bins || aa1 >= kResidueRoom || aa2 >= kResidueRoom || at1 >= kAtomRoom ||
        at2 >= kAtomRoom)
        return 0.0;
    const int table = TableFor(cd, od, pap, ss1, ss1_1, ss1_2, ss1_3, ss2);
    if (table < 0) return 0.0;
    const int kind1 = Kind(table, aa1, at1), kind2 = Kind(table, aa2, at2);
    if (kind1 < 0 || kind2 < 0) return 0.0;
    // Scales with the current coefficient rather than the prepared palette, so a change made after
    // Init takes effect at once.
    return BinValue(table, mTables.energies(table, kind1, kind2), bin);
}

std::size_t DopeX::MemoryBytes() const { return sizeof *this + mTables.memoryBytes(); }
