// ESPEnergy: the table burial potential. The energy of a residue depends on
// its residue type, the number of other Cα within 8.5 Å of its own (1 to 25)
// and the radius of gyration of the Cα trace in whole ångströms, read from a
// table of records "<residue> <count> <27 energies by radius column>".
//
// Radius columns, r the radius truncated toward zero: 7 to 9 -> 0, 10 to 34
// -> r - 9, 35 and 36 -> 25, 37 to 39 -> 26; any other radius has none.
// Residue codes in the alphabetical order (ALA CYS ASP ... TRP TYR).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ESPEnergy {
public:
    static constexpr int kResidues = 20;
    static constexpr int kCounts = 25;
    static constexpr int kColumns = 27;

    // The energies, [residue code][count - 1][column].
    struct Table {
        std::vector<double> values = std::vector<double>(kResidues * kCounts * kColumns, 0.0);
        double at(int code, int count, int column) const { return values[(code * kCounts + count - 1) * kColumns + column]; }
    };

    ESPEnergy() { SetDefConfig(); }
    void SetDefConfig() { energy_coeff = 1.0; }

    // LoadFromFile of the table file.
    int Init(const std::string& fn, std::ostream& log);
    int Init(const std::string& fn);
    // Reads the table (shared with every other reader of the file), between
    // the lines "ESP loadfile <fn>" and "read esp done."; returns 0. A file
    // that cannot be opened, and one read refuses, leave every energy 0,
    // with a warning naming it.
    int LoadFromFile(const std::string& fn, std::ostream& log);
    // The records of a table file: a record naming a residue outside the
    // twenty or a count outside 1..25 is skipped with one warning for the
    // file. A truncated record, an unreadable field (a value that is not a
    // finite number included) or a file that leaves one of the 500 rows
    // (twenty residues, counts 1..25) unnamed gives no table (null) after
    // one warning naming the file: a table cut short would score with rows
    // the file never gave.
    static std::shared_ptr<Table> read(std::istream& in, const std::string& source, std::ostream& log);

    // The energy of a residue named aa with n neighbours in a chain of
    // radius rg: 0 for an unknown name, a count outside 1..25 or a radius
    // without a column; a count of 0 is reported on the log.
    double Energy(const std::string& aa, int n, double rg, std::ostream& log) const;

    static int AANameToCode(const std::string& aa);
    // The column of a radius, or -1.
    static int RadiusColumn(double rg);

    const Table& table() const { return *mTable; }

    double energy_coeff;

private:
    std::shared_ptr<const Table> mTable = std::make_shared<const Table>();
};
