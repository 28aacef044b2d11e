/*
 * Scores a hydrogen bond as the weighted sum of four tabulated energies, for delta, theta, psi and
 * chi. Init comes first: it reads the settings, loads one row per table for each of three
 * secondary-structure classes and derives HBond_Min_Energy. BMKHBPairEnergy then rejects geometry
 * outside the limits, picks the row with IntType and adds up the values that lookup interpolates
 * between bin centres. A table that cannot be loaded is reported and left at zero, so it adds
 * nothing to the sum and the run continues.
 */
#include "potentials/BMKhbond.h"

#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PotentialSettings.h"
#include "common/TextInput.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

// Fills one row with the first Bins numbers of the stream, however they are spread over lines. The
// row is all or nothing: it returns Bins when complete, and otherwise 0 with the row zeroed, or
// untouched if int_type is no row.
template <int Bins>
int TBinnedEnergy<Bins>::read(int int_type, std::istream& in, const std::string& source, std::ostream& log) {
    if (int_type < 0 || int_type >= kRows) return 0;
    double* row = values[int_type];
    std::fill(row, row + Bins, 0.0);
    const char* const dropped = "; its values are 0";
    int stored = 0;
    std::string line, token;
    int lineNo = 0;
    while (stored < Bins && readLine(in, line)) {
        ++lineNo;
        std::istringstream fields(line);
        while (stored < Bins && fields >> token) {
            double v;
            if (!parseDouble(token, v)) {
                // Values already stored are wiped too, since a row that is part table and part
                // zeros would look like real energies.
                std::fill(row, row + Bins, 0.0);
                log << tabledamage::warning(source, lineNo, tabledamage::notANumber(token) + dropped) << std::endl;
                return 0;
            }
            row[stored++] = v;
        }
        if (stored == Bins) {
            // Values after the ones the table needs are not read, but said:
            // a line written twice would shift every bin after it.
            int extra = 0;
            // Starts with what is left of the line that held the last needed value, then goes
            // through the rest of the stream. With 32 bins and 40 numbers, extra becomes 8. These
            // tokens are counted without being parsed, so words count as well.
            for (;;) {
                while (fields >> token) ++extra;
                if (!readLine(in, line)) break;
                // Running out of tokens has set the stream's end and fail flags; without clear,
                // every read from the new line would fail at once.
                fields.clear();
                fields.str(line);
            }
            if (extra > 0)
                log << tabledamage::warning(source, 0,
                                            std::to_string(extra) + " value(s) after the " + std::to_string(Bins) +
                                                " the table needs are ignored")
                    << std::endl;
        }
    }
    // Reached when the stream ends early: 30 numbers for a 32-bin table are dropped altogether.
    if (stored < Bins) {
        std::fill(row, row + Bins, 0.0);
        log << source << ": warning: holds " << stored << " of the " << Bins << " values the table needs" << dropped
            << std::endl;
        return 0;
    }
    return stored;
}

// Returns 0 whether the table was loaded or not; a failure shows only in the log and in the zeroed
// row. The origin text is added to the message about a file that does not open.
template <int Bins>
int TBinnedEnergy<Bins>::LoadFromFile(int int_type, const std::string& fn, std::ostream& log, const std::string& origin) {
    std::ifstream in = openInputFile(fn);
    if (!in) {
        // read is not reached on this path, so the row index is checked here before the row is
        // zeroed.
        if (int_type >= 0 && int_type < kRows) std::fill(values[int_type], values[int_type] + Bins, 0.0);
        log << fn << ": warning: cannot open the hydrogen-bond table" << origin << "; its values are 0" << std::endl;
        return 0;
    }
    read(int_type, in, fn, log);
    return 0;
}

template <int Bins>
int TBinnedEnergy<Bins>::LoadFromFile(int int_type, const std::string& fn) {
    return LoadFromFile(int_type, fn, std::cerr);
}

// The lowest bin is also the lowest value lookup can give for the row, as it interpolates between
// neighbouring bins and holds the end values flat.
template <int Bins>
double TBinnedEnergy<Bins>::Minimum(int int_type) const {
    if (int_type < 0 || int_type >= kRows) return 0.0;
    return *std::min_element(values[int_type], values[int_type] + Bins);
}

// Interpolates linearly between bin centres at first + step * k; scale must be 1 / step. An
// unknown row or a NaN or infinite x gives 0, which also keeps such an x out of the integer cast
// below.
template <int Bins>
double TBinnedEnergy<Bins>::lookup(int int_type, double x, double first, double step, double scale) const {
    if (int_type < 0 || int_type >= kRows || !std::isfinite(x)) return 0.0;
    const double* row = values[int_type];
    // Beyond the first and last centres the end value is held, so k + 1 below stays inside the
    // row.
    if (x <= first) return row[0];
    if (x >= first + step * (Bins - 1)) return row[Bins - 1];
    // Rounding may put x just below the last centre into the last bin.
    const int k = std::min(static_cast<int>((x - first) * scale), Bins - 2);
    // With first = 0.5, step = 1 and x = 2.75, k is 2 and its centre 2.5, so f = 0.25 and the
    // result is 0.25 * row[3] + 0.75 * row[2].
    const double f = (x - (first + step * k)) * scale;
    return f * row[k + 1] + (1.0 - f) * row[k];
}

// The member templates are defined in this source file only, so a table with another number of
// bins needs its own line here.
template class TBinnedEnergy<32>;
template class TBinnedEnergy<36>;
template class TBinnedEnergy<72>;

void TBMKhbond::SetDefConfig() {
    Burial_renorm = false;
    Energy_coeff = 1.0;
    Penalty_coeff = 0.0;
    Burial_sphere_rad = 7.0;
    Burial_min_atcount = 5;
    Burial_max_atcount = 20;
    Min_delta = 1.7;
    Max_delta = 2.6;
    MinChainDist = 3;
    Min_theta = 85.0;
    Max_theta = 180.0;
    Min_psi = 75.0;
    Max_psi = 180.0;
    Cap_energy_to_zero = false;
    // Init compares the table names with the same literals to tell that a default is in use;
    // change a name in both places.
    Delta_helix_parfile = "Delta-helix.par";
    Delta_strand_parfile = "Delta-strand.par";
    Delta_other_parfile = "Delta-other.par";
    Chi_helix_parfile = "Chi-helix.par";
    Chi_strand_parfile = "Chi-strand.par";
    Chi_other_parfile = "Chi-other.par";
    Theta_helix_parfile = "Theta-helix.par";
    Theta_strand_parfile = "Theta-strand.par";
    Theta_other_parfile = "Theta-other.par";
    Psi_helix_parfile = "Psi-helix.par";
    Psi_strand_parfile = "Psi-strand.par";
    Psi_other_parfile = "Psi-other.par";
    Delta_coeff = 1.0;
    Theta_coeff = 1.0;
    Psi_coeff = 1.0;
    Chi_coeff = 1.0;
}

// Ties each key to the field it sets. The result is 0 when the file was read and 1 when it was
// not, the reverse of the helper's bool.
int TBMKhbond::ReadConfigFile(const std::string& CfgName) {
    SettingsKeys keys;
    keys.integer("MIN CHAIN DIST", MinChainDist)
        .flag("BURIAL RENORMALIZATION", Burial_renorm)
        .real("ENERGY COEFFICIENT", Energy_coeff)
        .real("PENALTY COEFFICIENT", Penalty_coeff)
        .real("BURIAL SPHERE RADIUS", Burial_sphere_rad)
        .integer("BURIAL MIN ATOM COUNT", Burial_min_atcount)
        .integer("BURIAL MAX ATOM COUNT", Burial_max_atcount)
        .flag("CAP ENERGY TO ZERO", Cap_energy_to_zero)
        .real("MINIMUM DELTA", Min_delta)
        .real("MAXIMUM DELTA", Max_delta)
        .text("DELTA HELIX FILE", Delta_helix_parfile)
        .text("DELTA STRAND FILE", Delta_strand_parfile)
        .text("DELTA OTHER FILE", Delta_other_parfile)
        .text("CHI HELIX FILE", Chi_helix_parfile)
        .text("CHI STRAND FILE", Chi_strand_parfile)
        .text("CHI OTHER FILE", Chi_other_parfile)
        .real("MINIMUM THETA", Min_theta)
        .real("MAXIMUM THETA", Max_theta)
        .text("THETA HELIX FILE", Theta_helix_parfile)
        .text("THETA STRAND FILE", Theta_strand_parfile)
        .text("THETA OTHER FILE", Theta_other_parfile)
        .real("MINIMUM PSI", Min_psi)
        .real("MAXIMUM PSI", Max_psi)
        .text("PSI HELIX FILE", Psi_helix_parfile)
        .text("PSI STRAND FILE", Psi_strand_parfile)
        .text("PSI OTHER FILE", Psi_other_parfile)
        .real("DELTA COEFFICIENT", Delta_coeff)
        .real("THETA COEFFICIENT", Theta_coeff)
        .real("PSI COEFFICIENT", Psi_coeff)
        .real("CHI COEFFICIENT", Chi_coeff);
    return readPotentialSettingsFile(CfgName, keys, kQuietSettings, std::cerr) ? 0 : 1;
}

void TBMKhbond::Init(const std::string& CfgName, std::ostream& log) {
    // The settings file's absence goes unsaid, but a default table name
    // that does not open would read as a table the user misplaced.
    const bool read = ReadConfigFile(CfgName) == 0;
    // Loads one row and, if the path is still the default, has the message say why that name was
    // tried: the settings file does not set the key, or was not read at all.
    auto load = [&](auto& table, int row, const std::string& path, const char* defaultPath, const char* key) {
        std::string origin;
        if (path == defaultPath)
            origin = " (the default, since " + CfgName + (read ? std::string(" sets no ") + key : " was not read") + ")";
        table.LoadFromFile(row, path, log, origin);
    };
    load(delta_energy, HELIX_HELIX, Delta_helix_parfile, "Delta-helix.par", "DELTA HELIX FILE");
    load(delta_energy, STRAND_STRAND, Delta_strand_parfile, "Delta-strand.par", "DELTA STRAND FILE");
    load(delta_energy, OTHER, Delta_other_parfile, "Delta-other.par", "DELTA OTHER FILE");
    load(chi_energy, HELIX_HELIX, Chi_helix_parfile, "Chi-helix.par", "CHI HELIX FILE");
    load(chi_energy, STRAND_STRAND, Chi_strand_parfile, "Chi-strand.par", "CHI STRAND FILE");
    load(chi_energy, OTHER, Chi_other_parfile, "Chi-other.par", "CHI OTHER FILE");
    load(theta_energy, HELIX_HELIX, Theta_helix_parfile, "Theta-helix.par", "THETA HELIX FILE");
    load(theta_energy, STRAND_STRAND, Theta_strand_parfile, "Theta-strand.par", "THETA STRAND FILE");
    load(theta_energy, OTHER, Theta_other_parfile, "Theta-other.par", "THETA OTHER FILE");
    load(psi_energy, HELIX_HELIX, Psi_helix_parfile, "Psi-helix.par", "PSI HELIX FILE");
    load(psi_energy, STRAND_STRAND, Psi_strand_parfile, "Psi-strand.par", "PSI STRAND FILE");
    load(psi_energy, OTHER, Psi_other_parfile, "Psi-other.par", "PSI OTHER FILE");

    // Averages the lowest value of the three classes: minima of -3, -1.5 and 0 give -1.5. A row
    // that failed to load counts as 0 and pulls the mean towards zero.
    auto meanMinimum = [](const auto& table) {
        return (table.Minimum(HELIX_HELIX) + table.Minimum(STRAND_STRAND) + table.Minimum(OTHER)) / 3.0;
    };
    // Weighted with the same coefficients as the pair energy. Being built from means over the
    // classes, it is a typical depth and not a lower bound: a pair whose class has deeper tables
    // can score below it.
    HBond_Min_Energy = Delta_coeff * meanMinimum(delta_energy) + Theta_coeff * meanMinimum(theta_energy) +
                       Psi_coeff * meanMinimum(psi_energy) + Chi_coeff * meanMinimum(chi_energy);
}

void TBMKhbond::Init(const std::string& CfgName) { Init(CfgName, std::cerr); }

// Only two residues of the same class, both 0 or both 1, get a table of their own. A mixed pair
// such as (0, 1) is OTHER, and the order of the arguments does not matter.
int TBMKhbond::IntType(int ss1, int ss2) {
    if (ss1 == 0 && ss2 == 0) return HELIX_HELIX;
    if (ss1 == 1 && ss2 == 1) return STRAND_STRAND;
    return OTHER;
}

// The last two arguments are accepted but play no part in the energy.
double TBMKhbond::BMKHBPairEnergy(int ss1, int ss2, int ChainDist, double delta, double theta, double psi,
                                  double chi, double, double) const {
    // The limits are inclusive and written as negated range tests, so a NaN delta, theta or psi
    // fails them and gives 0. ChainDist must exceed MinChainDist: with the default 3, a distance
    // of 3 scores 0 and 4 is scored. Chi has no limits; lookup gives 0 if it is not finite.
    if (!(delta >= Min_delta && delta <= Max_delta) || !TDeltaEnergy::InRange(delta) || ChainDist <= MinChainDist ||
        !(theta >= Min_theta && theta <= Max_theta) || !(psi >= Min_psi && psi <= Max_psi))
        return 0.0;
    const int t = IntType(ss1, ss2);
    double Ed = delta_energy.Energy(t, delta);
    double Et = theta_energy.Energy(t, theta);
    double Ep = psi_energy.Energy(t, psi);
    double Ec = chi_energy.Energy(t, chi);
    // The cap works on each term, not on the sum. With unit coefficients, Ed = 0.4 and Et = -1.0
    // add up to -1.0 instead of -0.6, so an unfavourable term cannot cancel a favourable one.
    if (Cap_energy_to_zero) {
        Ed = std::min(Ed, 0.0);
        Et = std::min(Et, 0.0);
        Ep = std::min(Ep, 0.0);
        Ec = std::min(Ec, 0.0);
    }
    return Delta_coeff * Ed + Theta_coeff * Et + Psi_coeff * Ep + Chi_coeff * Ec;
}
