/*
 * Derives torsions and bond-vector angles from atom positions, parses residue ranges and
 * classifies atoms by name. The torsion code works on cross products of successive bonds: plane
 * normals give the size of an angle and a further product gives its sign. The residue-level entry
 * only picks out five positions and passes them to the position-based routine, which rounds
 * through one shared helper. Undefined torsions come back as values outside the normal angle
 * range, and nothing here keeps state between calls.
 */
#include "structure/TorsionHelpers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <strings.h>

#include <BALL/KERNEL/atom.h>
#include <BALL/KERNEL/residue.h>

#include "common/NumberText.h"
#include "common/StringTokenizer.h"

typedef BALL::TVector3<float> Vector3;

// p and x are perpendicular axes across the bond v2-v3. y is projected on both, and its length,
// common to c and s, cancels in atan2. For v1 = (1,0,0), v2 = (0,0,0), v3 = (0,0,1), v4 = (0,1,1),
// p is (1,0,0) while x and y are both (0,-1,0), so c = 0, s = 1 and the result is 90.
double DihedralAngle(const Vector3& v1, const Vector3& v2, const Vector3& v3, const Vector3& v4) {
    const Vector3 z = v2 - v3;
    const Vector3 v12 = v1 - v2;
    const Vector3 v43 = v4 - v3;
    const Vector3 p = z % v43;  // normal of the plane v2, v3, v4
    const Vector3 x = z % p;    // in that plane, perpendicular to z
    const Vector3 y = z % v12;  // normal of the plane v1, v2, v3
    const double u = p * p;
    // Zero when v2 = v3 or when v4 lies on the axis; tested before the division by sqrt(u).
    if (u <= 0) return 360.0;
    const double v = x * x;
    if (v <= 0) return 360.0;
    const double c = (y * p) / std::sqrt(u);
    const double s = (y * x) / std::sqrt(v);
    // y vanishes when v1 lies on the axis. atan2(0, 0) would return 0, which reads as a real cis
    // torsion, so 360 marks the case instead.
    if (c == 0 && s == 0) return 360.0;
    // The 14-decimal pi is what the hydrogen-bond term's tables were built with.
    return std::atan2(s, c) * 180.0 / 3.14159265358979;
}

namespace {

bool nearZero(const Vector3& v) {
    return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f && std::fabs(v.z) < 1e-6f;
}

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
float clampedAcos(float c) { return std::acos(std::min(1.0f, std::max(-1.0f, c))); }

}  // namespace

int roundTorsionToTen(float radians) {
    // 0.5 rad is 28.65 degrees or 2.865 tens and becomes 30; -0.5 rad becomes -30.
    const float tenths = static_cast<float>(radians * 180.0 / 3.141592653589793 / 10.0);
    return static_cast<int>(std::round(tenths)) * 10;
}

std::pair<int, int> CalculateTorsionAngles(BasicAtomTriple& previous, BasicAtomTriple& current,
                                           BasicAtomTriple& next) {
    // Of the two neighbours only previous.C and next.N are read.
    return backboneTorsions(previous.C->getPosition(), current.N->getPosition(), current.CA->getPosition(),
                            current.C->getPosition(), next.N->getPosition());
}

std::pair<int, int> backboneTorsions(const Vector3& c0, const Vector3& n, const Vector3& a, const Vector3& c,
                                     const Vector3& n2) {
    const Vector3 a12 = n - c0;
    const Vector3 a23 = a - n;
    const Vector3 a34 = c - a;
    const Vector3 a45 = n2 - c;
    Vector3 n13 = a12 % a23;
    Vector3 n24 = a23 % a34;
    Vector3 n35 = a34 % a45;
    // Tested before normalising, since a zero normal has no direction.
    if (nearZero(n13) || nearZero(n24) || nearZero(n35)) {
        std::cerr << "illegal positions!" << std::endl;
        return {-360, -360};
    }
    n13.normalize();
    n24.normalize();
    n35.normalize();

    float phi = clampedAcos(n13 * n24);
    // acos yields only 0 to pi, so the sign comes from here: the cross product of the normals
    // points along the shared bond for a positive torsion and against it for a negative one. As
    // 177 rounds to 180 and -177 to -180, both ends of the range can be returned.
    if ((n13 % n24) * a23 < 0) phi = -phi;
    float psi = clampedAcos(n24 * n35);
    if ((n24 % n35) * a34 < 0) psi = -psi;
    return {roundTorsionToTen(phi), roundTorsionToTen(psi)};
}

double getAngle(const Vector3& v1, const Vector3& v2, const Vector3& v3) {
    // Both vectors run the same way along the chain, so three points in a straight line give 0.
    Vector3 a = v1 - v2;
    Vector3 b = v2 - v3;
    a.normalize();
    b.normalize();
    const float s = std::min(1.0f, std::max(-1.0f, a * b));
    return std::acos(s);
}

namespace {

// One "%d" conversion: optional white space, sign, digits. False when there
// is no number or it does not fit an int (sscanf would be undefined there).
bool readInt(const char*& p, int& value) {
    // Scans with a copy, so p stays where it was on failure.
    const char* q = p;
    while (std::isspace(static_cast<unsigned char>(*q))) ++q;
    if (!(std::isdigit(static_cast<unsigned char>(*q)) ||
          ((*q == '-' || *q == '+') && std::isdigit(static_cast<unsigned char>(q[1])))))
        return false;
    std::size_t read = 0;
    const long v = leadingLong(q, &read);
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    p = q + read;
    return true;
}

}  // namespace

bool ParseField(const char* field, std::vector<std::pair<int, int>>& fieldList) {
    if (field == nullptr || *field == '\0') {
        std::cerr << "WARNING: field is empty, something might be wrong!" << std::endl;
        return false;
    }
    // The whole field is checked before a pair is appended, so a rejected field leaves fieldList
    // as it was.
    for (const char* p = field; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (!(std::isdigit(ch) || ch == ',' || ch == '-' || std::isspace(ch))) {
            std::cerr << "field contains illegal character, it can contain only digits and , -\n";
            return false;
        }
    }
    StringTokenizer lines(field, "\n");
    while (const char* token = lines.getNextToken()) {
        // "%d-%d": a first number, then a literal minus directly after it, then a second.
        const char* p = token;
        int first = 0;
        if (!readInt(p, first)) continue;
        int second = first;
        // "4-" gives (4, 4) and "-5-8" gives (-5, 8). The order of the two numbers is not checked,
        // so "9-3" gives (9, 3).
        if (*p == '-') {
            ++p;
            int parsed = 0;
            if (readInt(p, parsed)) second = parsed;
        }
        fieldList.emplace_back(first, second);
    }
    return true;
}

namespace {

// Compared locally without regard to case rather than by switching BALL's
// process-wide string comparison mode, which would change every other
// comparison in the program.
bool isBackboneName(const std::string& name) {
    static const char* const names[] = {"C", "CA", "N", "O", "CB"};
    for (const char* n : names)
        if (strcasecmp(name.c_str(), n) == 0) return true;
    return false;
}

}  // namespace

bool BackBoneAtom(const BALL::Atom& a) { return isBackboneName(a.getName()); }

bool SideChainAtom(const BALL::Atom& a) {
    const std::string name = a.getName();
    if (isBackboneName(name)) return false;
    if (name.empty()) return false;
    // Only a capital H counts as hydrogen, although backbone names match in any case. "1HB" is
    // caught by the digit test below.
    if (name[0] == 'H') return false;
    if (name.size() == 1) return true;
    if (std::isdigit(static_cast<unsigned char>(name[0])) && name[1] == 'H') return false;
    return true;
}

void WritePositions(const BALL::Residue& r, std::ostream& out) {
    for (BALL::AtomConstIterator it = r.beginAtom(); +it; ++it) {
        if (SideChainAtom(*it) || BackBoneAtom(*it))
            out << it->getName() << "\t" << it->getPosition() << "\t radius=" << it->getRadius()
                << std::endl;
    }
}

void WritePositions(const BALL::Residue& r) { WritePositions(r, std::cout); }
