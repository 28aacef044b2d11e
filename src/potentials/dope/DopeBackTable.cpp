/*
 * Reads text records of binned pair energies and builds a compact lookup table from them. The
 * reader appends each accepted record's energies to one growing array and notes its class, its two
 * kinds and its offset; kinds are numbered across all files as they first appear. When every file
 * has been read, table() turns the notes into a cell index and either hands the array over
 * unchanged or copies it cell by cell. Values, records and kinds must grow and be taken back
 * together, because the offsets and the index rest on them.
 */
#include "potentials/dope/DopeBackTable.h"

#include "common/FieldReader.h"
#include "common/NumberText.h"
#include "common/ResidueCodes.h"
#include "common/TextInput.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace {

const int kAtomRoom = DopeBackAtomCoding::kAtomRoom;

// Where a record of a group's file with basins b1 and b2 goes: its class,
// and whether the record's second residue comes first in the cell.
enum Destination { kStored, kStop, kMismatch };
// The basin order matters: in group 0 the pair (1, 2) is class 1, while (2, 1) stops the file. In
// the last group a first basin outside 1 to 3 stops the file, but a wrong second one, as in (1,
// 4), only skips the record. cls is set only with kStored.
Destination destination(int group, int b1, int b2, int& cls, bool& swapped) {
    swapped = false;
    switch (group) {
    case 0:
        if (b1 == 1 && b2 == 1) return cls = 0, kStored;
        if (b1 == 1 && b2 == 2) return cls = 1, kStored;
        if (b1 == 2 && b2 == 2) return cls = 2, kStored;
        return kStop;
    case 1:
        if (b1 == 1 && b2 == 4) return cls = 3, kStored;
        if (b1 == 2 && b2 == 4) return cls = 4, kStored;
        return kStop;
    case 2:
        if (b1 == 4 && b2 == 4) return cls = 5, kStored;
        return kStop;
    default:
        if (b1 != 1 && b1 != 2 && b1 != 3) return kStop;
        if (b1 == 1 && b2 == 3) return cls = 6, kStored;
        if (b1 == 2 && b2 == 3) return cls = 7, kStored;
        if (b1 == 3 && b2 == 3) return cls = 9, kStored;
        // The record names the basin 4 residue second, so the caller exchanges the kinds; lookups
        // in class 8 must pass that residue's kind first.
        if (b1 == 3 && b2 == 4) return cls = 8, swapped = true, kStored;  // the helix residue first
        return kMismatch;
    }
}

const char* stopMessage(int group) {
    switch (group) {
    case 0: return "Incorrectly Formatted Sheet-Sheet Input File";
    case 1: return "Incorrectly Formatted Sheet-Helix Input File";
    case 2: return "Incorrectly Formatted Helix-Helix Input File";
    default: return "Incorrectly Formatted Input File";
    }
}

}  // namespace

// At least one bin is kept, since cellCount() divides by mBins. The kind index has its full size
// from the start, all -1, so kind() can read it in an empty table; mCell may stay empty because
// cell() returns null for a kind of -1.
DopeBackTable::DopeBackTable(int nBins)
    : mBins(nBins > 0 ? nBins : 1), mKindOf(static_cast<std::size_t>(kResidueRoom) * kAtomRoom, -1) {}

std::size_t DopeBackTable::memoryBytes() const {
    // The size of mPacked is subtracted once because sizeof *this already includes it.
    return sizeof *this + mValues.capacity() * sizeof(double) + mPacked.memoryBytes() - sizeof mPacked + (mCell.capacity() + mKindOf.capacity()) * sizeof(int);
}

DopeBackTable::Reader::Reader(int nBins, const DopeBackAtomCoding& coding, std::ostream& log)
    : mBins(nBins > 0 ? nBins : 1), mCoding(coding), mLog(log),
      mKindOf(static_cast<std::size_t>(kResidueRoom) * kAtomRoom, -1) {}

bool DopeBackTable::Reader::read(std::istream& in, const std::string& source, int group) {
    // Values filled straight from the files are the table's. Records are
    // written alike: once the first is read, room for as many as its length
    // fits into what is left to read, and a quarter more.
    const std::size_t fileBytes = bytesLeft(in);
    // With an expected total the room covers this file and those after it; the total then shrinks
    // by each file's length. Without one, each file makes room for itself.
    const std::size_t toRead = mExpected > 0 ? mExpected : fileBytes;
    mExpected = mExpected > fileBytes ? mExpected - fileBytes : 0;
    bool sized = false;
    FieldReader fields(in);
    std::string field[6];
    std::string_view view;
    std::vector<double> values;  // grown as read: a bin count the file does not hold allocates nothing
    int outsideResidues = 0, mismatched = 0;
    bool stopped = false;
    // Where the last complete record ends, to tell a file cut inside it.
    std::size_t recordsEnd = 0;
    int lastLine = 0;
    std::string lastValue;

    // A file that falls short of its records is not used: what it stored is
    // taken back, so its classes read 0 as for a file that cannot be opened.
    const std::size_t recordsBefore = mRecords.size(), valuesBefore = mValues.size();
    const std::vector<int> kindOfBefore = mKindOf;
    const int kindsBefore = mKinds;
    // Values, records, kind numbers and their count go back together. Kinds left behind would
    // enlarge the cell index, which grows with the square of their number.
    auto unusable = [&](int line, const std::string& what) {
        mRecords.resize(recordsBefore);
        mValues.resize(valuesBefore);
        mKindOf = kindOfBefore;
        mKinds = kindsBefore;
        mLog << tabledamage::warning(source, line, what + "; its pair energies are 0") << std::endl;
        return false;
    };

    while (fields.next(view)) {
        field[0].assign(view.data(), view.size());
        const int line = fields.lineNo();
        int found = 1;
        for (; found < 6 && fields.next(view); ++found) field[found].assign(view.data(), view.size());
        int basin1 = 0, basin2 = 0;
        values.clear();
        if (found == 6) {
            if (!parseInt(field[2], basin1)) return unusable(line, tabledamage::notANumber(field[2], true));
            if (!parseInt(field[5], basin2)) return unusable(line, tabledamage::notANumber(field[5], true));
            double x;
            // The count is tested before next(), so a full record does not swallow the first field
            // of the following one.
            while (static_cast<int>(values.size()) < mBins && fields.next(view)) {
                if (!parseDouble(view, x)) return unusable(fields.lineNo(), tabledamage::notANumber(view));
                values.push_back(x);
            }
        }
        const int read = static_cast<int>(values.size());
        if (found < 6 || read < mBins)
            return unusable(line, "truncated record: expected 6 header fields and " + std::to_string(mBins) +
                                      " values, found " + std::to_string(found) + " fields and " +
                                      std::to_string(read) + " values");
        recordsEnd = fields.consumed();
        lastLine = fields.lineNo();
        lastValue.assign(view.data(), view.size());

        const int r1 = kDopeOrder.code(field[0]), r2 = kDopeOrder.code(field[3]);
        // This comes before the atom coding, which gives backbone atoms a code even for residue
        // -1; such a residue would then index mKindOf out of range.
        if (r1 < 0 || r2 < 0) {
            ++outsideResidues;
            continue;
        }
        const int a1 = mCoding.code(r1, field[1]), a2 = mCoding.code(r2, field[4]);
        // Records with basin -1 leave here silently. Passed on to destination(), they would stop
        // the file or count as mismatched.
        if (a1 < 0 || a2 < 0 || basin1 == -1 || basin2 == -1) continue;

        int cls = -1;
        bool swapped = false;
        const Destination d = destination(group, basin1, basin2, cls, swapped);
        if (d == kStop) {
            mLog << stopMessage(group) << std::endl;
            stopped = true;
            break;
        }
        if (d == kMismatch) {
            ++mismatched;
            continue;
        }
        if (!sized) {
            sized = true;
            // The characters consumed so far stand for one record's length. With 1,000,000
            // characters to read and 250 consumed, that is 4000 records, and room is made for 4000
            // + 1000 + 1.
            const std::size_t records = toRead / std::max<std::size_t>(fields.consumed(), 1);
            mValues.reserve(mValues.size() + (records + records / 4 + 1) * mBins);
        }
        int kinds[2];
        const int codes[2][2] = {{r1, a1}, {r2, a2}};
        for (int s = 0; s < 2; ++s) {
            int& k = mKindOf[static_cast<std::size_t>(codes[s][0]) * kAtomRoom + codes[s][1]];
            // Only stored records number their kinds, so skipped ones do not widen the table.
            if (k < 0) k = mKinds++;
            kinds[s] = k;
        }
        if (swapped) std::swap(kinds[0], kinds[1]);
        // The offset is taken before the values are appended, so it points at this record's bin 0.
        mRecords.push_back({cls, kinds[0], kinds[1], mValues.size()});
        for (double v : values) mValues.push_back(v);
    }
    if (recordsEnd == 0) return unusable(0, "holds no records");
    // Nothing after the last value means it may have been cut: "-0.123" shortened to "-0.1" still
    // parses as a number. A stopped file is exempt because the loop left it right after a value
    // without looking further.
    if (!stopped && recordsEnd == fields.consumed()) return unusable(lastLine, tabledamage::noLineEnd(lastValue));
    if (outsideResidues > 0)
        mLog << source << ": warning: " << outsideResidues
             << " record(s) naming a residue outside the twenty amino acids skipped" << std::endl;
    if (mismatched > 0)
        mLog << source << ": warning: " << mismatched
             << " record(s) whose second basin does not go with the first skipped" << std::endl;
    return true;
}

std::shared_ptr<DopeBackTable> DopeBackTable::Reader::table() {
    auto table = std::make_shared<DopeBackTable>(mBins);
    DopeBackTable& t = *table;
    t.mKinds = mKinds;
    t.mKindOf = mKindOf;
    // The index takes 10 times the square of the kind count: 100 kinds need 100,000 entries.
    t.mCell.assign(static_cast<std::size_t>(kClasses) * mKinds * mKinds, -1);
    // Cells are numbered in the order records first fill them: when no
    // record fills a cell again, the values read are the table's as they are.
    bool inOrder = true;
    int cells = 0;
    for (const Record& r : mRecords) {
        int& at = t.mCell[(static_cast<std::size_t>(r.cls) * mKinds + r.kind1) * mKinds + r.kind2];
        if (at >= 0) {
            inOrder = false;
            continue;
        }
        at = cells++;
        // Each record must sit exactly where its cell number puts it, for example cell 2 at offset
        // 60 with 30 bins, for the array to serve unchanged.
        inOrder = inOrder && r.values == static_cast<std::size_t>(at) * mBins;
    }
    if (inOrder) {
        mValues.shrinkToFit();
        t.mValues = std::move(mValues);
        t.mPacked = PackedBins(t.mValues.data(), static_cast<std::size_t>(cells), mBins);
        return table;
    }
    t.mValues = DoubleBuffer(static_cast<std::size_t>(cells) * mBins);
    // Copying in reading order lets the later record win. Records A, B, A with 30 bins have
    // offsets 0, 30 and 60; A is cell 0 and B cell 1, and the copy from 60 overwrites cell 0.
    for (const Record& r : mRecords) {
        const int at = t.mCell[(static_cast<std::size_t>(r.cls) * mKinds + r.kind1) * mKinds + r.kind2];
        std::copy(mValues.data() + r.values, mValues.data() + r.values + mBins,
                  t.mValues.data() + static_cast<std::size_t>(at) * mBins);
    }
    t.mValues.shrinkToFit();  // the mapped room past the table
    t.mPacked = PackedBins(t.mValues.data(), static_cast<std::size_t>(cells), mBins);
    return table;
}
