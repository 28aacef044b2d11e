// DopeX: the context-dependent DOPE atom-pair potential. Twenty-one distance
// tables in the DOPE table format, one per context of a residue pair: chain
// distance, the secondary structure of the two residues and of those
// between them, the pairing of their strands and the orientation of their
// Cα→Cβ vectors; and the ESP triple list the scoring term's burial analysis
// reads. Residue names in the tables are one-letter codes.
#pragma once

#include "potentials/dope/DOPE.h"
#include "potentials/dope/DopeTableSet.h"
#include "potentials/dope/DopeTermSettings.h"
#include "potentials/dope/EspTripleList.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class DopeX : public DOPE, public DopeTermSettings {
public:
    // The tables, in loading order.
    enum Table {
        EECDis1, EECDis2, EECDis3, EECDis4,
        HHCDis1, HHCDis2, HHCDis3, HHCDis4,
        AllOtherCDis1, AllOtherCDis2, AllOtherCDis3, AllOtherCDis4,
        EECDgt4p_CABp, EECDgt4p_CABap, EECDgt4p_CAB0,
        EECDgt4ap_CABp, EECDgt4ap_CABap, EECDgt4ap_CAB0,
        AllOtherCDgt4_CABp, AllOtherCDgt4_CABap, AllOtherCDgt4_CAB0,
        kTables
    };
    // The stem of each table's keys ("EECDis2 parameter file", "EECDis2 coefficient").
    static const char* const kStems[kTables];
    static constexpr int kResidueRoom = 20;
    static constexpr int kAtomRoom = 10;  // atom codes 0 to max_atom_code = 9

    DopeX();

    void SetDefConfig();
    // Writes "DopeX::ReadConfigFile(path)" to log, then reads the settings
    // without echoing them; returns 0 when the file was read, 1 when not.
    // "Number of bins" sets the bins of every table as well as num_bin.
    int ReadConfigFile(const std::string& path, std::ostream& log);
    // The settings, then the tables they name (records of n_bins values, not
    // mirrored; a table no key names is never allocated and reads 0), then
    // the ESP triple list.
    void Init(const std::string& path, std::ostream& log);
    void Init(const std::string& path);

    // The energy of one atom pair in its context: residue 1 is the earlier
    // in the chain, cd the chain distance, od the orientation class (1
    // parallel, 2 antiparallel Cβ vectors, 0 neither), pap the pairing class
    // (1 parallel, 2 antiparallel, 0 unpaired) and the ss codes 0 for helix,
    // 1 for strand. 0 for cd <= 1, a distance outside (0, dist_cutoff) or a
    // name no table gave.
    double calcAtomDOPE(const std::string& residue_id1, const std::string& atom1, const std::string& residue_id2,
                        const std::string& atom2, double dist, int cd, int od, int pap, int ss1, int ss1_1, int ss1_2,
                        int ss1_3, int ss2) const;
    // One table value by codes and bin, the coefficient scaling it only when
    // it is attractive (not above 0).
    double DOPEenergy(int aa1, int at1, int aa2, int at2, int bin, int cd, int od, int pap, int ss1, int ss1_1,
                      int ss1_2, int ss1_3, int ss2) const;
    // The ESP triple list entry of a one-letter code.
    int ESP(char letter, int column) const { return ESP_energy.at(letter, column); }

    // The parts of calcAtomDOPE, for callers that resolve names once.
    // Shared codes over all tables, in order of first appearance; -1 for a
    // name no table gave.
    int GetResidueCode(const std::string& name) const;
    int GetAtomCode(const std::string& name) const;
    // The table of a context, or -1 where the context selects none.
    static int TableFor(int cd, int od, int pap, int ss1, int ss1_1, int ss1_2, int ss1_3, int ss2);
    // The kind of a (residue code, atom code) pair in a table; -1 when the
    // table holds nothing for it.
    int Kind(int table, int aa, int at) const { return mTables.kind(table, aa, at); }
    // The interpolated, coefficient-scaled energy at dist of two kinds of a table.
    double PairEnergy(int table, int kind1, int kind2, double dist) const;

    bool IsLoaded(int table) const { return mTables.isLoaded(table); }
    // Bytes the loaded tables take (a table shared with another term counts in full).
    std::size_t MemoryBytes() const;

    // Its own cut-off: the base's dist_cutoff is not consulted. The other
    // settings are DopeTermSettings'.
    double dist_cutoff;
    int num_bin;
    std::string esp_par_file;
    double energy_cap;  // no key; not consulted
    EspTripleList ESP_energy;
    double coefficient[kTables];
    std::string par_file[kTables];

private:
    static double BinValue(double v, double coefficient) { return v > 0.0 ? v : v * coefficient; }
    double BinValue(int table, const double* row, int bin) const { return BinValue(row[bin], coefficient[table]); }
    // PairEnergy's interpolation over the bins e, already scaled (read as e[bin]).
    template <class Bins>
    double Interpolated(const Bins& e, double dist) const;
    // Per table, its packed palette with the coefficient applied, and the
    // coefficient it was applied with (NaN when the table is not packed).
    struct ScaledPalette {
        double coefficient;
        std::vector<double> values;
    };
    std::vector<ScaledPalette> mScaled;

    DopeTableSet mTables{kTables, kResidueRoom, kAtomRoom};
};

// Inline: the context DOPE calls it for every atom pair it scores.
template <class Bins>
inline double DopeX::Interpolated(const Bins& e, double dist) const {
    const double r = dist / (dist_cutoff / num_bin) - 0.5;
    if (!(r < n_bins)) return 0.0;
    const int k = r < 1.0 ? 0 : static_cast<int>(r);
    if (k < 1) return e[0];
    const double e1 = e[k];
    const double e2 = k + 1 < n_bins ? e[k + 1] : 0.0;
    const double f = r - k;
    return (1.0 - f) * e1 + f * e2;
}

inline double DopeX::PairEnergy(int table, int kind1, int kind2, double dist) const {
    if (kind1 < 0 || kind2 < 0 || !(dist > 0.0) || !(dist < dist_cutoff)) return 0.0;
    // The coefficient applied once per distinct value, unless it was changed since.
    const ScaledPalette& scaled = mScaled[table];
    const DopeTable& t = *mTables.table(table);
    if (scaled.coefficient == coefficient[table])
        return Interpolated(t.packed().row(t.row(kind1, kind2), scaled.values.data()), dist);
    struct Scaled {
        const double* row;
        double coefficient;
        double operator[](int bin) const { return BinValue(row[bin], coefficient); }
    };
    return Interpolated(Scaled{t.energies(kind1, kind2), coefficient[table]}, dist);
}
