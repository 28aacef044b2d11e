// Several DOPE atom-pair tables read through one set of residue and atom
// codes, given in order of first appearance over the tables in the order
// they are loaded: the potentials that select one of many context tables
// per atom pair. A table that is never loaded takes no memory and reads 0.
#pragma once

#include "potentials/dope/DopeTable.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class DopeTableSet {
public:
    DopeTableSet(int tables, int residueRoom, int atomRoom);

    // Forgets every table and code, then loads, in order, every table t
    // whose file name names[t] holds more than blanks (records of nBins
    // values, not mirrored), entering the names of each into the shared
    // codes. When the tables together name more residues or atoms than the
    // codes have room for, one warning naming source goes to log and the
    // kinds without a code read 0.
    // With packed, each table is packed (DopeTable::pack).
    void loadAll(const std::string* names, int nBins, const std::string& source, std::ostream& log,
                 bool packed = false);

    bool isLoaded(int t) const { return mTables[t] != nullptr; }
    // Shared codes; -1 for a name no table gave.
    int residueCode(const std::string& name) const;
    int atomCode(const std::string& name) const;
    // The kind of a (residue code, atom code) pair in table t; -1 when the
    // table is not loaded or holds nothing for it.
    int kind(int t, int residue, int atom) const {
        return residue < 0 || atom < 0 || residue >= mResidueRoom || atom >= mAtomRoom || !mTables[t]
                   ? -1
                   : mKindOf[t][static_cast<std::size_t>(residue) * mAtomRoom + atom];
    }
    // The bins of a pair of kinds of table t, both from kind() and not -1.
    const double* energies(int t, int kind1, int kind2) const { return mTables[t]->energies(kind1, kind2); }
    // Table t itself, null when not loaded.
    const DopeTable* table(int t) const { return mTables[t].get(); }
    // Bytes the loaded tables and the kind maps take (a table shared with
    // another term counts in full), beyond the object itself.
    std::size_t memoryBytes() const;

private:
    // Loads table t; returns how many of its kinds found no code.
    int load(int t, const std::string& path, int nBins, std::ostream& log, bool packed);

    int mResidueRoom, mAtomRoom;
    std::vector<std::shared_ptr<const DopeTable>> mTables;
    std::vector<std::vector<int>> mKindOf;  // per table: [residue * atomRoom + atom] -> kind or -1
    std::vector<std::string> mResidueNames;
    std::vector<std::string> mAtomNames;
};
