/*
 * Grows a Cα trace point by point from bond angle theta and torsion tau. thetaTau2XYZ turns an
 * angle pair into a unit vector in a local frame, and the single-point build sets up that frame
 * from the three preceding points and places the next one. The list overloads end in the
 * unit-vector build, which seeds three points when start <= 2 and then extends to the chain end.
 * build_final instead copies a kept block and extends it in both directions. Bond lengths come
 * from presetBondLengths or, in build_final, from its own list, with 3.8 as the fallback.
 */
#include "structure/ThetaTauBuilder.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "common/FatalError.h"

typedef BALL::TVector2<float> Vector2;
typedef BALL::TVector3<float> Vector3;

// Bond angles in degrees from which the seed angle is drawn with equal chance per entry, so a
// repeated value such as 120.1 weighs more. The number of entries must match thetaPoolSize: a
// shorter list would be padded with zeros.
const double thetaPool[thetaPoolSize] = {
    76.9,  77.5,  82.2,  82.7,  83.4,  83.5,  83.8,  84.1,  84.5,  84.8,
    85.2,  85.5,  85.9,  86.2,  86.6,  86.9,  87.3,  87.6,  88.0,  88.3,
    88.7,  89.0,  89.4,  89.7,  90.1,  90.2,  90.4,  90.6,  90.7,  90.9,
    91.1,  91.2,  91.4,  91.5,  91.7,  91.9,  92.0,  92.2,  92.4,  92.5,
    92.7,  92.8,  93.0,  93.2,  93.3,  93.5,  93.7,  93.8,  94.0,  94.1,
    94.3,  94.5,  94.6,  94.8,  95.0,  95.1,  95.3,  95.4,  95.6,  95.8,
    95.9,  96.1,  96.2,  96.4,  96.6,  96.7,  96.9,  97.1,  97.2,  97.4,
    97.5,  97.7,  97.9,  98.0,  98.2,  98.4,  98.5,  98.7,  98.8,  99.0,
    99.2,  99.3,  99.5,  99.7,  99.8,  100.1, 100.3, 100.5, 100.7, 100.9,
    101.1, 101.3, 101.5, 101.8, 102.0, 102.2, 102.4, 102.6, 102.8, 103.0,
    103.2, 103.4, 103.6, 103.8, 104.0, 104.2, 104.4, 104.6, 104.8, 105.1,
    105.3, 105.5, 105.7, 105.9, 106.1, 106.3, 106.5, 106.7, 106.9, 107.1,
    107.3, 107.5, 107.7, 107.9, 108.1, 108.4, 108.6, 108.8, 109.0, 109.2,
    109.4, 109.6, 109.8, 110.1, 110.2, 110.3, 110.5, 110.6, 110.8, 110.9,
    111.0, 111.2, 111.3, 111.4, 111.6, 111.7, 111.9, 112.0, 112.1, 112.3,
    112.4, 112.5, 112.7, 112.8, 113.0, 113.1, 113.2, 113.4, 113.5, 113.6,
    113.8, 113.9, 114.1, 114.2, 114.3, 114.5, 114.6, 114.7, 114.9, 115.0,
    115.2, 115.3, 115.4, 115.6, 115.8, 115.9, 116.0, 116.0, 116.2, 116.2,
    116.4, 116.5, 116.5, 116.7, 116.8, 116.9, 117.0, 117.0, 117.2, 117.2,
    117.4, 117.5, 117.5, 117.7, 117.8, 117.9, 118.0, 118.1, 118.2, 118.2,
    118.4, 118.5, 118.6, 118.7, 118.8, 118.9, 119.0, 119.1, 119.2, 119.2,
    119.4, 119.5, 119.6, 119.7, 119.8, 119.9, 120.0, 120.0, 120.1, 120.1,
    120.1, 120.2, 120.3, 120.3, 120.4, 120.5, 120.5, 120.6, 120.7, 120.8,
    120.9, 121.0, 121.1, 121.2, 121.3, 121.4, 121.5, 121.6, 121.7, 121.9,
    122.0, 122.1, 122.2, 122.4, 122.5, 122.6, 122.8, 122.9, 123.1, 123.2,
    123.4, 123.5, 123.7, 123.8, 124.0, 124.1, 124.3, 124.4, 124.6, 124.8,
    125.0, 125.1, 125.3, 125.5, 125.6, 125.8, 126.0, 126.2, 126.4, 126.6,
    126.8, 126.9, 127.1, 127.3, 127.5, 127.7, 127.9, 128.1, 128.3, 128.5,
    128.7, 128.9, 129.2, 129.4, 129.6, 129.8, 130.1, 130.3, 130.5, 130.8,
    131.0, 131.2, 131.4, 131.6, 131.8, 132.0, 132.3, 132.5, 132.7, 132.9,
    133.1, 133.3, 133.6, 133.8, 134.0, 134.2, 134.4, 134.6, 134.8, 135.1,
    135.3, 135.5, 135.7, 135.9, 136.1, 136.3, 136.6, 136.8, 137.0, 137.2,
    137.4, 137.6, 137.9, 138.1, 138.3, 138.5, 138.7, 138.9, 139.1, 139.4,
    139.6, 139.8, 140.2, 140.7, 141.2, 141.6, 142.1, 142.5, 143.0, 143.4,
    143.9, 144.4, 144.7, 145.1, 145.2, 146.6, 150.4,
};

namespace {

const double kDefaultBondLength = 3.8;

std::string point(const Vector3& p) {
    std::ostringstream s;
    s << p;
    return s.str();
}

std::string framePoints(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    return "p1=" + point(p1) + "\np2=" + point(p2) + "\np3=" + point(p3);
}

// The same test as BALL's normalisation, which refuses lengths below 1e-6;
// checking up front keeps exceptions off the rebuild path.
bool normalise(Vector3& v) {
    const float len = v.getLength();
    // v is left unchanged when this returns false.
    if (std::fabs(len) < 1e-6f) return false;
    v /= len;
    return true;
}

}  // namespace

// Angles are in radians. The local x axis points back to the previous Cα, so theta is the bond
// angle itself, and tau = 0 lies on the side of the point before that. Theta = tau = 90 degrees
// gives (0, 0, 1).
void thetaTau2XYZ(const Vector2& angle, Vector3& unitVector) {
    const float theta = angle.x;
    const float tau = angle.y;
    unitVector.set(std::cos(theta), std::sin(theta) * std::cos(tau), std::sin(theta) * std::sin(tau));
}

// Row-major 3x3 inverse by cofactors; the determinant must not be zero. The caller here passes
// three orthonormal axes, whose determinant has magnitude 1.
void invert(const double in[9], double out[9]) {
    const double det = in[0] * (in[4] * in[8] - in[5] * in[7]) -
                       in[3] * (in[1] * in[8] - in[2] * in[7]) +
                       in[6] * (in[1] * in[5] - in[2] * in[4]);
    out[0] = (in[4] * in[8] - in[5] * in[7]) / det;
    out[1] = -(in[1] * in[8] - in[2] * in[7]) / det;
    out[2] = (in[1] * in[5] - in[2] * in[4]) / det;
    out[3] = -(in[3] * in[8] - in[5] * in[6]) / det;
    out[4] = (in[0] * in[8] - in[2] * in[6]) / det;
    out[5] = -(in[0] * in[5] - in[2] * in[3]) / det;
    out[6] = (in[3] * in[7] - in[4] * in[6]) / det;
    out[7] = -(in[0] * in[7] - in[1] * in[6]) / det;
    out[8] = (in[0] * in[4] - in[1] * in[3]) / det;
}

void ThetaTauBuilder::build(const Vector3& u, const Vector3& p1, const Vector3& p2,
                            const Vector3& p3, Vector3& p4, double bondLength) const {
    // A zero vector would put p4 on top of p3 and leave the next step without an x axis.
    if (u.getLength() < 0.01f)
        throw FatalError(framePoints(p1, p2, p3) + "\nunitVector=" + point(u), -1);

    Vector3 xAxis = p2 - p3;  // from the current Cα back to the previous one
    // Normal of the plane through the three points. When they lie on one line it vanishes,
    // normalise refuses it and the build throws, since the torsion has no reference plane.
    Vector3 zAxis = (p3 - p2) % (p1 - p2);
    Vector3 yAxis;
    bool ok = normalise(xAxis) && normalise(zAxis);
    if (ok) {
        yAxis = xAxis % zAxis;
        ok = normalise(yAxis);
    }
    if (!ok) throw FatalError(framePoints(p1, p2, p3), -1);

    // The axes are the rows of m, so solving m * d = u gives the direction whose components along
    // them are u. With p1 = (0,1,0), p2 = (0,0,0), p3 = (1,0,0), u = (0,0,1) and length 3.8, p4 is
    // (1,0,3.8).
    const double m[9] = {xAxis.x, xAxis.y, xAxis.z, yAxis.x, yAxis.y,
                         yAxis.z, zAxis.x, zAxis.y, zAxis.z};
    double mi[9];
    invert(m, mi);
    const double d[3] = {mi[0] * u.x + mi[1] * u.y + mi[2] * u.z,
                         mi[3] * u.x + mi[4] * u.y + mi[5] * u.z,
                         mi[6] * u.x + mi[7] * u.y + mi[8] * u.z};
    // Rounded through float, as the seed bonds are, so equal lengths stay equal along the chain.
    const double len = static_cast<float>(bondLength);
    p4.set(static_cast<float>(p3.x + len * d[0]), static_cast<float>(p3.y + len * d[1]),
           static_cast<float>(p3.z + len * d[2]));
}

double ThetaTauBuilder::bondLengthAt(int bond, bool listCoversChain) const {
    if (!listCoversChain || bond < 0 || bond >= static_cast<int>(presetBondLengths.size()))
        return kDefaultBondLength;
    const double len = presetBondLengths[bond];
    return len > 0 ? len : kDefaultBondLength;
}

// Vector i places point i+1, so points up to start stay and later ones are rebuilt. For n = 6 and
// start = 3, vectors 3 and 4 place points 4 and 5. With start above 2, the points start-2 to start
// must already be valid.
void ThetaTauBuilder::build(const std::string&, std::vector<Vector3>& unitVectors, int start,
                            std::vector<Vector3>& structure) {
    const int n = static_cast<int>(structure.size());
    // The last step reads vector n-2, hence the need for n-1 of them.
    if (n > 1 && static_cast<int>(unitVectors.size()) < n - 1) {
        std::ostringstream msg;
        msg << "ThetaTauBuilder: " << unitVectors.size() << " unit vectors for a chain of " << n
            << " residues (needs " << n - 1 << ")";
        throw FatalError(msg.str(), -1);
    }
    // The first three points have no full frame before them, so they are laid in the xy plane.
    // Entries 0 and 1 of unitVectors are overwritten, which means the caller's first two angle
    // pairs have no effect.
    if (start <= 2) {
        // A negative start has no preset entry of its own: both first bonds take 3.8.
        const double len = bondLengthAt(start, true);
        const float l = static_cast<float>(len);
        // Draws once per seeding, even for very short chains, so each such call advances the
        // shared random() sequence and may give a different angle.
        const int k = static_cast<int>(random() % thetaPoolSize);
        const double alpha = thetaPool[k];
        // The first bond runs along +x, so turning by 180 degrees minus alpha leaves alpha between
        // the bonds. For alpha = 90 the third point is (0, l, 0).
        const double theta0 = M_PI - alpha * M_PI / 180.0;
        // Short chains keep only the points and vectors they have room for.
        if (unitVectors.size() > 0) unitVectors[0].set(1.0f, 0.0f, 0.0f);
        const Vector3 u1(static_cast<float>(std::cos(theta0)), static_cast<float>(std::sin(theta0)),
                         0.0f);
        if (unitVectors.size() > 1) unitVectors[1] = u1;
        if (n > 0) structure[0].set(-l, 0.0f, 0.0f);
        if (n > 1) structure[1].set(0.0f, 0.0f, 0.0f);
        if (n > 2) structure[2] = structure[1] + u1 * l;
        // Extension resumes from the third seeded point.
        start = 2;
    }
    // Presets are used here only if there is one for each of the n-1 bonds: a chain of 10 needs at
    // least 9 entries.
    const bool perBond = static_cast<int>(presetBondLengths.size()) > n - 2;
    for (int i = start; i <= n - 2; ++i)
        build(unitVectors[i], structure[i - 2], structure[i - 1], structure[i], structure[i + 1],
              bondLengthAt(i, perBond));
}

void ThetaTauBuilder::build(const std::string& seq, std::vector<Vector3>& unitVectors,
                            std::vector<Vector3>& structure) {
    build(seq, unitVectors, 0, structure);
}

// The unit vectors are a local copy, so the seeding that overwrites the first two does not reach
// the caller's angles.
void ThetaTauBuilder::build(const std::string& seq, const std::vector<Vector2>& angles, int start,
                            std::vector<Vector3>& structure) {
    if (seq.size() != angles.size() || seq.size() != structure.size())
        throw FatalError("inconsistency between protein seq size and structural size", -1);
    std::vector<Vector3> unitVectors(angles.size());
    for (std::size_t i = 0; i < angles.size(); ++i) thetaTau2XYZ(angles[i], unitVectors[i]);
    build(seq, unitVectors, start, structure);
}

void ThetaTauBuilder::build(const std::string& seq, const std::vector<Vector2>& angles,
                            std::vector<Vector3>& structure) {
    build(seq, angles, 0, structure);
}

// For m_aligned 0 0 1 1 0 1 0 0, head is 2 and tail 5: points 2-5 come from InitCAs, including
// unmarked residue 4, then 6 and 7 are built forward and 1 and 0 backward. InitCAs is taken by
// value, so it may be a copy of structure itself.
void ThetaTauBuilder::build_final(const std::string&, const std::vector<Vector2>& angles,
                                  std::vector<Vector3>& structure,
                                  const std::vector<double>& bondlenList,
                                  const std::vector<int>& m_aligned,
                                  std::vector<Vector3> InitCAs) const {
    const int n = static_cast<int>(structure.size());
    // Throws, so the code after a failed check relies on control not coming back.
    auto fail = [](const std::string& what) {
        throw FatalError("ThetaTauBuilder::build_final: " + what, -1);
    };
    auto sizeError = [&](const char* list, std::size_t have) {
        std::ostringstream msg;
        msg << list << " holds " << have << " entries for a chain of " << n << " residues";
        fail(msg.str());
    };
    if (m_aligned.size() < static_cast<std::size_t>(n)) sizeError("m_aligned", m_aligned.size());
    if (angles.size() < static_cast<std::size_t>(n)) sizeError("the angle list", angles.size());

    int head = -1;
    int tail = -1;
    for (int i = 0; i < n; ++i) {
        if (m_aligned[i] != 1) continue;
        if (head < 0) head = i;
        tail = i;
    }
    if (head < 0) fail("no residue is marked as kept");
    // Entries past tail are not read, so InitCAs may be shorter than the chain.
    if (InitCAs.size() <= static_cast<std::size_t>(tail)) sizeError("InitCAs", InitCAs.size());

    // Each extension step stands on the three Cα before it; they must exist
    // before the step runs, or it would extend from stale coordinates.
    const bool forward = tail <= n - 2;
    const bool backward = head >= 1;
    std::ostringstream block;
    block << "the kept block " << head << "-" << tail << " of " << n << " residues";
    if (forward && tail - head < 2)
        fail(block.str() + " is too short to extend forward (it needs 3 residues)");
    if (backward && head > n - 3)
        fail(block.str() + " starts too close to the chain end to extend backward");

    // A bond takes the mark of its lower-numbered residue: mark 0 gives 3.8, any other mark reads
    // bondlenList, whose value is used as it stands. The length check runs only when an entry is
    // needed.
    auto bondLength = [&](int bond) {
        if (m_aligned[bond] == 0) return kDefaultBondLength;
        if (bond >= static_cast<int>(bondlenList.size())) {
            std::ostringstream msg;
            msg << "bondlenList holds " << bondlenList.size() << " entries, bond " << bond
                << " needs one";
            fail(msg.str());
        }
        return bondlenList[bond];
    };

    for (int i = head; i <= tail; ++i) structure[i] = InitCAs[i];

    Vector3 u;
    // The first pass stands on tail-2 to tail, all inside the block; later passes stand partly on
    // points just built. Nothing runs when tail is the last residue.
    for (int idx = tail; idx <= n - 2; ++idx) {
        thetaTau2XYZ(angles[idx], u);
        build(u, structure[idx - 2], structure[idx - 1], structure[idx], structure[idx + 1],
              bondLength(idx));
    }
    // For j = 2 this places point 1 from points 4, 3 and 2, with theta from entry 2 and tau from
    // entry 3. A torsion reads the same from either end, so no sign change is needed.
    for (int j = head; j >= 1; --j) {
        // Read backwards, the torsion that places Cα j-1 is the one stored at j+1.
        thetaTau2XYZ(Vector2(angles[j].x, angles[j + 1].y), u);
        build(u, structure[j + 2], structure[j + 1], structure[j], structure[j - 1],
              bondLength(j - 1));
    }
}
