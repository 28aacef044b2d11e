/*
 * Reads settings and eight contact-class tables, then scores atom pairs of two strand residues.
 * Init() must come first, and the analysis matrices must be sized by resizeAnalysis() and filled
 * from outside before DOPEenergy() can give a table energy. That method picks the parallel or
 * antiparallel table from pap_vec, interpolates between bins, and drops attraction that the
 * backbone contacts around the pair do not support. The other six tables are loaded and reachable
 * through Tables(), but the scoring here does not read them.
 */
#include "potentials/dope/DopePW.h"

#include "common/PotentialSettings.h"

#include <climits>
#include <cstdlib>
#include <iostream>

// The order must follow enum Table, because the same index picks the stem, the file, the
// coefficient and the table.
const char* const DopePW::kStems[DopePW::kTables] = {
    "PW_EE_cont_Energy",    "PW_HH_cont_Energy",  "PW_CC_cont_Energy",  "PW_0EEap_ncont_Energy",
    "PW_0EEp_ncont_Energy", "PW_0A_ncont_Energy", "PW_1A_ncont_Energy", "PW_2A_ncont_Energy"};

void ResiduePairMatrix::assign(int n) {
    mN = n > 0 ? n : 0;
    // The cast makes the product a std::size_t one, so a large n does not overflow int.
    mCells.assign(static_cast<std::size_t>(mN) * mN, 0);
}

DopePW::DopePW() : mTables(kTables, kResidueRoom, kAtomRoom) {
    max_atom_code = kAtomRoom - 1;
    n_bins = 30;
    SetDefConfig();
}

void DopePW::SetDefConfig() {
    dist_cutoff = 15.0;
    n_bins = 30;
    dist_cutoff_ncont = 30.0;
    for (int t = 0; t < kTables; ++t) {
        par_file[t].clear();
        steric_only[t] = false;
        coefficient[t] = 1.0;
    }
    esp_par_file.clear();
    secseq.clear();
    add_bonded = add_hydrogens = add_centroids = add_only_CB = CB_CB_focus = calc_SC_energy = false;
    add_backbone = add_side_chains = true;
    energy_coeff = CB_CB_coefficient = 1.0;
    min_chain_dist = min_CB_CB_dist = 1;
    max_chain_dist = 10000;
    // No key sets these unless the file does; the values of the burial term.
    Penalty_coeff = 0.0;
    Burial_sphere_rad = 7.0;
}

int DopePW::ReadConfigFile(const std::string& cfgName, std::ostream& log) {
    log << "DopePW::ReadConfigFile(" << cfgName << ")" << std::endl;
    const int unset = INT_MIN;
    // The count is read into a local first, so a zero or negative one never reaches n_bins, by
    // which DOPEenergy() divides the cut-off.
    int bins = unset;
    SettingsKeys keys;
    keys.real("Distance cutoff", dist_cutoff)
        .real("Distance cutoff non-continuous", dist_cutoff_ncont)
        .integer("Number of bins", bins);
    for (int t = 0; t < kTables; ++t) keys.text(std::string(kStems[t]) + " parameter file", par_file[t]);
    for (int t = 0; t < kTables; ++t) keys.real(std::string(kStems[t]) + " coefficient", coefficient[t]);
    for (int t = 0; t < kTables; ++t) keys.flag(std::string(kStems[t]) + " steric_only", steric_only[t]);
    keys.text("ESP file", esp_par_file)
        .flag("Add bonded atoms", add_bonded)
        .real("PENALTY COEFFICIENT", Penalty_coeff)
        .real("BURIAL SPHERE RADIUS", Burial_sphere_rad)
        .flag("Add backbone atoms", add_backbone)
        .flag("Add hydrogen atoms", add_hydrogens)
        .flag("Add side-chain centroids", add_centroids)
        .flag("Add side-chain atoms", add_side_chains)
        .flag("Add beta-carbons only", add_only_CB)
        .flag("Minimize CB_CB only", CB_CB_focus)
        .flag("Calculate side-chain energy", calc_SC_energy)
        .integer("Minimum chain distance", min_chain_dist)
        .integer("Maximum chain distance", max_chain_dist)
        .integer("Minimum CB_CB distance", min_CB_CB_dist)
        .real("Energy coefficient", energy_coeff)
        .real("CB_CB coefficient", CB_CB_coefficient);
    readPotentialSettingsFile(cfgName, keys, kQuietSettings, log);
    if (bins != unset) {
        // The tables are read with the new count; one needs at least one bin.
        if (bins > 0)
            n_bins = bins;
        else
            log << cfgName << ": warning: \"Number of bins\" " << bins << " is not positive; the tables keep " << n_bins
                << " bins" << std::endl;
    }
    return 0;
}

void DopePW::Init(const std::string& cfgFile, std::ostream& log) {
    ReadConfigFile(cfgFile, log);
    // n_bins must not change after this: DOPEenergy() uses it both for the bin width and as the
    // length of the rows loaded here.
    mTables.loadAll(par_file, n_bins, cfgFile, log);
    // With no "A" among the marks, the rule for separations 3 and 4 in parallelContact() rejects
    // nothing until a caller sets some.
    secseq.assign(449, 'E');

    if (!esp_par_file.empty()) ESP_energy.readFile(esp_par_file, log);
}

void DopePW::Init(const std::string& cfgFile) { Init(cfgFile, std::cerr); }

void DopePW::resizeAnalysis(int n) {
    pap_vec.assign(n);
    dope_vec.assign(n);
    ON_hbond_vec.assign(n);
    NO_hbond_vec.assign(n);
    // All zeros put every residue in one segment, so DOPEenergy() gives no table energy until this
    // is filled.
    continuity_vec.assign(n > 0 ? n : 0, 0);
}

// Tells whether a contact at the pair or beside it supports a parallel pairing. Chain ends and
// separations up to 2 never qualify. For residues 10 and 30 the neighbouring contacts are
// ON(9,30), NO(11,30), NO(10,29), ON(10,31), NO(11,29) and ON(9,31), and one is enough.
bool DopePW::parallelContact(int s0, int s1, int cd, int L) const {
    const auto marked = [this](int s) { return s >= 0 && s < static_cast<int>(secseq.size()) && secseq[s] == 'A'; };
    if (s0 == 0 || s1 == 0 || s0 >= L - 1 || s1 >= L - 1 || cd <= 2) return false;
    if ((cd == 3 || cd == 4) && marked(s0) && marked(s1)) return false;
    const auto ON = [this](int a, int b) { return ON_hbond_vec.at(a, b) == 1; };
    const auto NO = [this](int a, int b) { return NO_hbond_vec.at(a, b) == 1; };
    // The final test wants exactly one of the two directions: a pair in contact both ways does not
    // count by itself.
    return ON(s0 - 1, s1) || NO(s0 + 1, s1) || NO(s0, s1 - 1) || ON(s0, s1 + 1) || NO(s0 + 1, s1 - 1) ||
           ON(s0 - 1, s1 + 1) || ON(s0, s1) != NO(s0, s1);
}

// A contact of the pair itself is enough, even at a chain end. Otherwise two contacts on either
// side must lie on one antiparallel ladder, where the two positions keep the same sum: for 10 and
// 30, (11,29) with (9,31) both give 40, and (9,30) with (11,28) both give 39.
bool DopePW::antiparallelContact(int s0, int s1, int L) const {
    const auto B = [this](int a, int b) { return ON_hbond_vec.at(a, b) == 1 || NO_hbond_vec.at(a, b) == 1; };
    if (B(s0, s1)) return true;
    if (s0 <= 0) return false;
    if (s0 < L - 1 && s1 > 0 && s1 < L - 1 && B(s0 + 1, s1 - 1) && B(s0 - 1, s1 + 1)) return true;
    // The limits on s1 are tighter here because these patterns reach two residues along the second
    // strand; the last return does the same for s0.
    if (s0 < L - 1 && s1 > 1 && s1 < L - 2 &&
        ((B(s0 - 1, s1) && B(s0 + 1, s1 - 2)) || (B(s0 + 1, s1) && B(s0 - 1, s1 + 2))))
        return true;
    return s0 > 1 && s0 < L - 2 && s1 > 0 && s1 < L - 1 &&
           ((B(s0, s1 + 1) && B(s0 + 2, s1 - 1)) || (B(s0, s1 - 1) && B(s0 - 2, s1 + 1)));
}

double DopePW::DOPEenergy(const std::string& res_id0, int seq0, const std::string& atom0, const std::string& res_id1,
                          int seq1, const std::string& atom1, double distance, int ss0, int ss1, int seq_len,
                          std::ostream& log) const {
    // Written as a negation so that a distance that is not a number also returns 0.
    if (!(distance > 0.0 && distance < dist_cutoff)) return 0.0;
    const int r0 = GetResidueCode(res_id0), a0 = GetAtomCode(atom0);
    const int r1 = GetResidueCode(res_id1), a1 = GetAtomCode(atom1);
    if (r0 < 0 || a0 < 0 || r1 < 0 || a1 < 0) return 0.0;
    // The analysis must cover both residues.
    const int n = pap_vec.size();
    if (seq0 < 0 || seq1 < 0 || seq0 >= n || seq1 >= n || static_cast<int>(continuity_vec.size()) < n) return 0.0;
    const int pap = pap_vec.at(seq0, seq1);

    // Bin centres lie half a bin above the bin's start. With a cut-off of 15 and 30 bins, a
    // distance of 5.1 gives 10.2 - 0.5 = 9.7, so b is 9 and the energy is 0.3 of bin 9 plus 0.7 of
    // bin 10.
    const double x = distance / (dist_cutoff / n_bins) - 0.5;
    const int b = static_cast<int>(x);
    if (b < 1) return 10.0;  // a clash, whatever the residues and the table
    if (continuity_vec[seq0] == continuity_vec[seq1] || ss0 != 1 || ss1 != 1) return 0.0;
    const double f = x - b;
    const int cd = std::abs(seq0 - seq1);

    double e = 0.0, c = 0.0;
    if (pap == 1 || pap == 2) {
        const int t = pap == 1 ? PW_0EEp_ncont : PW_0EEap_ncont;
        // Kinds belong to one table, so they are looked up in the table chosen above. A missing
        // kind leaves e at 0.
        const int k0 = mTables.kind(t, r0, a0), k1 = mTables.kind(t, r1, a1);
        if (k0 >= 0 && k1 >= 0 && b < n_bins) {
            const double* row = mTables.energies(t, k0, k1);
            // After the last bin the energy runs toward 0, as if one more bin of 0 followed.
            e = (1.0 - f) * row[b] + f * (b + 1 < n_bins ? row[b + 1] : 0.0);
        }
        c = coefficient[t];
        // Only attraction needs supporting contacts; repulsion passes unscreened. Antiparallel
        // pairs up to 4 apart keep theirs without the test, which leaves room for tight turns.
        if (e < 0.0) {
            const bool kept = pap == 1 ? parallelContact(seq0, seq1, cd, seq_len)
                                       : cd <= 4 || antiparallelContact(seq0, seq1, seq_len);
            if (!kept) e = 0.0;
        }
    } else if (pap == 0) {
        log << "Not found pap. ";
    }
    // Repulsion counts only up to 6 Å, and the coefficient scales attraction alone. With a
    // coefficient of 0.5, -0.8 becomes -0.4, while +0.8 stays 0.8 at 5 Å and becomes 0 at 7 Å.
    if (distance > 6.0 && e > 0.0) return 0.0;
    return e < 0.0 ? e * c : e;
}

double DopePW::DOPEenergy(const std::string& res_id0, int seq0, const std::string& atom0, const std::string& res_id1,
                          int seq1, const std::string& atom1, double distance, int ss0, int ss1, int seq_len) const {
    return DOPEenergy(res_id0, seq0, atom0, res_id1, seq1, atom1, distance, ss0, ss1, seq_len, std::cerr);
}
