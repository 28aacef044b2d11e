// The settings the β-carbon and the context-dependent DOPE potentials share:
// the keys of their settings files, their defaults, and the fields their
// scoring terms copy at Init.
#pragma once

#include <string>

class SettingsKeys;

struct DopeTermSettings {
    DopeTermSettings() { SetDefaults(); }

    void SetDefaults();
    // Binds the key of every field below ("Parameter file", "Minimize
    // CB_CB only", "PENALTY COEFFICIENT", ...) to it.
    void BindKeys(SettingsKeys& keys);

    std::string dope_par_file;  // stored, not consulted by DopeX
    std::string dope_dir;       // stored, not consulted
    bool add_bonded;            // the add_ flags are stored, not consulted
    bool add_hydrogens;
    bool add_centroids;
    bool add_side_chains;
    bool add_only_CB;
    bool CB_CB_focus;
    bool fix_consensus;  // stored, not consulted
    int min_chain_dist;
    int max_chain_dist;
    int min_CB_CB_dist;
    double energy_coeff;
    double CB_CB_coefficient;
    bool Burial_renorm;  // stored, not consulted
    bool analysis;       // stored, not consulted
    double Penalty_coeff;
    double Burial_sphere_rad;
    int Burial_min_atcount;
    int Burial_max_atcount;
};
