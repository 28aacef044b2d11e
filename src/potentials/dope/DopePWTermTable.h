// One term's table of the incremental pairwise DOPE engine: energies by
// residue code (the DOPE order A R N D C Q E G H I L K M F P S T W Y V), atom
// type (N 0, HN 1, CA 2, CB 3, HA2 4, HA1 5, C 6, O 7) and distance bin,
// read from a file of integer-coded records. Only the rows the file holds
// are stored (all of them densely would be 768,000 doubles a term); a row
// the file lacks reads as all 0.
#pragma once

#include "common/DoubleBuffer.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class DopePWTermTable {
public:
    static constexpr int kResidues = 20;
    static constexpr int kAtomTypes = 8;

    // A table without rows.
    explicit DopePWTermTable(int nBins = 30);

    // Records of residue code 1, atom type 1, residue code 2, atom type 2
    // and nBins values (line breaks mean nothing); a later record of a row
    // overwrites an earlier one. A record with a code or type outside the
    // table is skipped, with one warning for the file. A file that falls
    // short of its records (none at all, one cut short, a field that is not
    // a finite number, or no line end after the last value) gives the table
    // without rows, as a file that cannot be opened does, with one warning
    // naming file and line. Messages go to log.
    static std::shared_ptr<DopePWTermTable> read(std::istream& in, const std::string& source, int nBins,
                                                 std::ostream& log);
    // The file form, shared between every reader of the same file. A file
    // that cannot be opened gives a table without rows and one warning.
    static std::shared_ptr<const DopePWTermTable> load(const std::string& path, int nBins, std::ostream& log);

    int nBins() const { return mBins; }
    int rowCount() const { return static_cast<int>(mValues.size() / mBins); }
    // The nBins values of a row, all codes and types within the table; null
    // for a row the file does not hold.
    const double* row(int residue1, int residue2, int type1, int type2) const {
        const int slot = mSlot[((residue1 * kResidues + residue2) * kAtomTypes + type1) * kAtomTypes + type2];
        return slot < 0 ? nullptr : &mValues[static_cast<std::size_t>(slot) * mBins];
    }
    // Bytes the rows and the row index take.
    std::size_t memoryBytes() const;

private:
    int mBins;
    std::vector<int> mSlot;  // row index -> position of its values, or -1
    DoubleBuffer mValues;
};
