// TSP1Energy: a statistical potential of a residue's backbone torsions
// (phi, psi), tabulated on an n x n grid for each residue type or short
// sequence context: mode 1 the residue itself, mode 2 the residue and the
// next one, mode 3 the previous residue, the residue and the next one.
// Values between grid centres are read off the plane through three corners
// of the surrounding square (split along its rising diagonal); beyond the
// outermost centres the nearest cell's value is taken as it stands.
//
// Bin k of an angle covers [-180 + k w, -180 + (k + 1) w) degrees, w = 360 / n,
// and its value belongs to the bin's centre. Residue codes in the DOPE order
// (A R N D C Q E G H I L K M F P S T W Y V); a context is stored under the
// code triple with A (code 0) in its missing places.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TSP1Energy {
public:
    // The grids the table file names, each n x n, row = phi bin.
    struct Grids {
        explicit Grids(int n) : n(n), index(8000, -1) {}
        int n;
        std::vector<int> index;  // [c0 * 400 + c1 * 20 + c2] -> grid number or -1
        std::vector<double> values;
        const double* grid(int c0, int c1, int c2) const {
            const int g = index[(c0 * 20 + c1) * 20 + c2];
            return g < 0 ? nullptr : &values[static_cast<std::size_t>(g) * n * n];
        }
    };

    TSP1Energy();

    // The settings ("Potential mode", "Number of bins", "Parameter file",
    // "Energy coefficient"); returns 0 when the file was read, 1 when not.
    int ReadConfigFile(const std::string& path);
    // The settings, then the table they name; returns 0. A "Number of bins"
    // below 1 ends the run (FatalError naming the settings file); a
    // "Potential mode" outside 1..3 is taken as the nearest of them, with a
    // warning.
    int Init(const std::string& path, std::ostream& log);
    int Init(const std::string& path);
    // Reads the table (shared with every other reader of the same file, mode
    // and size); a file that cannot be opened, and one read refuses, leave
    // every grid 0, with a warning naming it; returns 0.
    // origin follows the warning for a file that does not open.
    int LoadFromFile(const std::string& path, int mode, std::ostream& log, const std::string& origin = "");
    // The records of a table file: context letters by mode, then n x n
    // energies. A record whose letters are not among the twenty residues is
    // skipped with one warning for the file. A truncated record, an
    // unreadable value (one that is not a finite number included) or a file
    // without records gives no grids (null) after one warning naming file
    // and line: grids cut short would score with cells the file never gave.
    static std::shared_ptr<Grids> read(std::istream& in, const std::string& source, int mode, int n,
                                       std::ostream& log);
    // Forgets every grid and sets the grid size to n (n >= 1).
    void Resize(int n);

    // The value of the grid of (code0, code1, code2) at (phi, psi), degrees;
    // 0 for a code outside 0..19, a context without a record, or an angle
    // that is not a number.
    double Energy(int code0, int code1, int code2, double phi, double psi) const;

    static int AALetterToCode(char letter, bool acceptHetero, bool acceptExtras);
    // "ALA" 0 ... "VAL" 19, "HET" 20; -1 otherwise.
    static int AANameToCode(const std::string& name);

    int tsp1_mode = 3;
    double energy_coeff = 1.0;
    int n_bins = 36;
    double bin_size = 10.0;
    double inv_bin_size = 0.1;
    double angle0 = 175.0;
    std::string tsp1_par_file;
    int num_bin = 36;

    const Grids& grids() const { return *mGrids; }

private:
    std::shared_ptr<const Grids> mGrids;
};
