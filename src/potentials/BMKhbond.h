// TBMKhbond: the orientation-dependent backbone hydrogen-bond potential
// (Kortemme, Morozov & Baker, J. Mol. Biol. 326:1239-1259, 2003): a C=O...H-N
// bond scored from the H...O distance (delta), the N-H...O angle at the
// hydrogen (theta), the C=O...H angle at the oxygen (psi) and the CA-C=O...H
// dihedral (chi), each looked up in its own table with one row per
// interaction type.
#pragma once

#include <iosfwd>
#include <istream>
#include <string>

// One binned energy table: a row of Bins values for each interaction type,
// bin k centred at First + Step k. Lookups clamp to the end bins (no
// periodic wrap) and interpolate linearly between neighbouring centres.
template <int Bins>
class TBinnedEnergy {
public:
    static constexpr int kRows = 3;
    static constexpr int kBins = Bins;

    // Fills row int_type from a file of whitespace-separated numbers, bin 0
    // first; numbers past the row's end are ignored. A file that cannot be
    // opened, a token that is not a finite number or a file with fewer
    // numbers than bins leaves the whole row 0, with one warning naming the
    // file: a row cut short would score with bins the file never gave.
    // Returns 0.
    // origin follows "cannot open the hydrogen-bond table" in that warning:
    // where the path came from, when the reader cannot tell.
    int LoadFromFile(int int_type, const std::string& fn, std::ostream& log, const std::string& origin = "");
    int LoadFromFile(int int_type, const std::string& fn);
    // The stream form; returns the number of values stored (0 for a row
    // left 0).
    int read(int int_type, std::istream& in, const std::string& source, std::ostream& log);

    // The smallest value of the row.
    double Minimum(int int_type) const;

    double values[kRows][Bins] = {};

protected:
    // The row's value at x, for centres First + Step k written with
    // Scale = 1 / Step as the tables were built; 0 for a row outside 0..2 or
    // a value that is not finite.
    double lookup(int int_type, double x, double first, double step, double scale) const;
};

// H...O distance, 32 bins of 0.05 Å centred at 1.425 ... 2.975.
class TDeltaEnergy : public TBinnedEnergy<32> {
public:
    double Energy(int int_type, double delta) const { return lookup(int_type, delta, 1.425, 0.05, 20.0); }
    static bool InRange(double delta) { return delta >= 1.4 && delta <= 3.0; }
};

// theta or psi, 36 bins of 5 degrees centred at 2.5 ... 177.5.
class TAngleEnergy : public TBinnedEnergy<36> {
public:
    double Energy(int int_type, double angle) const { return lookup(int_type, angle, 2.5, 5.0, 0.2); }
};

// chi, 72 bins of 5 degrees centred at -177.5 ... 177.5.
class TChiEnergy : public TBinnedEnergy<72> {
public:
    double Energy(int int_type, double chi) const { return lookup(int_type, chi, -177.5, 5.0, 0.2); }
};

class TBMKhbond {
public:
    enum IntTypes { HELIX_HELIX = 0, STRAND_STRAND = 1, OTHER = 2 };

    TBMKhbond() { SetDefConfig(); }

    void SetDefConfig();
    // The settings file; a file that cannot be opened leaves the defaults.
    // Returns 0 when it was read, 1 when not.
    int ReadConfigFile(const std::string& CfgName);
    // The settings, then the twelve rows (delta, chi, theta, psi; helix,
    // strand, other each), then HBond_Min_Energy. A table file that cannot
    // be used is warned about on log and its row is 0.
    void Init(const std::string& CfgName, std::ostream& log);
    void Init(const std::string& CfgName);

    // HELIX_HELIX for two helix codes (0), STRAND_STRAND for two strand
    // codes (1), OTHER for every other combination.
    static int IntType(int ss1, int ss2);

    // The energy of one candidate bond: 0 unless delta, theta and psi lie in
    // their windows (inclusive; NaN fails) and ChainDist > MinChainDist;
    // otherwise the weighted sum of the four components of the row
    // IntType(ss1, ss2). CO_burial and NH_burial do not enter.
    double BMKHBPairEnergy(int ss1, int ss2, int ChainDist, double delta, double theta, double psi, double chi,
                           double CO_burial, double NH_burial) const;

    double HBond_Min_Energy = 0.0;
    bool Burial_renorm;
    double Energy_coeff;
    double Penalty_coeff;
    double Burial_sphere_rad;
    int Burial_min_atcount;
    int Burial_max_atcount;
    double Min_delta, Max_delta;
    int MinChainDist;
    double Min_theta, Max_theta;
    double Min_psi, Max_psi;
    bool Cap_energy_to_zero;
    std::string Delta_helix_parfile, Delta_strand_parfile, Delta_other_parfile;
    std::string Chi_helix_parfile, Chi_strand_parfile, Chi_other_parfile;
    std::string Theta_helix_parfile, Theta_strand_parfile, Theta_other_parfile;
    std::string Psi_helix_parfile, Psi_strand_parfile, Psi_other_parfile;
    double Delta_coeff, Theta_coeff, Psi_coeff, Chi_coeff;
    TDeltaEnergy delta_energy;
    TChiEnergy chi_energy;
    TAngleEnergy theta_energy;
    TAngleEnergy psi_energy;
};
