// The atoms of a residue that the backbone classifications of the DOPE
// family read, looked up by name once per evaluation; null where the residue
// lacks one (or holds it without a name). Valid while the residue is.
#pragma once

#include "common/Residue.h"

struct BackboneAtoms {
    const ATOM* N = nullptr;
    const ATOM* CA = nullptr;
    const ATOM* C = nullptr;
    const ATOM* O = nullptr;
    const ATOM* CB = nullptr;
    const ATOM* HN = nullptr;

    BackboneAtoms() = default;
    explicit BackboneAtoms(const RESIDUE& r)
        : N(present(r, "N")),
          CA(present(r, "CA")),
          C(present(r, "C")),
          O(present(r, "O")),
          CB(present(r, "CB")),
          HN(present(r, "HN")) {}

    static const ATOM* present(const RESIDUE& r, const char* name) {
        const ATOM* a = r.findAtom(name);
        return a && a->present() ? a : nullptr;
    }
};
