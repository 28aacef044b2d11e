// The atoms of a conformation resolved against a DOPE table once per
// evaluation: coordinates and table kinds in one flat array, so the pair
// loops do arithmetic only. The arrays are sized by the chain and reused.
#pragma once

#include "common/Residue.h"
#include "potentials/dope/DopeTable.h"

#include <vector>

class ResolvedAtoms {
public:
    struct Atom {
        double x, y, z;
        int kind;   // -1: the table holds nothing for it
        bool isCB;  // named "CB"
    };

    // Every present atom (one with a name) for which take(name) holds, in
    // each residue's stored order; absent atoms never take part.
    template <class Take>
    void resolve(const std::vector<RESIDUE>& prot, const DopeTable& table, Take take) {
        mAtoms.clear();
        mFirst.clear();
        for (const RESIDUE& r : prot) {
            mFirst.push_back(static_cast<int>(mAtoms.size()));
            const int residue = table.residueCode(r.name);
            for (const ATOM& a : r.arrAtoms) {
                if (!a.present() || !take(a.name)) continue;
                mAtoms.push_back({a.x, a.y, a.z, residue < 0 ? -1 : table.kind(residue, a.name), a.name == "CB"});
            }
        }
        mFirst.push_back(static_cast<int>(mAtoms.size()));
    }

    int residueCount() const { return mFirst.empty() ? 0 : static_cast<int>(mFirst.size()) - 1; }
    const Atom* begin(int residue) const { return mAtoms.data() + mFirst[residue]; }
    const Atom* end(int residue) const { return mAtoms.data() + mFirst[residue + 1]; }

private:
    std::vector<Atom> mAtoms;
    std::vector<int> mFirst;  // residue i's atoms are [mFirst[i], mFirst[i + 1])
};
