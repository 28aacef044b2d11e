/*
 * Sets defaults, reads the settings and then loads the one table they name, in that order, because
 * the file name comes from the settings.
 */
#include "potentials/dope/DopeBeta.h"

#include "common/PotentialSettings.h"

#include <iostream>

void DopeBeta::SetDefConfig() {
    dist_cutoff = 15.0;
    num_bin = 30;
    SetDefaults();
}

int DopeBeta::ReadConfigFile(const std::string& path, std::ostream& log) {
    SettingsKeys keys;
    keys.real("Distance cutoff", dist_cutoff).integer("Number of bins", num_bin);
    BindKeys(keys);
    // Fields are bound by reference, so the values read land directly in this object.
    const bool read = readPotentialSettingsFile(path, keys, kEchoedSettings, log);
    // Such a cut-off reaches no bin: the term reads as without its table.
    if (!(dist_cutoff > 0.0))
        log << path << ": warning: \"Distance cutoff\" " << dist_cutoff << " is not positive; every pair energy is 0"
            << std::endl;
    return read ? 0 : 1;
}

void DopeBeta::Init(const std::string& path, std::ostream& log) {
    const bool read = ReadConfigFile(path, log) == 0;
    // The bin count is fixed here and num_bin is not used. Loading goes ahead even when the
    // settings could not be read.
    InitializeMemory(30);
    LoadFromFile(dope_par_file, true, log, defaultTableOrigin(dope_par_file, "", path, read, "Parameter file"));
}

void DopeBeta::Init(const std::string& path) { Init(path, std::cerr); }
