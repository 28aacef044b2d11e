/*
 * Loads torsion energy grids from a text table and interpolates in them. Init reads the settings,
 * checks them, sizes the grid and only then loads, because LoadFromFile takes the size that Resize
 * has set. The parser builds a fresh Grids object that is afterwards held as const, so a reload
 * swaps the pointer and leaves other holders of the old grids undisturbed. A refused table is
 * replaced by empty grids, which lets Energy answer 0 without a special case.
 */
#include "potentials/TSP1Energy.h"

#include "common/FatalError.h"
#include "common/FieldReader.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PotentialSettings.h"
#include "common/ResidueCodes.h"
#include "common/TableCache.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>

TSP1Energy::TSP1Energy() { Resize(num_bin); }

void TSP1Energy::Resize(int n) {
    // With n = 36 the bins are 10 degrees wide and the outermost centres lie at -175 and 175. The
    // new Grids has no entry in its index, so every lookup gives 0 until a table is loaded.
    n_bins = n;
    bin_size = 360.0 / n;
    inv_bin_size = 1.0 / bin_size;
    angle0 = 180.0 - bin_size / 2.0;
    mGrids = std::make_shared<const Grids>(n);
}

int TSP1Energy::ReadConfigFile(const std::string& path) {
    SettingsKeys keys;
    keys.integer("Potential mode", tsp1_mode)
        .integer("Number of bins", num_bin)
        .text("Parameter file", tsp1_par_file)
        .real("Energy coefficient", energy_coeff);
    return readPotentialSettingsFile(path, keys, kRawLineSettings, std::cerr) ? 0 : 1;
}

int TSP1Energy::Init(const std::string& path, std::ostream& log) {
    const bool read = ReadConfigFile(path) == 0;
    // Has to come before Resize, which divides by the bin count.
    if (num_bin < 1) failInput(path, "Number of bins is " + std::to_string(num_bin) + "; the grid needs at least 1");
    if (tsp1_mode < 1 || tsp1_mode > 3) {
        const int mode = tsp1_mode < 1 ? 1 : 3;
        log << path << ": warning: Potential mode " << tsp1_mode << " is outside 1..3; " << mode << " is used"
            << std::endl;
        tsp1_mode = mode;
    }
    Resize(num_bin);
    return LoadFromFile(tsp1_par_file, tsp1_mode, log,
                        defaultTableOrigin(tsp1_par_file, "", path, read, "Parameter file"));
}

int TSP1Energy::Init(const std::string& path) { return Init(path, std::cerr); }

int TSP1Energy::LoadFromFile(const std::string& path, int mode, std::ostream& log, const std::string& origin) {
    const int n = n_bins;
    const std::string options = "tsp1 mode " + std::to_string(mode) + " bins " + std::to_string(n);
    // Mode and bin count belong to the key because they decide how the same text is cut into
    // records; one file read as mode 2 and as mode 3 gives different grids.
    mGrids = sharedTable<Grids>(tableKey(path, options), [&]() -> std::shared_ptr<const Grids> {
        std::ifstream in = openInputFile(path);
        if (!in) {
            log << shownTablePath(path) << ": warning: cannot open the torsion table file" << origin
                << "; its energies are 0" << std::endl;
            return std::make_shared<const Grids>(n);
        }
        std::shared_ptr<const Grids> grids = read(in, path, mode, n, log);
        // A null from the parser becomes empty grids here, so the shared entry can be dereferenced
        // without a test.
        return grids ? grids : std::make_shared<const Grids>(n);
    });
    return 0;
}

std::shared_ptr<TSP1Energy::Grids> TSP1Energy::read(std::istream& in, const std::string& source, int mode, int n,
                                                     std::ostream& log) {
    auto grids = std::make_shared<Grids>(n);
    // The number of letters opening a record; the places after them keep the 'A' set below, so a
    // mode 2 record "RN" is stored as R, N, A.
    const int letters = mode <= 1 ? 1 : mode == 2 ? 2 : 3;
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    FieldReader fields(in);
    std::vector<double> values;
    std::string field;
    int records = 0, skipped = 0;
    const char* const dropped = "; its energies are 0";
    char first;
    while (fields.nextChar(first)) {
        const std::string where = tabledamage::at(source, fields.lineNo()) + "warning: ";
        char context[3] = {'A', 'A', 'A'};
        context[0] = first;
        int found = 1;
        while (found < letters && fields.nextChar(context[found])) ++found;
        // Values go to a buffer first, so a record that turns out short, unreadable or unknown
        // never touches the grids.
        values.clear();
        std::string bad;
        // When the stream ends inside the letters no value is read, and the short-record test
        // below reports it with 0 values found.
        if (found == letters)
            while (values.size() < cells && fields.next(field)) {
                double v;
                if (!parseDouble(field, v)) {
                    bad = field;
                    break;
                }
                values.push_back(v);
            }
        const std::string name = tabledamage::shown(std::string_view(context, static_cast<std::size_t>(letters)));
        if (!bad.empty()) {
            log << where << "unreadable value " << tabledamage::quoted(bad) << " in the record of "
                << name << dropped << std::endl;
            return nullptr;
        }
        if (values.size() < cells) {
            log << where << "truncated record of " << name << ": expected " << cells << " values, found "
                << values.size() << dropped << std::endl;
            return nullptr;
        }
        ++records;
        int codes[3];
        bool known = true;
        for (int k = 0; k < 3; ++k) {
            codes[k] = AALetterToCode(context[k], false, false);
            known = known && codes[k] >= 0 && codes[k] < 20;
        }
        if (!known) {
            // The record was already counted above, so a file holding nothing but unknown letters
            // still returns grids, all without entries, and is not refused as empty.
            ++skipped;
            continue;
        }
        // The triple is read as a base-20 number: R, N, A has the codes 1, 2, 0 and lands at (1 *
        // 20 + 2) * 20 + 0 = 440. A repeated context finds its grid number already set, so the
        // later record overwrites the earlier one in place.
        int& g = grids->index[(codes[0] * 20 + codes[1]) * 20 + codes[2]];
        if (g < 0) {
            g = static_cast<int>(grids->values.size() / cells);
            grids->values.resize(grids->values.size() + cells);
        }
        std::copy(values.begin(), values.end(), grids->values.begin() + static_cast<std::size_t>(g) * cells);
    }
    if (records == 0) {
        log << source << ": warning: holds no record" << dropped << std::endl;
        return nullptr;
    }
    if (skipped > 0)
        log << source << ": warning: " << skipped << " record(s) naming a letter outside the twenty residues skipped"
            << std::endl;
    return grids;
}

int TSP1Energy::AALetterToCode(char letter, bool acceptHetero, bool acceptExtras) {
    // The negative codes, like 20 for 'Z', lie outside 0..19, so Energy gives 0 for them. The
    // table parser switches both options off.
    if (acceptExtras) {
        if (letter == '<') return -3;
        if (letter == '>') return -2;
        if (letter == 'X') return -1;
    }
    if (acceptHetero && letter == 'Z') return 20;
    return kDopeOrder.code(letter);
}

int TSP1Energy::AANameToCode(const std::string& name) { return name == "HET" ? 20 : kDopeOrder.code(name); }

double TSP1Energy::Energy(int code0, int code1, int code2, double phi, double psi) const {
    if (code0 < 0 || code0 >= 20 || code1 < 0 || code1 >= 20 || code2 < 0 || code2 >= 20) return 0.0;
    if (!std::isfinite(phi) || !std::isfinite(psi)) return 0.0;
    const double* V = mGrids->grid(code0, code1, code2);
    if (!V) return 0.0;
    // The geometry of the grid as it was read, whatever the fields say since.
    const int n = mGrids->n;
    const double w = 360.0 / n;
    const double a = 180.0 - w / 2.0;
    auto at = [V, n](int i, int j) { return V[static_cast<std::size_t>(i) * n + j]; };

    // At or past an outermost centre there is no full square to interpolate in, so one cell is
    // returned unblended. With n = 1, a is 0 and every finite angle ends here, so the code below
    // can count on n >= 2.
    if (phi <= -a || phi >= a || psi <= -a || psi >= a) {
        auto bin = [a, w, n](double x) { return x <= -a ? 0 : x >= a ? n - 1 : static_cast<int>((x + a) / w); };
        return at(bin(phi), bin(psi));
    }
    // Inside the outermost centres the square's lower corner is at most
    // n - 2; the bound holds it there where rounding reaches 2a / w.
    const int i = std::min(static_cast<int>((phi + a) / w), n - 2);
    const int j = std::min(static_cast<int>((psi + a) / w), n - 2);
    // u and v are the distances in degrees from the lower corner's centre, each from 0 to about w.
    const double u = phi - (i * w - a);
    const double v = psi - (j * w - a);
    // The split picks the triangle the point lies in; both formulas agree on the diagonal u = v,
    // so the surface has no step there. For n = 36, phi = -60 and psi = -43 give i = 11, j = 13, u
    // = 5, v = 2, and the result is 0.5 V(11,13) + 0.3 V(12,13) + 0.2 V(12,14).
    if (v <= u) return at(i, j) + (u / w) * (at(i + 1, j) - at(i, j)) + (v / w) * (at(i + 1, j + 1) - at(i + 1, j));
    return at(i, j) + (v / w) * (at(i, j + 1) - at(i, j)) + (u / w) * (at(i + 1, j + 1) - at(i, j + 1));
}
