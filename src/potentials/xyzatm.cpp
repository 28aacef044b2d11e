/*
 * Measures bond angles and torsions from positions, and does the reverse: places an atom from a
 * bond length and two angles. xyzatm works on bare coordinates, while xyzatm1 looks up an atom's
 * references in the atom list, passes them on and records whether the placement succeeded. It
 * refuses references that are not filled, so atoms must be placed after those they depend on.
 */
#include "potentials/xyzatm.h"

#include "potentials/OsselDiagnostics.h"

#include "common/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

void OsselAtom::addneib(int ia) {
    // The ascending order lets one pass do both jobs: an equal entry is met before a larger one,
    // and the first larger one marks the place. Adding 5 to {3, 8} stops at 8 and inserts before
    // it.
    auto it = mIneib.begin();
    for (; it != mIneib.end(); ++it) {
        if (*it == ia) die("Duplicate neib: " + std::to_string(ia));
        if (*it > ia) break;
    }
    mIneib.insert(it, ia);
}

bool parseXyz(const char* text, double* xyz) {
    const char* p = text;
    for (int k = 0; k < 3; ++k) {
        std::size_t read = 0;
        xyz[k] = leadingDouble(p, &read);
        if (read == 0 || !std::isfinite(xyz[k])) return false;
        p += read;
    }
    return true;
}

bool OsselAtom::setx(const char* text) {
    // Parsed into a local array because parseXyz may store one or two values before it fails.
    double v[3];
    if (!parseXyz(text, v)) return false;
    setx(v);
    return true;
}

const double radian = 180.0 / std::acos(-1.0);

namespace {

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// out must not overlap a or b: its components are written while the inputs are still being read.
void cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Rounding can push a cosine of unit vectors just past 1; acos would give NaN.
double clampedAcos(double c) { return std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c); }

// (a - b) / |a - b| into out; false when the points coincide.
bool unitDifference(const double* a, const double* b, double* out, double* length = nullptr) {
    xdiff(a, b, out);
    const double len = std::sqrt(dot(out, out));
    if (length) *length = len;
    if (!(len > 0.0)) return false;
    for (int k = 0; k < 3; ++k) out[k] /= len;
    return true;
}

// Bounds three different quantities: the squared sine between two reference directions, the sine
// of an axis against z, and the squared out-of-plane coefficient of a chiral placement.
const double kPlacementEps = 1e-5;

// u = (p - q) / |p - q|, v = (r - s) / |r - s| and their cosine. Collinear or
// coinciding references leave the side of the atom undefined; the clamp of
// the sine to sqrt(eps) would only hide that, so the references count as
// collinear wherever it would apply (within about 0.2 degrees): false, with
// the message on standard error.
bool referenceDirections(const double* p, const double* q, const double* r, const double* s, double* u, double* v,
                         double& cosine, const char* message) {
    const bool apart = unitDifference(p, q, u) && unitDifference(r, s, v);
    cosine = dot(u, v);
    if (apart && 1.0 - cosine * cosine >= kPlacementEps) return true;
    std::fputs(message, stderr);
    return false;
}

}  // namespace

void xdiff(const double* a, const double* b, double* out) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

double distance2(const double* a, const double* b) {
    double d[3];
    xdiff(a, b, d);
    return dot(d, d);
}

double angle(const double* a, const double* b, const double* c) {
    double u[3], v[3];
    xdiff(a, b, u);
    xdiff(c, b, v);
    const double q = dot(u, u) * dot(v, v);
    if (q < 1e-8) return 0.0;
    return clampedAcos(dot(u, v) / std::sqrt(q)) * radian;
}

// The angle between the normals of planes a-b-c and b-c-d, signed by p·u. For a (1,0,0), b
// (0,0,0), c (0,0,1), d (0,1,1), t is (0,1,0) and u is (-1,0,0), so theta is 90, and p·u = 1 keeps
// it positive.
double torsion(const double* a, const double* b, const double* c, const double* d) {
    double p[3], q[3], r[3], t[3], u[3];
    xdiff(b, a, p);
    xdiff(c, b, q);
    xdiff(d, c, r);
    cross(p, q, t);
    cross(q, r, u);
    const double s = dot(t, t) * dot(u, u);
    if (s < 1e-8) return 0.0;
    const double theta = clampedAcos(dot(t, u) / std::sqrt(s)) * radian;
    return dot(p, u) < 0.0 ? -theta : theta;
}

bool xyzatm(double* xi, const double* xa, const double* xb, const double* xc, const double* ag, int chiral) {
    if (!xa) {
        xi[0] = xi[1] = xi[2] = 0.0;
        return true;
    }
    const double bond = ag[0];
    if (!xb) {
        xi[0] = xa[0];
        xi[1] = xa[1];
        xi[2] = xa[2] + bond;
        return true;
    }
    // Reads ag[2] even when xc is absent, so ag must hold three values once xb is given.
    const double angle1 = ag[1] / radian, angle2 = ag[2] / radian;
    if (!xc) {
        double e[3], rab;
        if (!unitDifference(xa, xb, e, &rab)) return false;
        const double sinb = std::sqrt(e[0] * e[0] + e[1] * e[1]), cosb = e[2];
        double cosg = 1.0, sing = 0.0;
        // An axis along z has no xy direction to divide by, so the perpendicular falls back to x:
        // xb at the origin, xa at (0,0,1.5), bond 1 and angle 90 give (1,0,1.5).
        if (sinb >= kPlacementEps) {
            cosg = e[1] / sinb;
            sing = e[0] / sinb;
        }
        const double xtmp = bond * std::sin(angle1), ztmp = rab - bond * std::cos(angle1);
        xi[0] = xb[0] + xtmp * cosg + ztmp * sing * sinb;
        xi[1] = xb[1] - xtmp * sing + ztmp * cosg * sinb;
        xi[2] = xb[2] + ztmp * cosb;
        return true;
    }
    if (chiral == 0) {
        double e1[3], e2[3], cosine;
        if (!referenceDirections(xa, xb, xb, xc, e1, e2, cosine, "XYZATM -- Undefined Dihedral, Angle at Atom\n"))
            return false;
        const double sine = std::sqrt(1.0 - cosine * cosine);
        double t[3], w[3];
        // t is the unit normal of the reference plane; w lies in that plane, perpendicular to e1
        // and on the side of xc, so torsion 0 puts the atom on that side.
        cross(e2, e1, t);
        for (double& v : t) v /= sine;
        cross(t, e1, w);
        const double s1 = std::sin(angle1), c1 = std::cos(angle1), s2 = std::sin(angle2), c2 = std::cos(angle2);
        for (int k = 0; k < 3; ++k) xi[k] = xa[k] + bond * (w[k] * s1 * c2 + t[k] * s1 * s2 - e1[k] * c1);
        return true;
    }
    if (chiral != 1 && chiral != -1) return true;
    double f1[3], f2[3], cosine;
    if (!referenceDirections(xb, xa, xa, xc, f1, f2, cosine, "XYZATM --Defining Atoms Colinear at Atom\n"))
        return false;
    const double sine2 = 1.0 - cosine * cosine;
    double t[3];
    cross(f2, f1, t);
    const double c1 = std::cos(angle1), c2 = std::cos(angle2);
    // Solves for the unit direction a*f2 + b*f1 + c*t that meets both angles; c first holds its
    // own square. With xb along x and xc along y from xa and both angles 90, a and b are 0 and c
    // is 1, so chiral +1 points along +z.
    double a = (-c2 - cosine * c1) / sine2;
    double b = (c1 + cosine * c2) / sine2;
    double c = (1.0 + a * c2 - b * c1) / sine2;
    if (c > kPlacementEps) {
        c = chiral * std::sqrt(c);
    } else if (c < -kPlacementEps) {
        // The two angles cannot both hold: the nearest direction in the plane.
        double v[3];
        for (int k = 0; k < 3; ++k) v[k] = a * f2[k] + b * f1[k];
        const double n = std::sqrt(dot(v, v));
        // Two angles of 30 degrees to perpendicular references give a = -0.87, b = 0.87 and c =
        // -0.5. Dividing by n = 1.22 restores unit length, and the atom ends up 45 degrees from
        // each.
        if (n > 0.0) {
            a /= n;
            b /= n;
        }
        c = 0.0;
    } else {
        c = 0.0;
    }
    for (int k = 0; k < 3; ++k) xi[k] = xa[k] + bond * (a * f2[k] + b * f1[k] + c * t[k]);
    return true;
}

bool OsselAtom::xyzatm1(const std::vector<OsselAtom>& atoms) {
    const double* ref[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k) {
        const int r = mIz[k];
        if (r < 0) continue;
        if (r >= static_cast<int>(atoms.size()) || !atoms[r].filled()) return false;
        ref[k] = atoms[r].getx();
    }
    // Overwrites the flag either way: an atom filled before becomes unfilled when its references
    // are degenerate, though mX keeps the old position.
    mFilled = xyzatm(mX, ref[0], ref[1], ref[2], mAg, mIz[3]);
    return mFilled;
}
