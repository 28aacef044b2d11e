/*
 * Reads a text file of named atom-pair records into a square table indexed by the kinds of the two
 * atoms. load() opens the file under a shared-table key, calls read() and packs the result when
 * asked. read() gives names codes and (residue, atom) pairs kinds as they appear, parking the
 * values in one list. The number of kinds, which sets the row stride, is known once the last
 * record is in, so the values are placed after that. Lookups depend on mKindOf, mKinds and mEnergy
 * agreeing.
 */
#include "potentials/dope/DopeTable.h"

#include "common/FieldReader.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/PotentialSettings.h"
#include "common/TableCache.h"
#include "common/TextInput.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

namespace {

// One accepted record waiting for its place in the table. Its values stay in the shared list, and
// an offset is kept because the list may move as it grows.
struct Record {
    int kind1, kind2;
    bool mirror;
    std::size_t values;  // offset into the value list
};

}  // namespace

// Both sizes are raised to at least 1. With the default 37 atom names, mKindOf has 20 * 37 = 740
// entries.
DopeTable::DopeTable(int nBins, int atomRoom)
    : mBins(nBins > 0 ? nBins : 1), mAtomRoom(atomRoom > 0 ? atomRoom : 1),
      mKindOf(static_cast<std::size_t>(kResidueRoom) * mAtomRoom, -1) {}

int DopeTable::residueCode(const std::string& name) const {
    const auto it = mResidues.find(name);
    return it == mResidues.end() ? -1 : it->second;
}

int DopeTable::atomCode(const std::string& name) const {
    const auto it = mAtoms.find(name);
    return it == mAtoms.end() ? -1 : it->second;
}

int DopeTable::kind(int r, const std::string& atom) const {
    const int a = atomCode(atom);
    // Negative codes are caught here, but r must also be below kResidueRoom, as codes from
    // residueCode() are.
    if (r < 0 || a < 0) return -1;
    return mKindOf[static_cast<std::size_t>(r) * mAtomRoom + a];
}

std::vector<std::string> DopeTable::namesInCodeOrder(const std::map<std::string, int>& codes) {
    std::vector<std::string> names(codes.size());
    // Codes run from 0 without gaps, because each new name takes the map's size at that moment, so
    // every element gets a name.
    for (const auto& e : codes) names[e.second] = e.first;
    return names;
}

int DopeTable::enterResidue(const std::string& name) {
    // The size is evaluated before the insertion, so the first name gets 0. A name already present
    // keeps its code, which lets a caller enter the same name twice.
    return mResidues.try_emplace(name, static_cast<int>(mResidues.size())).first->second;
}

int DopeTable::enterAtom(const std::string& name) {
    return mAtoms.try_emplace(name, static_cast<int>(mAtoms.size())).first->second;
}

std::size_t DopeTable::memoryBytes() const {
    std::size_t names = 0;
    for (const auto& e : mResidues) names += sizeof e + e.first.capacity() + 32;
    for (const auto& e : mAtoms) names += sizeof e + e.first.capacity() + 32;
    // sizeof *this already covers the mPacked object, so its own size is taken off once.
    // Capacities are counted instead of sizes, as unused room takes memory too.
    return sizeof *this + mEnergy.capacity() * sizeof(double) + mPacked.memoryBytes() - sizeof mPacked + mKindOf.capacity() * sizeof(int) + names;
}

std::shared_ptr<DopeTable> DopeTable::read(std::istream& in, const std::string& source, int nBins, bool symmetric,
                                           int atomRoom, std::ostream& log, bool* usable) {
    // Set first so that every early return reports failure; it turns true once all the checks on
    // the file have passed.
    if (usable) *usable = false;
    auto table = std::make_shared<DopeTable>(nBins, atomRoom);
    DopeTable& t = *table;
    FieldReader fields(in);
    std::vector<Record> records;
    DoubleBuffer values;
    std::string name[4];
    std::string_view field;
    int skipped = 0;
    // The codes of the last record's names: a file lists the records of one
    // first atom together, so most names are the ones before.
    std::string lastName[4];
    int lastCode[4] = {-1, -1, -1, -1};
    // Where the last complete record ends, to tell a file cut inside it.
    std::size_t recordsEnd = 0;
    int lastLine = 0;
    std::string lastValue;

    // A file that falls short of its records is not used: the table without
    // names, as for a file that cannot be opened.
    auto unusable = [&](int line, const std::string& what) {
        log << tabledamage::warning(source, line, what + "; its pair energies are 0") << std::endl;
        // A fresh table is returned because t may already hold names and kinds from the records
        // before the damage.
        return std::make_shared<DopeTable>(nBins, atomRoom);
    };

    // Records are written alike: once the first is read, room for as many
    // as its length fits into the file, and a quarter more. Room never
    // filled is given back without a copy.
    const std::size_t fileBytes = bytesLeft(in);
    bool sized = false;

    while (fields.next(field)) {
        const int line = fields.lineNo();
        name[0].assign(field.data(), field.size());
        int found = 1;
        for (; found < 4 && fields.next(field); ++found) name[found].assign(field.data(), field.size());
        // Marks where this record's values start, both for the Record and for taking them back if
        // the record is skipped.
        const std::size_t first = values.size();
        int read = 0;
        bool unreadable = false;
        // Values are read once all four names are there; otherwise read stays 0 and the record is
        // reported as truncated.
        if (found == 4) {
            for (; read < t.mBins && fields.next(field); ++read) {
                double v;
                if (!parseDouble(field, v)) {
                    unreadable = true;
                    break;
                }
                values.push_back(v);
            }
        }
        if (unreadable) return unusable(line, tabledamage::notANumber(field));
        if (found < 4 || read < t.mBins)
            return unusable(line, "truncated record: expected 4 names and " + std::to_string(t.mBins) +
                                       " values, found " + std::to_string(found) + " names and " +
                                       std::to_string(read) + " values");
        recordsEnd = fields.consumed();
        lastLine = fields.lineNo();
        lastValue.assign(field.data(), field.size());

        if (!sized) {
            sized = true;
            // A 3,000,000-byte file whose first record ends at byte 300 gets room for 10,000 +
            // 2,500 + 1 = 12,501 records.
            const std::size_t records = fileBytes / std::max<std::size_t>(fields.consumed(), 1);
            values.reserve((records + records / 4 + 1) * t.mBins);
        }

        int code[4];
        for (int i = 0; i < 4; ++i) {
            if (name[i] != lastName[i]) {
                lastName[i] = name[i];
                // Even positions hold residue names and odd ones atom names, each with a code map
                // of its own.
                lastCode[i] = i % 2 == 0 ? t.residueCode(name[i]) : t.atomCode(name[i]);
            }
            code[i] = lastCode[i];
        }
        // Names that would not fit are not entered: the record is skipped whole.
        const bool newResidue1 = code[0] < 0;
        // A new name given twice in one record counts once. With 19 residues known, such a record
        // makes 20 and fits; counted twice it would make 21 and be skipped.
        const bool newResidue2 = code[2] < 0 && name[2] != name[0];
        const bool newAtom1 = code[1] < 0;
        const bool newAtom2 = code[3] < 0 && name[3] != name[1];
        if (t.residueCount() + newResidue1 + newResidue2 > kResidueRoom ||
            t.atomCount() + newAtom1 + newAtom2 > t.mAtomRoom) {
            // Dropping the values keeps the list free of gaps, which the offset test for a
            // ready-made layout relies on.
            values.resize(first);
            ++skipped;
            continue;
        }
        // Entering starts after the room test, so a skipped record leaves no names behind.
        // lastCode is updated as well, so the next record with the same name finds its code.
        for (int i = 0; i < 4; ++i)
            if (code[i] < 0) code[i] = lastCode[i] = i % 2 == 0 ? t.enterResidue(name[i]) : t.enterAtom(name[i]);
        const int r1 = code[0], a1 = code[1], r2 = code[2], a2 = code[3];
        int kinds[2];
        const int codes[2][2] = {{r1, a1}, {r2, a2}};
        for (int s = 0; s < 2; ++s) {
            // k refers into mKindOf, so a new kind is recorded there at once. When both atoms are
            // the same, the second pass finds the kind the first one gave.
            int& k = t.mKindOf[static_cast<std::size_t>(codes[s][0]) * t.mAtomRoom + codes[s][1]];
            if (k < 0) k = t.mKinds++;
            kinds[s] = k;
        }
        // Two atoms of the same residue name are not mirrored, so both orders have to come from
        // the file.
        records.push_back({kinds[0], kinds[1], symmetric && r1 < r2, first});
    }
    if (recordsEnd == 0) return unusable(0, "holds no records");
    // No byte was consumed after the last value, so the file may end in the middle of that number.
    if (recordsEnd == fields.consumed())
        return unusable(lastLine, tabledamage::noLineEnd(lastValue));
    if (skipped > 0)
        log << source << ": warning: " << skipped << " record(s) naming more than " << kResidueRoom
            << " residue names or " << t.mAtomRoom << " atom names skipped" << std::endl;
    if (usable) *usable = true;

    // A file that lists every pair of kinds once, in the order the kinds
    // first appear, holds the table as it is laid out: its values are the table.
    const std::size_t kinds = static_cast<std::size_t>(t.mKinds), bins = static_cast<std::size_t>(t.mBins);
    bool laidOut = records.size() == kinds * kinds;
    for (std::size_t i = 0; laidOut && i < records.size(); ++i) {
        const Record& r = records[i];
        // Record i must land on row i. With 3 kinds and 30 bins, record 5 must be the pair (1, 2)
        // with its values at offset 150. Together with the count of 9, this proves that each pair
        // occurs once.
        laidOut = !r.mirror && static_cast<std::size_t>(r.kind1) * kinds + r.kind2 == i && r.values == i * bins;
    }
    if (laidOut) {
        values.shrinkToFit();
        // Handing the buffer over avoids holding two copies of a large table.
        t.mEnergy = std::move(values);
        return table;
    }
    t.mEnergy = DoubleBuffer(kinds * kinds * bins);
    // Records are placed in file order, so a later one overwrites an earlier one, and a mirrored
    // write can replace or be replaced by a record that lists the swapped pair itself.
    for (const Record& r : records) {
        const double* v = &values[r.values];
        std::copy(v, v + t.mBins, &t.mEnergy[(static_cast<std::size_t>(r.kind1) * t.mKinds + r.kind2) * t.mBins]);
        if (r.mirror)
            std::copy(v, v + t.mBins, &t.mEnergy[(static_cast<std::size_t>(r.kind2) * t.mKinds + r.kind1) * t.mBins]);
    }
    t.mEnergy.shrinkToFit();  // the mapped room past the table
    return table;
}

std::shared_ptr<const DopeTable> DopeTable::load(const std::string& path, int nBins, bool symmetric, int atomRoom,
                                                 std::ostream& log, bool packed, const std::string& origin) {
    // Every option that changes the resulting table is part of the key, so packed and unpacked
    // requests stay apart. origin affects just the warning text and is left out.
    const std::string options = "dope " + std::to_string(nBins) + " " + std::to_string(symmetric) + " " +
                                std::to_string(atomRoom) + (packed ? " packed" : "");
    return sharedTable<DopeTable>(tableKey(path, options), [&]() -> std::shared_ptr<const DopeTable> {
        std::ifstream in = openInputFile(path);
        if (!in) {
            log << shownTablePath(path) << ": warning: cannot open the DOPE table file" << origin
                << "; its pair energies are 0" << std::endl;
            return std::make_shared<const DopeTable>(nBins, atomRoom);
        }
        bool usable = false;
        std::shared_ptr<DopeTable> table = read(in, path, nBins, symmetric, atomRoom, log, &usable);
        // read() has already logged the reason, so an unusable file gets neither the success
        // message nor a packed copy.
        if (!usable) return table;
        log << "Successfully read file: " << path << " with n_bins=" << nBins << " max_atom_code=" << atomRoom - 1
            << std::endl;
        // Packing comes last because it copies the finished mEnergy, with mKinds * mKinds rows.
        if (packed) table->pack();
        return table;
    });
}
