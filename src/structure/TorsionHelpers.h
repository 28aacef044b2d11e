// Torsion and atom-class helpers: signed dihedral of four points, backbone
// phi/psi of a residue quantised to 10 degrees, bond-vector angle, a parser of
// position ranges and backbone/side-chain atom-name classifiers.
#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

#include <BALL/MATHS/vector3.h>

namespace BALL {
class Atom;
class Residue;
}  // namespace BALL

// The backbone atoms of one residue the phi/psi calculation reads (not owned).
struct BasicAtomTriple {
    BALL::Atom* CA = nullptr;
    BALL::Atom* C = nullptr;
    BALL::Atom* N = nullptr;
};

// Signed dihedral v1-v2-v3-v4 in degrees, IUPAC sign convention, in
// [-180, 180]; 360 when undefined (v2 = v3, or v1,v2,v3 or v2,v3,v4 collinear).
double DihedralAngle(const BALL::TVector3<float>& v1, const BALL::TVector3<float>& v2,
                     const BALL::TVector3<float>& v3, const BALL::TVector3<float>& v4);

// (phi, psi) of current in degrees, each rounded to a multiple of 10 (halves
// away from zero); (-360, -360) with "illegal positions!" on standard error
// when three consecutive backbone atoms are collinear. Every atom must be set.
std::pair<int, int> CalculateTorsionAngles(BasicAtomTriple& previous, BasicAtomTriple& current,
                                           BasicAtomTriple& next);

// The same from positions: c0 the C of the previous residue, n, ca, c this
// residue's backbone, n2 the N of the next one.
std::pair<int, int> backboneTorsions(const BALL::TVector3<float>& c0, const BALL::TVector3<float>& n,
                                     const BALL::TVector3<float>& ca, const BALL::TVector3<float>& c,
                                     const BALL::TVector3<float>& n2);

// An angle in radians rounded to a multiple of 10 degrees, halves away from zero.
int roundTorsionToTen(float radians);

// Angle in radians between the bond vectors v1 - v2 and v2 - v3 (180 degrees
// minus the bond angle at v2). Coinciding points raise BALL's division-by-zero.
double getAngle(const BALL::TVector3<float>& v1, const BALL::TVector3<float>& v2,
                const BALL::TVector3<float>& v3);

// Appends one (first, last) pair per line of field ("n-m", or "n" for (n, n)).
// False, with a warning on standard error, for an empty field or one holding
// anything but digits, commas, minus signs and white space.
bool ParseField(const char* field, std::vector<std::pair<int, int>>& fieldList);

// Backbone or Cβ atom: name C, CA, N, O or CB, any letter case.
bool BackBoneAtom(const BALL::Atom& a);
// A heavy atom beyond Cβ: not backbone, not empty, not a hydrogen (H..., nH...).
bool SideChainAtom(const BALL::Atom& a);
// One line "name\t(x y z)\t radius=r" per backbone or side-chain atom of r.
void WritePositions(const BALL::Residue& r, std::ostream& out);
void WritePositions(const BALL::Residue& r);
