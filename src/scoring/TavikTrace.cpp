#include "scoring/TavikTrace.h"

#include <cmath>

TavikTrace::Vec tavikPosition(const ATOM* atom) {
    if (!atom || !atom->present()) return TavikTrace::Vec(0.0, 0.0, 0.0);
    return TavikTrace::Vec(static_cast<float>(atom->x), static_cast<float>(atom->y),
                           static_cast<float>(atom->z));
}

bool tavikUnit(const TavikTrace::Vec& v, TavikTrace::Vec& out) {
    const double len = v.getLength();
    if (!(len >= 1e-6) || !std::isfinite(len)) return false;
    out = v / len;
    return true;
}

void TavikTrace::readAtoms(const std::vector<RESIDUE>& structure) {
    const std::size_t n = structure.size();
    mCA.resize(n);
    mSG.resize(n);
    mHasSG.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        mCA[k] = tavikPosition(structure[k].findAtom("CA"));
        const ATOM* sg = structure[k].findAtom("SG");
        mHasSG[k] = sg && sg->present();
        mSG[k] = tavikPosition(sg);
    }
}

bool TavikTrace::buildVectors(bool normals) {
    const int n = size();
    const std::size_t bonds = n > 1 ? static_cast<std::size_t>(n - 1) : 0;
    mU.resize(bonds);
    mD.resize(bonds);
    mN.resize(bonds);
    for (int k = 0; k + 1 < n; ++k)
        if (!tavikUnit(P(k + 1) - P(k), mU[static_cast<std::size_t>(k)])) return false;
    for (int m = 1; m + 1 < n; ++m) {
        const std::size_t i = static_cast<std::size_t>(m);
        if (!tavikUnit(mU[i - 1] - mU[i], mD[i])) return false;
        if (normals && !tavikUnit(mD[i] % mU[i], mN[i])) return false;
    }
    return true;
}
