// DopeBeta: the single-table DOPE potential of the β-carbon DOPE term, with
// its settings (cut-off, table file, chain-distance limits, Cβ-Cβ focus,
// burial penalty) read from a potential settings file.
#pragma once

#include "potentials/dope/DOPE.h"

#include <iosfwd>
#include <string>

class DopeBeta : public DOPE {
public:
    DopeBeta() { SetDefConfig(); }

    void SetDefConfig();
    // Reads the settings, echoing each setting line to log; returns 0.
    int ReadConfigFile(const std::string& path, std::ostream& log);
    // The settings, then the table they name (30 bins whatever "Number of
    // bins" says, mirrored).
    void Init(const std::string& path, std::ostream& log);
    void Init(const std::string& path);

    // dist_cutoff (the base's field) is "Distance cutoff".
    int num_bin;
    std::string dope_par_file;
    std::string dope_dir;
    bool add_bonded;
    bool add_hydrogens;
    bool add_centroids;
    bool add_side_chains;
    bool add_only_CB;
    bool CB_CB_focus;
    bool fix_consensus;
    int min_chain_dist;
    int max_chain_dist;
    int min_CB_CB_dist;
    double energy_coeff;
    double CB_CB_coefficient;
    bool Burial_renorm;
    bool analysis;
    double Penalty_coeff;
    double Burial_sphere_rad;
    int Burial_min_atcount;
    int Burial_max_atcount;
};
