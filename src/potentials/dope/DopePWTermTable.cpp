/*
 * Turns a text file of integer-coded records into one term's energy rows, held in the order their
 * keys first turn up. load() opens the file under a shared-table key and hands the stream to
 * read(), which checks each record whole before storing it. mSlot maps the two residue codes and
 * two atom types to a row number, and mValues holds the rows end to end, so row() needs both. A
 * damaged file yields a fresh empty table instead of a partly filled one.
 */
#include "potentials/dope/DopePWTermTable.h"

#include "common/FieldReader.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableCache.h"
#include "common/TextInput.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

// At least one bin is kept, so rowCount() can divide by mBins. The index has 20 * 20 * 8 * 8 =
// 25,600 entries, each -1 until its row is stored.
DopePWTermTable::DopePWTermTable(int nBins)
    : mBins(nBins > 0 ? nBins : 1), mSlot(kResidues * kResidues * kAtomTypes * kAtomTypes, -1) {}

std::size_t DopePWTermTable::memoryBytes() const {
    return sizeof *this + mSlot.capacity() * sizeof(int) + mValues.capacity() * sizeof(double);
}

std::shared_ptr<DopePWTermTable> DopePWTermTable::read(std::istream& in, const std::string& source, int nBins,
                                                       std::ostream& log) {
    auto table = std::make_shared<DopePWTermTable>(nBins);
    DopePWTermTable& t = *table;
    // Rows are stored in the order the file first names them. Records are
    // written alike: once the first is read, room for as many as its length
    // fits into the file, and a quarter more, given back after reading
    // without a copy.
    const std::size_t fileBytes = bytesLeft(in);
    FieldReader fields(in);
    std::string_view field;
    std::vector<double> values(t.mBins);
    int skipped = 0;
    // Where the last complete record ends, to tell a file cut inside it.
    std::size_t recordsEnd = 0;
    int lastLine = 0;
    std::string lastValue;
    // A file that falls short of its records is not used: the table without
    // rows, as for a file that cannot be opened.
    auto unusable = [&](int line, const std::string& what) {
        log << tabledamage::warning(source, line, what + "; its pair energies are 0") << std::endl;
        return std::make_shared<DopePWTermTable>(nBins);
    };
    while (fields.next(field)) {
        // Taken at the first field, so a truncated record is reported where it begins, while an
        // unreadable field is reported at its own line.
        const int recordLine = fields.lineNo();
        int code[4];
        int found = 0;
        bool unreadable = false;
        for (;;) {
            // found counts parsed fields: with 30 bins a whole record ends at 34. The count is
            // tested before fields.next(), so the next record's first field is not consumed here.
            unreadable = found < 4 ? !parseInt(field, code[found]) : !parseDouble(field, values[found - 4]);
            if (unreadable || ++found == 4 + t.mBins || !fields.next(field)) break;
        }
        if (unreadable) return unusable(fields.lineNo(), tabledamage::notANumber(field, found < 4));
        if (found < 4 + t.mBins)
            return unusable(recordLine, "truncated record: expected 4 codes and " + std::to_string(t.mBins) +
                                            " values, found " + std::to_string(found) + " fields");
        recordsEnd = fields.consumed();
        lastLine = fields.lineNo();
        lastValue.assign(field.data(), field.size());
        const bool inTable = code[0] >= 0 && code[0] < kResidues && code[2] >= 0 && code[2] < kResidues &&
                             code[1] >= 0 && code[1] < kAtomTypes && code[3] >= 0 && code[3] < kAtomTypes;
        if (!inTable) {
            ++skipped;
            continue;
        }
        if (t.mValues.capacity() == 0) {
            // A 1,000,000-byte file whose first stored record ends at byte 250 gets room for 4000
            // + 1000 + 1 = 5001 rows.
            const std::size_t records = fileBytes / std::max<std::size_t>(fields.consumed(), 1);
            t.mValues.reserve((records + records / 4 + 1) * t.mBins);
        }
        // Must match the index formula in row(). Codes 1, 2, 3, 4 in file order give ((1 * 20 + 3)
        // * 8 + 2) * 8 + 4 = 1492.
        int& slot = t.mSlot[((code[0] * kResidues + code[2]) * kAtomTypes + code[1]) * kAtomTypes + code[3]];
        if (slot < 0) {
            // rowCount() follows from the size of mValues, so the slot is taken before the resize;
            // afterwards it would be one too high.
            slot = t.rowCount();
            t.mValues.resize(t.mValues.size() + t.mBins);
        }
        std::copy(values.begin(), values.end(), t.mValues.data() + static_cast<std::ptrdiff_t>(slot) * t.mBins);
    }
    if (recordsEnd == 0) return unusable(0, "holds no records");
    // Equal counts mean nothing followed the last value, which may therefore have lost digits.
    if (recordsEnd == fields.consumed()) return unusable(lastLine, tabledamage::noLineEnd(lastValue));
    t.mValues.shrinkToFit();
    if (skipped > 0)
        log << source << ": warning: " << skipped << " record(s) with a residue code outside 0-" << kResidues - 1
            << " or an atom type outside 0-" << kAtomTypes - 1 << " skipped" << std::endl;
    return table;
}

std::shared_ptr<const DopePWTermTable> DopePWTermTable::load(const std::string& path, int nBins, std::ostream& log) {
    // The bin count belongs in the key because another nBins splits the same file into different
    // records.
    return sharedTable<DopePWTermTable>(
        tableKey(path, "dopepw " + std::to_string(nBins)), [&]() -> std::shared_ptr<const DopePWTermTable> {
            std::ifstream in = openInputFile(path);
            if (!in) {
                log << path << ": warning: cannot open the pairwise DOPE table file; its pair energies are 0"
                    << std::endl;
                return std::make_shared<const DopePWTermTable>(nBins);
            }
            return read(in, path, nBins, log);
        });
}
