/*
 * Gives residue and atom names integer codes shared by several tables, and maps each pair of codes
 * to the kind number a given table uses for it. loadAll drops the old state and runs load for each
 * named table. load passes the table's names through enter, so the code lists grow from table to
 * table, and fills the map in mKindOf that kind() reads. Codes depend on the loading order and
 * hold only until the next loadAll.
 */
#include "potentials/dope/DopeTableSet.h"

#include <algorithm>
#include <ostream>

namespace {

// Codes are positions in a list of names in order of first appearance.
int codeOf(const std::vector<std::string>& names, const std::string& name) {
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The code of a name, entering it when there is room; -1 when there is none.
int enter(std::vector<std::string>& names, const std::string& name, std::size_t room) {
    const int code = codeOf(names, name);
    // A name already listed keeps its code even when the list is full; for a new name without
    // room, code is still -1 here.
    if (code >= 0 || names.size() >= room) return code;
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

}  // namespace

DopeTableSet::DopeTableSet(int tables, int residueRoom, int atomRoom)
    : mResidueRoom(residueRoom), mAtomRoom(atomRoom), mTables(tables), mKindOf(tables) {}

void DopeTableSet::loadAll(const std::string* names, int nBins, const std::string& source, std::ostream& log,
                           bool packed) {
    for (std::size_t t = 0; t < mTables.size(); ++t) {
        mTables[t].reset();
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity that memoryBytes counts.
        std::vector<int>().swap(mKindOf[t]);
    }
    mResidueNames.clear();
    mAtomNames.clear();
    int unplaced = 0;
    for (std::size_t t = 0; t < mTables.size(); ++t)
        if (names[t].find_first_not_of(' ') != std::string::npos)
            unplaced += load(static_cast<int>(t), names[t], nBins, log, packed);
    if (unplaced > 0)
        log << source << ": warning: the tables name more than " << mResidueRoom << " residues or " << mAtomRoom
            << " atoms together; " << unplaced << " residue-atom kind(s) read 0" << std::endl;
}

int DopeTableSet::load(int t, const std::string& path, int nBins, std::ostream& log, bool packed) {
    mTables[t] = DopeTable::load(path, nBins, false, mAtomRoom, log, packed);
    // The map spans the full room, not just the codes given so far, so kind() need only check
    // codes against the rooms. With 10 atoms of room, residue 3 and atom 4 share entry 34.
    mKindOf[t].assign(static_cast<std::size_t>(mResidueRoom) * mAtomRoom, -1);
    const DopeTable& table = *mTables[t];
    const std::vector<std::string> residues = table.residueNames(), atoms = table.atomNames();
    int unplaced = 0;
    for (const std::string& r : residues) {
        // A residue without a code is not skipped: its atoms still enter the shared list, and its
        // kinds are counted as unplaced.
        const int residue = enter(mResidueNames, r, mResidueRoom);
        for (const std::string& a : atoms) {
            const int atom = enter(mAtomNames, a, mAtomRoom);
            const int k = table.kind(r, a);
            if (k < 0) continue;
            if (residue < 0 || atom < 0)
                ++unplaced;
            else
                mKindOf[t][static_cast<std::size_t>(residue) * mAtomRoom + atom] = k;
        }
    }
    return unplaced;
}

int DopeTableSet::residueCode(const std::string& name) const { return codeOf(mResidueNames, name); }

int DopeTableSet::atomCode(const std::string& name) const { return codeOf(mAtomNames, name); }

std::size_t DopeTableSet::memoryBytes() const {
    std::size_t bytes = 0;
    for (std::size_t t = 0; t < mTables.size(); ++t)
        if (mTables[t]) bytes += mTables[t]->memoryBytes() + mKindOf[t].capacity() * sizeof(int);
    return bytes;
}
