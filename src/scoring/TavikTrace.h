// TavikTrace: the Cα-trace vectors the Tavik terms share — bond and unit bond
// vectors, side-chain directions (the outer bisector of the trace at each
// interior Cα) and Cα-plane normals — with the Cα and side-chain centre
// positions they come from. Sized by the chain and reused between
// evaluations.
//
// Precision: positions enter in single precision (as the conformation's
// float coordinates); every difference, length, dot and cross product
// formed from them is double. A vector shorter than 1e-6 cannot be
// normalised and makes the trace degenerate.
#pragma once

#include "common/Residue.h"

#include <BALL/MATHS/vector3.h>

#include <vector>

class TavikTrace {
public:
    typedef BALL::TVector3<double> Vec;

    // Positions of "CA" (the origin for a residue without one) and "SG" of
    // every residue.
    void readAtoms(const std::vector<RESIDUE>& structure);
    // Unit bonds u(0..n-2), directions d(1..n-2) and, with normals, plane
    // normals p(1..n-2). False when one of them cannot be normalised.
    bool buildVectors(bool normals);

    int size() const { return static_cast<int>(mCA.size()); }
    const Vec& P(int k) const { return mCA[static_cast<std::size_t>(k)]; }
    const Vec& u(int k) const { return mU[static_cast<std::size_t>(k)]; }
    const Vec& d(int m) const { return mD[static_cast<std::size_t>(m)]; }
    const Vec& p(int m) const { return mN[static_cast<std::size_t>(m)]; }
    // Cα(k + span) − Cα(k).
    Vec window(int k, int span) const { return P(k + span) - P(k); }
    bool hasSG(int k) const { return mHasSG[static_cast<std::size_t>(k)] != 0; }
    // Whether every residue has its CA (an absent one stands at the origin).
    bool everyCA() const { return mEveryCA; }
    const Vec& S(int k) const { return mSG[static_cast<std::size_t>(k)]; }

private:
    std::vector<Vec> mCA, mSG, mU, mD, mN;
    std::vector<char> mHasSG;
    bool mEveryCA = true;
};

// Position of a present atom in single precision, as a double vector; the
// origin for an absent one.
TavikTrace::Vec tavikPosition(const ATOM* atom);

// +1 when the four points turn right-handed ((u × v) · w > 0 for their three
// steps u, v, w), -1 when left-handed or planar.
inline int tavikHandedness(const TavikTrace::Vec& p0, const TavikTrace::Vec& p1, const TavikTrace::Vec& p2,
                           const TavikTrace::Vec& p3) {
    return ((p1 - p0) % (p2 - p1)) * (p3 - p2) > 0.0 ? 1 : -1;
}
