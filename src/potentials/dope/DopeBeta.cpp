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
    readPotentialSettingsFile(path, keys, kEchoedSettings, log);
    return 0;
}

void DopeBeta::Init(const std::string& path, std::ostream& log) {
    ReadConfigFile(path, log);
    InitializeMemory(30);
    LoadFromFile(dope_par_file, true, log);
}

void DopeBeta::Init(const std::string& path) { Init(path, std::cerr); }
