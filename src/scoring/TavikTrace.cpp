/*
 * Turns a residue chain into the vectors the Tavik terms work on. readAtoms must run first,
 * because buildVectors works only from the Cα positions it stored. Both resize the same member
 * vectors, so a later structure overwrites the earlier one.
 */
#include "scoring/TavikTrace.h"

#include "common/AtomNames.h"
#include "scoring/VectorAngle.h"

TavikTrace::Vec tavikPosition(const ATOM* atom) {
    if (!atom || !atom->present()) return TavikTrace::Vec(0.0, 0.0, 0.0);
    return TavikTrace::Vec(static_cast<float>(atom->x), static_cast<float>(atom->y),
                           static_cast<float>(atom->z));
}

namespace {

// Points closer than this make the trace degenerate.
constexpr double kShortest = 1e-6;

// Leaves out unchanged when v is too short or not finite.
bool unitInto(const TavikTrace::Vec& v, TavikTrace::Vec& out) {
    const std::optional<TavikTrace::Vec> unit = unitVector(v, kShortest);
    if (!unit) return false;
    out = *unit;
    return true;
}

}  // namespace

void TavikTrace::readAtoms(const std::vector<RESIDUE>& structure) {
    const std::size_t n = structure.size();
    mCA.resize(n);
    mSG.resize(n);
    mHasSG.resize(n);
    mEveryCA = true;
    for (std::size_t k = 0; k < n; ++k) {
        const NamedAtoms atoms(structure[k]);
        const ATOM* ca = atoms[AtomName::CA];
        mEveryCA = mEveryCA && ca && ca->present();
        mCA[k] = tavikPosition(ca);
        const ATOM* sg = atoms[AtomName::SG];
        mHasSG[k] = sg != nullptr;
        mSG[k] = tavikPosition(sg);
    }
}

bool TavikTrace::buildVectors(bool normals) {
    const int n = size();
    const std::size_t bonds = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    mU.resize(bonds);
    mD.resize(bonds);
    mN.resize(bonds);
    // All unit bonds come first, since each direction below needs the bonds on both sides of its
    // Cα.
    for (int k = 0; k + 1 < n; ++k)
        if (!unitInto(P(k + 1) - P(k), mU[static_cast<std::size_t>(k)])) return false;
    for (int m = 1; m + 1 < n; ++m) {
        const std::size_t i = static_cast<std::size_t>(m);
        // Three Cα on a straight line give equal unit bonds, a zero difference and therefore
        // false. Index 0 is never written, so d and p can be indexed by residue.
        if (!unitInto(mU[i - 1] - mU[i], mD[i])) return false;
        if (normals && !unitInto(mD[i] % mU[i], mN[i])) return false;
    }
    return true;
}
