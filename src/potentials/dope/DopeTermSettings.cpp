/*
 * Sets the shared settings to their defaults and ties each settings-file key to its field. The
 * constructor runs SetDefaults, which can be called again to reset the fields. BindKeys must come
 * before the file is read, and the object must stay alive until then, since the read writes into
 * the bound fields.
 */
#include "potentials/dope/DopeTermSettings.h"

#include "common/PotentialSettings.h"

// The numbers and flags have no initialisers of their own, so a new one needs a line here or it
// starts with an indeterminate value.
void DopeTermSettings::SetDefaults() {
    dope_par_file.clear();
    dope_dir.clear();
    add_bonded = false;
    add_hydrogens = false;
    add_centroids = false;
    add_side_chains = true;
    add_only_CB = false;
    CB_CB_focus = false;
    fix_consensus = false;
    min_chain_dist = 1;
    max_chain_dist = 10000;
    min_CB_CB_dist = 1;
    energy_coeff = 1.0;
    CB_CB_coefficient = 1.0;
    Burial_renorm = false;
    analysis = false;
    Penalty_coeff = 0.0;
    Burial_sphere_rad = 7.0;
    Burial_min_atcount = 5;
    Burial_max_atcount = 20;
}

// The strings are part of the settings-file format; changing one stops existing files from setting
// that field.
void DopeTermSettings::BindKeys(SettingsKeys& keys) {
    keys.flag("BURIAL RENORMALIZATION", Burial_renorm)
        .real("PENALTY COEFFICIENT", Penalty_coeff)
        .real("BURIAL SPHERE RADIUS", Burial_sphere_rad)
        .integer("BURIAL MIN ATOM COUNT", Burial_min_atcount)
        .integer("BURIAL MAX ATOM COUNT", Burial_max_atcount)
        .flag("ANALYSIS", analysis)
        .text("Parameter file", dope_par_file)
        .flag("Add bonded atoms", add_bonded)
        .flag("Add hydrogen atoms", add_hydrogens)
        .flag("Add side-chain centroids", add_centroids)
        .flag("Add side-chain atoms", add_side_chains)
        .flag("Add beta-carbons only", add_only_CB)
        .flag("Minimize CB_CB only", CB_CB_focus)
        .flag("FIX CONSENSUS", fix_consensus)
        .text("DOPE FIX DIR", dope_dir)
        .integer("Minimum chain distance", min_chain_dist)
        .integer("Maximum chain distance", max_chain_dist)
        .integer("Minimum CB_CB distance", min_CB_CB_dist)
        .real("Energy coefficient", energy_coeff)
        .real("CB_CB coefficient", CB_CB_coefficient);
}
