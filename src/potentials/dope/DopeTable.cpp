#include "potentials/dope/DopeTable.h"

#include "common/FieldReader.h"
#include "common/NumberText.h"
#include "common/TableCache.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

namespace {

struct Record {
    int kind1, kind2;
    bool mirror;
    std::size_t values;  // offset into the value list
};

}  // namespace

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
    if (r < 0 || a < 0) return -1;
    return mKindOf[static_cast<std::size_t>(r) * mAtomRoom + a];
}

std::vector<std::string> DopeTable::namesInCodeOrder(const std::map<std::string, int>& codes) {
    std::vector<std::string> names(codes.size());
    for (const auto& e : codes) names[e.second] = e.first;
    return names;
}

int DopeTable::enterResidue(const std::string& name) {
    const auto it = mResidues.emplace(name, static_cast<int>(mResidues.size())).first;
    return it->second;
}

int DopeTable::enterAtom(const std::string& name) {
    const auto it = mAtoms.emplace(name, static_cast<int>(mAtoms.size())).first;
    return it->second;
}

std::size_t DopeTable::memoryBytes() const {
    std::size_t names = 0;
    for (const auto& e : mResidues) names += sizeof e + e.first.capacity() + 32;
    for (const auto& e : mAtoms) names += sizeof e + e.first.capacity() + 32;
    return sizeof *this + mEnergy.capacity() * sizeof(double) + mKindOf.capacity() * sizeof(int) + names;
}

std::shared_ptr<DopeTable> DopeTable::read(std::istream& in, const std::string& source, int nBins, bool symmetric,
                                           int atomRoom, std::ostream& log, bool* readToEnd) {
    if (readToEnd) *readToEnd = true;
    auto table = std::make_shared<DopeTable>(nBins, atomRoom);
    DopeTable& t = *table;
    FieldReader fields(in);
    std::vector<Record> records;
    std::vector<double> values;
    std::string name[4];
    std::string field;
    int skipped = 0;

    // Room for the values of a file read whole: a value takes at least two characters.
    const std::istream::pos_type here = in.tellg();
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        if (end != std::istream::pos_type(-1) && end > here) values.reserve(static_cast<std::size_t>(end - here) / 2);
        in.seekg(here);
    }
    in.clear();

    while (fields.next(name[0])) {
        const int line = fields.lineNo();
        auto where = [&] { return source + ":" + std::to_string(line) + ": "; };
        int found = 1;
        while (found < 4 && fields.next(name[found])) ++found;
        const std::size_t first = values.size();
        int read = 0;
        bool unreadable = false;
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
        if (found < 4 || read < t.mBins) {
            values.resize(first);
            if (unreadable)
                log << where() << "unreadable value \"" << field << "\" in the record of " << name[0] << " " << name[1]
                    << " " << name[2] << " " << name[3] << "; the table keeps the records before it" << std::endl;
            else
                log << where() << "truncated record: expected 4 names and " << t.mBins << " values, found " << found
                    << " names and " << read << " values; the table keeps the records before it" << std::endl;
            if (readToEnd) *readToEnd = false;
            break;
        }

        // Names that would not fit are not entered: the record is skipped whole.
        const bool newResidue1 = t.residueCode(name[0]) < 0;
        const bool newResidue2 = t.residueCode(name[2]) < 0 && name[2] != name[0];
        const bool newAtom1 = t.atomCode(name[1]) < 0;
        const bool newAtom2 = t.atomCode(name[3]) < 0 && name[3] != name[1];
        if (t.residueCount() + newResidue1 + newResidue2 > kResidueRoom ||
            t.atomCount() + newAtom1 + newAtom2 > t.mAtomRoom) {
            values.resize(first);
            ++skipped;
            continue;
        }
        const int r1 = t.enterResidue(name[0]);
        const int a1 = t.enterAtom(name[1]);
        const int r2 = t.enterResidue(name[2]);
        const int a2 = t.enterAtom(name[3]);
        int kinds[2];
        const int codes[2][2] = {{r1, a1}, {r2, a2}};
        for (int s = 0; s < 2; ++s) {
            int& k = t.mKindOf[static_cast<std::size_t>(codes[s][0]) * t.mAtomRoom + codes[s][1]];
            if (k < 0) k = t.mKinds++;
            kinds[s] = k;
        }
        records.push_back({kinds[0], kinds[1], symmetric && r1 < r2, first});
    }
    if (skipped > 0)
        log << source << ": warning: " << skipped << " record(s) naming more than " << kResidueRoom
            << " residue names or " << t.mAtomRoom << " atom names skipped" << std::endl;

    t.mEnergy.assign(static_cast<std::size_t>(t.mKinds) * t.mKinds * t.mBins, 0.0);
    for (const Record& r : records) {
        const double* v = &values[r.values];
        std::copy(v, v + t.mBins, &t.mEnergy[(static_cast<std::size_t>(r.kind1) * t.mKinds + r.kind2) * t.mBins]);
        if (r.mirror)
            std::copy(v, v + t.mBins, &t.mEnergy[(static_cast<std::size_t>(r.kind2) * t.mKinds + r.kind1) * t.mBins]);
    }
    return table;
}

std::shared_ptr<const DopeTable> DopeTable::load(const std::string& path, int nBins, bool symmetric, int atomRoom,
                                                 std::ostream& log) {
    const std::string options =
        "dope " + std::to_string(nBins) + " " + std::to_string(symmetric) + " " + std::to_string(atomRoom);
    return sharedTable<DopeTable>(tableKey(path, options), [&]() -> std::shared_ptr<const DopeTable> {
        std::ifstream in(path);
        if (!in) {
            log << path << ": warning: cannot open the DOPE table file; its pair energies are 0" << std::endl;
            return std::make_shared<const DopeTable>(nBins, atomRoom);
        }
        bool complete = false;
        std::shared_ptr<DopeTable> table = read(in, path, nBins, symmetric, atomRoom, log, &complete);
        if (complete)
            log << "Successfully read file: " << path << " with n_bins=" << nBins
                << " max_atom_code=" << atomRoom - 1 << std::endl;
        return table;
    });
}
