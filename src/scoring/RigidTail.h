// RigidTail: the trailing residues of a conformation that are a rigid image of
// the same residues of a kept one.
//
// A move changes a segment of the chain: the residues before it stay bit for
// bit, the residues after it are rebuilt from unchanged angles and so move as
// one rigid body, up to the rounding of their placement. Pairs with both
// residues in that tail keep their energies up to that rounding. The tail is
// found from the coordinates alone: one rotation and translation is fitted to
// three atoms near the chain's end, and the walk back from the last residue
// goes on while every atom of a residue lies within a tolerance of the image
// of its kept counterpart and the residue's other inputs agree. Whatever the
// fit, a residue is taken only when its atoms pass that test, so a wrong fit
// can only shorten the tail.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

// A rotation and translation that takes the frame of three points onto the
// frame of three others (the first point onto the first, the line to the
// second along the line to the second, the third into the plane).
class RigidFit {
public:
    // False when either triple is degenerate (coinciding or collinear points).
    bool fit(const double from[3][3], const double to[3][3]) {
        double a[3][3], b[3][3];
        if (!frame(from, a) || !frame(to, b)) return false;
        // R = B * A^T, with the frame axes as columns of A and B.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) mR[r][c] = b[0][r] * a[0][c] + b[1][r] * a[1][c] + b[2][r] * a[2][c];
        for (int k = 0; k < 3; ++k) {
            mFrom[k] = from[0][k];
            mTo[k] = to[0][k];
        }
        return true;
    }

    // The squared distance of the image of (x, y, z) from (u, v, w).
    double misfitSq(double x, double y, double z, double u, double v, double w) const {
        const double p[3] = {x - mFrom[0], y - mFrom[1], z - mFrom[2]};
        const double q[3] = {u - mTo[0], v - mTo[1], w - mTo[2]};
        double sum = 0.0;
        for (int r = 0; r < 3; ++r) {
            const double d = mR[r][0] * p[0] + mR[r][1] * p[1] + mR[r][2] * p[2] - q[r];
            sum += d * d;
        }
        return sum;
    }

private:
    // Orthonormal axes: along p1 - p0, then p2 - p0 without that component, then their cross product.
    static bool frame(const double p[3][3], double axes[3][3]) {
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = p[1][k] - p[0][k];
            v[k] = p[2][k] - p[0][k];
        }
        const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        if (!(uu > 1e-6)) return false;
        const double uv = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / uu;
        for (int k = 0; k < 3; ++k) v[k] -= uv * u[k];
        const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // The third point off the line by 0.1 of the first distance, or by 1 Å.
        if (!(vv > std::min(1e-2 * uu, 1.0))) return false;
        const double nu = std::sqrt(uu), nv = std::sqrt(vv);
        for (int k = 0; k < 3; ++k) {
            axes[0][k] = u[k] / nu;
            axes[1][k] = v[k] / nv;
        }
        axes[2][0] = axes[0][1] * axes[1][2] - axes[0][2] * axes[1][1];
        axes[2][1] = axes[0][2] * axes[1][0] - axes[0][0] * axes[1][2];
        axes[2][2] = axes[0][0] * axes[1][1] - axes[0][1] * axes[1][0];
        return true;
    }

    double mR[3][3] = {};
    double mFrom[3] = {}, mTo[3] = {};
};

// Atoms of a tail placed again from the same angles lie within this of the
// rigid image. Coordinates are single precision (BALL's Vector3), so the
// rounding grows with the chain: on chains of 100 residues a placed tail
// lies within 1e-5 Å of the image (median; 6e-5 Å for nine in ten), on
// chains of 200 within 1e-4 Å (median), and about half of those tails end
// early where the rounding passes the tolerance. A move's changed residues
// lie 1e-2 Å off and more.
constexpr double kRigidTolerance = 1e-4;  // Å
// The bound of the first walk, with the motion fitted to nearby atoms.
constexpr double kRigidCandidate = 1e-2;  // Å

// A pair value of residues in the rigid tail is taken over from the kept
// state only while every distance its sum decided on (against a cut-off, a
// distance where the table's value jumps, 0) lies far enough from where the
// decision turns that the tail's motion cannot carry it across. Each tail
// atom lies within kRigidTolerance of its rigid image, so a distance between
// two moves by at most kTailDistanceStep from one kept state to the next,
// and a value taken over k times in a row has moved by k steps at most. The
// run of reuses is capped at kTailMostReuses, which also bounds how far a
// value drifts from a fresh evaluation of the same coordinates: by the
// table's slopes times the rounding of k placements, never more.
constexpr double kTailDistanceStep = 2.0 * kRigidTolerance;  // Å
constexpr int kTailMostReuses = 15;
constexpr double kTailDistanceSlack = 1e-9;  // Å, far above the rounding of a distance
// The margin that allows every reuse: distances this far beyond a cut-off
// need no watching.
constexpr double kTailFullMargin = kTailMostReuses * kTailDistanceStep + kTailDistanceSlack;

// How many reuses in a row a decision margin of `margin` Å allows.
inline unsigned char tailReusesWithin(double margin) {
    if (!(margin > kTailDistanceSlack)) return 0;
    const double steps = (margin - kTailDistanceSlack) / kTailDistanceStep;
    return static_cast<unsigned char>(steps >= kTailMostReuses ? kTailMostReuses : steps);
}

namespace rigidtail {

template <class Atom>
void set(double to[3], const Atom& a) {
    to[0] = a.x;
    to[1] = a.y;
    to[2] = a.z;
}

// The squared distance of a from the line through p and q.
template <class Atom>
double offLineSq(const double p[3], const double q[3], const Atom& a) {
    const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double v[3] = {a.x - p[0], a.y - p[1], a.z - p[2]};
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    return uu > 0.0 ? (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / uu : 0.0;
}

}  // namespace rigidtail

// The first residue of the tail [t, n) of a conformation whose residues are
// a rigid image of the kept conformation's, t >= floor; n when there is none.
// now(r) and kept(r) give residue r's atoms as a pair of pointers (atoms with
// x, y, z), alike(r) whether residue r's atoms other than their positions,
// and the residue's other inputs, agree in both (it is called first).
template <class Atoms, class Alike>
int rigidTailStart(int n, int floor, Atoms now, Atoms kept, Alike alike) {
    using rigidtail::set;
    // Walks back from the last residue while the residues agree and their
    // atoms (or their first atoms only) lie within tolerance of the image;
    // gives the first residue passed.
    const auto walk = [&](const RigidFit& motion, double tolerance, int stop, bool everyAtom) {
        const double toleranceSq = tolerance * tolerance;
        int r = n - 1;
        for (; r >= stop; --r) {
            if (!alike(r)) break;
            const auto a = kept(r);
            const auto b = now(r);
            if (a.second - a.first != b.second - b.first) break;
            bool rigid = true;
            const auto last = everyAtom || a.first == a.second ? a.second : a.first + 1;
            for (auto p = a.first, q = b.first; p != last && rigid; ++p, ++q)
                rigid = motion.misfitSq(p->x, p->y, p->z, q->x, q->y, q->z) <= toleranceSq;
            if (!rigid) break;
        }
        return r + 1;
    };

    // Three atoms of the last residues, well apart, to fit the motion to.
    double from[3][3], to[3][3];
    int found = 0;
    RigidFit motion;
    for (int r = n - 1; r >= floor && r >= n - 3 && found < 3; --r) {
        if (!alike(r)) break;
        const auto a = kept(r);
        const auto b = now(r);
        if (a.second - a.first != b.second - b.first) break;
        for (auto p = a.second, q = b.second; p != a.first && found < 3;) {
            --p;
            --q;
            if (found == 1) {
                const double dx = p->x - from[0][0], dy = p->y - from[0][1], dz = p->z - from[0][2];
                if (!(dx * dx + dy * dy + dz * dz > 1.0)) continue;
            }
            set(from[found], *p);
            set(to[found], *q);
            // A third atom in line with the first two does not fix the motion: try the next.
            if (++found == 3 && !motion.fit(from, to)) found = 2;
        }
    }
    if (found < 3) return n;

    // Fitted to atoms a few Å apart, the motion is off by the rounding of
    // their coordinates times the lever: this first walk, over each residue's
    // first atom, only bounds the tail.
    const int candidate = walk(motion, kRigidCandidate, floor, false);
    if (candidate >= n - 1 || kept(candidate).first == kept(candidate).second) return n;
    // Refitted to the last atom, the candidate's first atom and the first
    // atom of the residue farthest off the line between them; then every
    // residue is held to the tolerance.
    set(from[1], *kept(candidate).first);
    set(to[1], *now(candidate).first);
    double farthest = -1.0;
    for (int r = candidate + 1; r < n; ++r) {
        const auto a = kept(r);
        if (a.first == a.second) continue;
        const double d = rigidtail::offLineSq(from[0], from[1], *a.first);
        if (d > farthest) {
            farthest = d;
            set(from[2], *a.first);
            set(to[2], *now(r).first);
        }
    }
    if (farthest < 0.0 || !motion.fit(from, to)) return n;
    return walk(motion, kRigidTolerance, candidate, true);
}
