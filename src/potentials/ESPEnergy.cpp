/*
 * Loads a table of burial energies from a text file and looks up a residue's energy from its name,
 * neighbour count and radius. Loading goes through a shared table keyed by the file; read gives
 * either a complete table or null, which the loader replaces with a table of zeros. Energy maps
 * the name to a code and the radius to a column and returns the stored number, so before a load it
 * gives 0.
 */
#include "potentials/ESPEnergy.h"

#include "common/FieldReader.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/ResidueCodes.h"
#include "common/TableCache.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <fstream>
#include <iostream>

int ESPEnergy::Init(const std::string& fn, std::ostream& log) { return LoadFromFile(fn, log); }

int ESPEnergy::Init(const std::string& fn) { return Init(fn, std::cerr); }

int ESPEnergy::LoadFromFile(const std::string& fn, std::ostream& log) {
    log << "ESP loadfile " << fn << std::endl;
    mTable = sharedTable<Table>(tableKey(fn, "esp"), [&]() -> std::shared_ptr<const Table> {
        std::ifstream in = openInputFile(fn);
        if (!in) {
            log << fn << ": warning: cannot open the ESP table file; its energies are 0" << std::endl;
            return std::make_shared<const Table>();
        }
        // Null means the file was refused. A zero table stands in for it because Energy and
        // table() dereference mTable without a check.
        std::shared_ptr<const Table> table = read(in, fn, log);
        return table ? table : std::make_shared<const Table>();
    });
    log << "read esp done." << std::endl;
    return 0;
}

std::shared_ptr<ESPEnergy::Table> ESPEnergy::read(std::istream& in, const std::string& source, std::ostream& log) {
    auto table = std::make_shared<Table>();
    FieldReader fields(in);
    std::string name, field;
    double values[kColumns];
    int skipped = 0;
    std::vector<bool> named(static_cast<std::size_t>(kResidues * kCounts), false);
    const char* const dropped = "; its energies are 0";
    while (fields.next(name)) {
        const std::string where = tabledamage::at(source, fields.lineNo()) + "warning: ";
        int count = 0, read = 0;
        bool haveCount = fields.next(field);
        std::string bad;
        if (haveCount && !parseInt(field, count)) bad = field;
        // The column count is tested before the next field is taken, so a full record does not
        // swallow the name that starts the next one.
        for (; haveCount && bad.empty() && read < kColumns && fields.next(field); ++read)
            if (!parseDouble(field, values[read])) bad = field;
        if (!bad.empty()) {
            log << where << "unreadable field " << tabledamage::quoted(bad) << " in the record of "
                << tabledamage::shown(name) << dropped << std::endl;
            return nullptr;
        }
        if (!haveCount || read < kColumns) {
            log << where << "truncated record of " << tabledamage::shown(name) << ": expected a count and "
                << kColumns << " energies, found " << (haveCount ? 1 : 0) << " and " << read << dropped << std::endl;
            return nullptr;
        }
        const int code = AANameToCode(name);
        // Tested only after all 27 values are consumed, so a skipped record leaves the reader at
        // the next name.
        if (code < 0 || count < 1 || count > kCounts) {
            ++skipped;
            continue;
        }
        // Code 2 with count 3 is row 2 * 25 + 3 - 1 = 52. A repeated record overwrites the earlier
        // values, and its row still counts once.
        named[static_cast<std::size_t>(code * kCounts + count - 1)] = true;
        for (int c = 0; c < kColumns; ++c) table->values[(code * kCounts + count - 1) * kColumns + c] = values[c];
    }
    if (skipped > 0)
        log << source << ": warning: " << skipped
            << " record(s) naming a residue outside the twenty or a count outside 1.." << kCounts << " skipped"
            << std::endl;
    // Records are lines: a file cut at a line end still reads record by
    // record, and only the rows it never names tell.
    const auto rows = std::count(named.begin(), named.end(), true);
    if (rows < kResidues * kCounts) {
        log << source << ": warning: names " << rows << " of the " << kResidues * kCounts
            << " rows the table needs" << dropped << std::endl;
        return nullptr;
    }
    return table;
}

int ESPEnergy::AANameToCode(const std::string& aa) { return kAlphabeticalOrder.code(aa); }

int ESPEnergy::RadiusColumn(double rg) {
    if (!(rg >= 7.0 && rg < 40.0)) return -1;
    const int r = static_cast<int>(rg);
    if (r < 9) return 0;
    if (r <= 34) return r - 9;
    if (r <= 36) return 25;
    return 26;
}

double ESPEnergy::Energy(const std::string& aa, int n, double rg, std::ostream& log) const {
    const int code = AANameToCode(aa);
    // Tested before the code, so an unknown name with no neighbours is logged too. The logged
    // column is not clamped: a radius of 38.2 logs 29, where RadiusColumn gives 26.
    if (n == 0) {
        // The radius as the column formula sees it, r - 9.
        log << "ESP:Energy(" << code << ", " << 0 << ", " << static_cast<long long>(truncatedToInt(rg)) - 9 << ")"
            << std::endl;
        return 0.0;
    }
    if (code < 0 || n < 0 || n > kCounts) return 0.0;
    const int column = RadiusColumn(rg);
    // The table's own value; energy_coeff is not applied here.
    return column < 0 ? 0.0 : mTable->at(code, n, column);
}
