// The energy tables of the basin-class DOPE potential: one distance-binned
// energy array per interaction class (0..9, from the Ramachandran basins of
// the two residues) and pair of (residue, atom) kinds, read from the four
// basin table files.
//
// Stored for the kinds and cells the files name, in one contiguous array:
// laid out densely for every residue and atom code the ten classes would
// take 245 MB at 30 bins.
#pragma once

#include "common/DoubleBuffer.h"

#include "potentials/dope/DopeBackAtomCoding.h"
#include "potentials/dope/PackedBins.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class DopeBackTable {
public:
    static constexpr int kClasses = 10;
    static constexpr int kResidueRoom = 20;

    // A table without records: every lookup gives 0.
    explicit DopeBackTable(int nBins = 30);

    // Reads basin table files into one table. Records are six header fields
    // (residue, atom, basin; residue, atom, basin) and nBins energies.
    class Reader {
    public:
        Reader(int nBins, const DopeBackAtomCoding& coding, std::ostream& log);
        // The records of one file as group 0 (sheet-sheet), 1 (sheet-helix),
        // 2 (helix-helix) or 3 (other). A record whose residue, atom or basin
        // has no code is dropped; one naming a residue outside the twenty,
        // or an "other" record whose second basin does not belong to its
        // first, is dropped with one warning for the file. A basin pair the
        // file cannot hold stops the file with its message, the records
        // before it staying; a later record for the same cell replaces an
        // earlier one. A file that falls short of its records (none at all,
        // one cut short, a field that is not a finite number, or no line end
        // after the last value) adds nothing, as a file that cannot be
        // opened, with one warning naming file and line; false then.
        bool read(std::istream& in, const std::string& source, int group);
        // The number of characters of all the files to be read, when known
        // beforehand: room for their values is then made once.
        void expect(std::size_t characters) { mExpected = characters; }
        // The table of every record read; the reader hands its values over
        // and reads no more.
        std::shared_ptr<DopeBackTable> table();

    private:
        struct Record {
            int cls, kind1, kind2;
            std::size_t values;  // offset into mValues
        };
        int mBins;
        DopeBackAtomCoding mCoding;
        std::ostream& mLog;
        std::vector<int> mKindOf;
        int mKinds = 0;
        std::vector<Record> mRecords;
        DoubleBuffer mValues;
        std::size_t mExpected = 0;
    };

    int nBins() const { return mBins; }
    // The kind of a residue code (DOPE order) and atom code; -1 when no
    // record names them.
    int kind(int residueCode, int atomCode) const {
        if (residueCode < 0 || residueCode >= kResidueRoom || atomCode < 0 || atomCode >= DopeBackAtomCoding::kAtomRoom)
            return -1;
        return mKindOf[residueCode * DopeBackAtomCoding::kAtomRoom + atomCode];
    }
    // The energies of class cls for kind1 first and kind2 second, bin 0
    // first; null when no record filled the cell.
    const double* cell(int cls, int kind1, int kind2) const {
        if (cls < 0 || cls >= kClasses || kind1 < 0 || kind2 < 0) return nullptr;
        const int at = cellNumber(cls, kind1, kind2);
        return at < 0 ? nullptr : &mValues[static_cast<std::size_t>(at) * mBins];
    }
    // The number of that cell, -1 when no record filled it; cls in range and
    // both kinds from kind() and not -1. Its energies are cellValues(number),
    // and packed().row(number) where packed().packed().
    int cellNumber(int cls, int kind1, int kind2) const {
        return mCell[(static_cast<std::size_t>(cls) * mKinds + kind1) * mKinds + kind2];
    }
    const PackedBins& packed() const { return mPacked; }  // when it could be packed
    const double* cellValues(int number) const { return &mValues[static_cast<std::size_t>(number) * mBins]; }
    // The energy at distance d (Å) in an array of nBins bins, bin b standing
    // for 0.25 + 0.5 b: the value of bin 0 below 0.75 Å; otherwise
    // interpolated between the two nearest bins, falling toward 0 after the
    // last one and 0 from one bin beyond it; 0 for a null array or a d that
    // is not a number.
    static double interpolate(const double* e, int nBins, double d) { return e ? interpolated(e, nBins, d) : 0.0; }
    // interpolate() over the bins e (read as e[bin]).
    template <class Bins>
    static double interpolated(const Bins& e, int nBins, double d) {
        const double p = (d - 0.25) * 2.0;
        if (!(p < nBins)) return 0.0;
        if (p < 1.0) return e[0];
        const int b = static_cast<int>(p);
        const double f = p - b;
        const double next = b + 1 < nBins ? e[b + 1] : 0.0;
        return (1.0 - f) * e[b] + f * next;
    }

    int cellCount() const { return static_cast<int>(mValues.size() / mBins); }
    // Bytes the energies and indexes take.
    std::size_t memoryBytes() const;

private:
    int mBins;
    int mKinds = 0;
    std::vector<int> mKindOf;     // [residue code * 16 + atom code] -> kind or -1
    std::vector<int> mCell;       // [class][kind1][kind2] -> cell number or -1
    DoubleBuffer mValues;         // [cell][bin]
    PackedBins mPacked;           // the same
};
