// DopeBeta: the single-table DOPE potential of the β-carbon DOPE term, with
// its settings (cut-off, table file, chain-distance limits, Cβ-Cβ focus,
// burial penalty) read from a potential settings file.
#pragma once

#include "potentials/dope/DOPE.h"
#include "potentials/dope/DopeTermSettings.h"

#include <iosfwd>
#include <string>

class DopeBeta : public DOPE, public DopeTermSettings {
public:
    DopeBeta() { SetDefConfig(); }

    void SetDefConfig();
    // Reads the settings, echoing each setting line to log; returns 0 when
    // the file was read, 1 when not.
    int ReadConfigFile(const std::string& path, std::ostream& log);
    // The settings, then the table they name (30 bins whatever "Number of
    // bins" says, mirrored).
    void Init(const std::string& path, std::ostream& log);
    void Init(const std::string& path);

    // dist_cutoff (the base's field) is "Distance cutoff"; the other
    // settings are DopeTermSettings'.
    int num_bin;
};
