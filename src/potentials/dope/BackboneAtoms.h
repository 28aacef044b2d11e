// The atoms of a residue that the backbone classifications of the DOPE
// family read, found once per evaluation; null where the residue lacks one
// (or holds it without a name). Valid while the residue is.
#pragma once

#include "common/AtomNames.h"
#include "common/Residue.h"

struct BackboneAtoms {
    const ATOM* N = nullptr;
    const ATOM* CA = nullptr;
    const ATOM* C = nullptr;
    const ATOM* O = nullptr;
    const ATOM* CB = nullptr;
    const ATOM* HN = nullptr;

    BackboneAtoms() = default;
    explicit BackboneAtoms(const RESIDUE& r) {
        const NamedAtoms a(r);
        N = a[AtomName::N];
        CA = a[AtomName::CA];
        C = a[AtomName::C];
        O = a[AtomName::O];
        CB = a[AtomName::CB];
        HN = a[AtomName::HN];
    }
};
