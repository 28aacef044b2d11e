// The atom names the backbone assembler gives, coded without a string
// comparison (a library call per comparison), and short names packed into
// integers, for the per-evaluation look-ups of the energy terms.
#pragma once

#include "common/Residue.h"

#include <cstdint>
#include <string>

enum class AtomName : unsigned char { Other, N, CA, C, O, CB, HN, SG };

inline AtomName atomName(const std::string& name) {
    const char* s = name.data();
    switch (name.size()) {
        case 1:
            return s[0] == 'N' ? AtomName::N : s[0] == 'C' ? AtomName::C : s[0] == 'O' ? AtomName::O : AtomName::Other;
        case 2:
            if (s[0] == 'C') return s[1] == 'A' ? AtomName::CA : s[1] == 'B' ? AtomName::CB : AtomName::Other;
            if (s[0] == 'H' && s[1] == 'N') return AtomName::HN;
            if (s[0] == 'S' && s[1] == 'G') return AtomName::SG;
            return AtomName::Other;
        default:
            return AtomName::Other;
    }
}

// The characters of a name of one to four characters, none of them NUL, as
// one number (distinct names give distinct numbers); 0 for any other name.
inline std::uint32_t packedName(const std::string& name) {
    const std::size_t n = name.size();
    if (n == 0 || n > 4) return 0;
    std::uint32_t key = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(name[k]);
        if (c == 0) return 0;
        key |= static_cast<std::uint32_t>(c) << (8 * k);
    }
    return key;
}

// The atoms of a residue with AtomName's names, found in one pass: addAtom
// keeps one atom per name, so each is the one findAtom gives; null where the
// residue has none of the name (an atom without a name is never one).
class NamedAtoms {
public:
    explicit NamedAtoms(const RESIDUE& r) {
        for (const ATOM& a : r.arrAtoms) {
            const ATOM*& slot = mAtoms[static_cast<int>(atomName(a.name))];
            if (!slot) slot = &a;
        }
    }
    const ATOM* operator[](AtomName name) const { return name == AtomName::Other ? nullptr : mAtoms[static_cast<int>(name)]; }

private:
    const ATOM* mAtoms[8] = {};
};

// The residue's atom of one of AtomName's names, as NamedAtoms finds it;
// null where the residue has none. For a single name a scan stops at it.
inline const ATOM* namedAtom(const RESIDUE& r, AtomName name) {
    for (const ATOM& a : r.arrAtoms)
        if (atomName(a.name) == name) return &a;
    return nullptr;
}
