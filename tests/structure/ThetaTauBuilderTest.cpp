/*
 * Checks that Cα chains built from (theta, tau) pairs measure back to those angles, and pins how
 * the builder handles start index, bond lengths and bad input. A typical test turns angles into
 * unit vectors with thetaTau2XYZ, lets ThetaTauBuilder place residue after residue, then reads the
 * angles off the result with measure and compares them through expectSameAngles. Reference shapes
 * come from double-precision helpers such as helix and place, so the library is not judged by its
 * own functions alone. The build_final tests share FinalFixture, a kinked reference trace with its
 * angles and bond lengths.
 */
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "GeometryTestUtil.h"
#include "common/FatalError.h"
#include "structure/TorsionHelpers.h"

using namespace geomtest;
typedef BALL::TVector2<float> V2;
typedef BALL::TVector3<float> V3;

namespace {

const double kDeg = M_PI / 180.0;

// (theta_i, tau_i) of a trace as the builder reads them: the interior angle at
// Cα i and the dihedral Cα i-2..i+1, both measured with the library helpers.
std::vector<V2> measure(const std::vector<V3>& ca) {
    // The dihedral at i needs residues i-2 to i+1, so entries 0, 1 and the last one keep (0, 0).
    // For ten residues, entries 2 to 8 are filled.
    std::vector<V2> angles(ca.size(), V2(0.0f, 0.0f));
    for (std::size_t i = 2; i + 1 < ca.size(); ++i) {
        // getAngle returns the turn between successive bonds, 0 for a straight chain, so its
        // supplement is the interior angle at i. DihedralAngle works in degrees and is scaled to
        // radians here.
        const double theta = M_PI - getAngle(ca[i - 1], ca[i], ca[i + 1]);
        const double tau = DihedralAngle(ca[i - 2], ca[i - 1], ca[i], ca[i + 1]) * kDeg;
        angles[i].set(static_cast<float>(theta), static_cast<float>(tau));
    }
    return angles;
}

// Shorter way round the circle between two angles at most one turn apart. For 179 and -179 degrees
// the plain difference is 358 and the result is 2, so torsions on either side of the ±180 seam
// still compare as close.
double angleGap(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 2 * M_PI - d);
}

void expectSameAngles(const std::vector<V2>& want, const std::vector<V2>& got, double tol) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 2; i + 1 < want.size(); ++i) {
        EXPECT_NEAR(want[i].x, got[i].x, tol) << "theta at " << i;
        EXPECT_LT(angleGap(want[i].y, got[i].y), tol) << "tau at " << i;
    }
}

std::vector<V3> toTrace(const std::vector<P3>& pts) {
    std::vector<V3> out;
    for (const P3& p : pts) out.push_back(toV(p));
    return out;
}

// Angle pairs of a double-precision trace, measured independently of the library.
std::vector<V2> exactAngles(const std::vector<P3>& ca) {
    // Unlike measure, this also stores theta at index 1, where no dihedral exists and tau stays 0.
    // Placing residue 0 by backward extension in build_final needs that angle.
    std::vector<V2> angles(ca.size(), V2(0.0f, 0.0f));
    for (std::size_t i = 1; i + 1 < ca.size(); ++i) {
        const double theta = interiorAngle(ca[i - 1], ca[i], ca[i + 1]);
        const double tau = i >= 2 ? dihedral(ca[i - 2], ca[i - 1], ca[i], ca[i + 1]) : 0.0;
        angles[i].set(static_cast<float>(theta), static_cast<float>(tau));
    }
    return angles;
}

}  // namespace

TEST(ThetaTauBuilder, ThetaTau2XYZ) {
    V3 u;
    for (float tau : {-2.0f, 0.0f, 1.3f}) {
        thetaTau2XYZ(V2(0.0f, tau), u);
        EXPECT_FLOAT_EQ(u.x, 1.0f);
        EXPECT_FLOAT_EQ(u.y, 0.0f);
        EXPECT_FLOAT_EQ(u.z, 0.0f);
    }
    thetaTau2XYZ(V2(static_cast<float>(M_PI / 2), static_cast<float>(M_PI / 2)), u);
    EXPECT_NEAR(u.x, 0.0, 1e-7);
    EXPECT_NEAR(u.y, 0.0, 1e-7);
    EXPECT_NEAR(u.z, 1.0, 1e-7);
}

TEST(ThetaTauBuilder, InvertGivesTheInverse) {
    const double m[9] = {2, -1, 0.5, 0.3, 4, 1, -2, 0.7, 3};
    double mi[9];
    invert(m, mi);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m[3 * r + k] * mi[3 * k + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-14);
        }
}

TEST(ThetaTauBuilder, ThetaPoolIsSortedWithTheExpectedSpread) {
    EXPECT_DOUBLE_EQ(thetaPool[0], 76.9);
    EXPECT_DOUBLE_EQ(thetaPool[thetaPoolSize - 1], 150.4);
    EXPECT_TRUE(std::is_sorted(thetaPool, thetaPool + thetaPoolSize));
    const int expected[] = {2, 22, 61, 48, 83, 70, 46, 14, 1};  // 70-80, 80-90, ... 150-160
    int counts[9] = {};
    double sum = 0;
    for (double a : thetaPool) {
        // Maps an angle to its ten-degree band: 76.9 gives 7 - 7 = 0 and 150.4 gives 15 - 7 = 8.
        // The end values and sort order checked above are what keep the index within the nine
        // counters.
        ++counts[static_cast<int>(a / 10) - 7];
        sum += a;
    }
    for (int b = 0; b < 9; ++b) EXPECT_EQ(counts[b], expected[b]) << "band " << 70 + 10 * b;
    EXPECT_NEAR(sum / thetaPoolSize, 113.8, 0.05);
    // The bands add up to 347 entries, so this is index 173. The first four bands hold 133 entries
    // and the fifth reaches 216, which puts it between 110 and 120.
    EXPECT_DOUBLE_EQ(thetaPool[thetaPoolSize / 2], 115.6);
}

TEST(ThetaTauBuilder, PlacementStepHitsLengthAngleAndTorsion) {
    ThetaTauBuilder b;
    const V3 p1(1.2f, -0.4f, 2.0f), p2(0.1f, 0.3f, -0.2f), p3(3.0f, 1.0f, 0.5f);
    const double cases[][3] = {{1.6, 0.9, 3.8}, {2.1, -2.5, 3.3}, {0.5, 3.1, 4.2}};
    for (const auto& c : cases) {
        V3 u, p4;
        thetaTau2XYZ(V2(static_cast<float>(c[0]), static_cast<float>(c[1])), u);
        b.build(u, p1, p2, p3, p4, c[2]);
        const P3 want = place(toP3(p1), toP3(p2), toP3(p3), c[2], c[0], c[1]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p4[k], want[k], 2e-5);
    }
}

TEST(ThetaTauBuilder, RandomAnglesMeasureBack) {
    // A fixed seed repeats the same chain on each run. Theta stays 0.4 rad away from 0 and pi,
    // since near those values three residues fall almost on a line and the dihedral becomes
    // ill-defined; tau covers the whole circle.
    srand48(11);
    const int n = 60;
    std::vector<V2> angles(n, V2(0.0f, 0.0f));
    for (int i = 0; i < n; ++i)
        angles[i].set(static_cast<float>(0.4 + drand48() * (M_PI - 0.8)),
                      static_cast<float>(-M_PI + drand48() * 2 * M_PI));
    std::vector<V3> ca(n);
    ThetaTauBuilder b;
    b.build(std::string(n, 'A'), angles, ca);
    for (int i = 0; i + 1 < n; ++i) EXPECT_NEAR(ca[i].getDistance(ca[i + 1]), 3.8, 2e-5);
    expectSameAngles(angles, measure(ca), 2e-4);
}

TEST(ThetaTauBuilder, IdealHelixAndStrandAreRebuilt) {
    struct Shape {
        const char* name;
        double r, rise, turn;
        double theta, tau;  // expected Cα angles in degrees
    };
    // alpha helix: 3.6 residues per turn, 1.5 Å rise; strand: a flat 2-fold
    // zigzag with a slight twist.
    const Shape shapes[] = {{"helix", 2.3, 1.5, 100 * kDeg, 91, 50},
                            {"strand", 1.0, 3.32, 190 * kDeg, 118, -168}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const int n = 24;
        const std::vector<P3> ideal = helix(n, s.r, s.rise, s.turn);
        const std::vector<V2> angles = exactAngles(ideal);
        EXPECT_NEAR(angles[5].x / kDeg, s.theta, 1.0);
        EXPECT_LT(angleGap(angles[5].y, s.tau * kDeg), 1 * kDeg);

        ThetaTauBuilder b;
        // One entry for each of the n - 1 bonds, the count at which the builder uses them along
        // the whole chain. The fresh start gives bonds 0 and 1 the same length, which fits here
        // because all bonds of an ideal helix are equal.
        for (int i = 0; i + 1 < n; ++i) b.presetBondLengths.push_back(norm(sub(ideal[i + 1], ideal[i])));
        std::vector<V3> unitVectors(n), ca(n);
        for (int i = 0; i < n; ++i) thetaTau2XYZ(angles[i], unitVectors[i]);
        b.build("", unitVectors, ca);
        expectSameAngles(angles, measure(ca), 2e-4);
        // From residue 1 on the shape is fixed by the angles (the fresh start
        // draws its first bond angle): equal distances and torsions mean the
        // same chain up to a rigid motion.
        for (int i = 1; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                EXPECT_NEAR(ca[i].getDistance(ca[j]), norm(sub(ideal[i], ideal[j])), 1e-4);
    }
}

TEST(ThetaTauBuilder, FreshStartForStartsBelowThree) {
    const int n = 10;
    std::vector<V3> unitVectors(n);
    for (auto& u : unitVectors) thetaTau2XYZ(V2(1.6f, 0.9f), u);
    for (int start : {-1, 0, 1, 2}) {
        SCOPED_TRACE(start);
        std::vector<V3> ca(n, V3(50.0f, 50.0f, 50.0f));
        ThetaTauBuilder b;
        b.presetBondLengths = {3.0, 3.5, 4.0, 3.6};  // fewer than n-1: only the entry at start counts
        // A negative start has no entry to look up and falls back to 3.8; starts 0, 1 and 2 take
        // 3.0, 3.5 and 4.0 for both of the first two bonds.
        const double len = start < 0 ? 3.8 : b.presetBondLengths[start];
        // Seeding twice with the same value lets the test draw k first and the build draw it
        // again, so the random first angle can be predicted. This holds as long as that pick is
        // the build's first call to random().
        srandom(77);
        const long k = random() % thetaPoolSize;
        srandom(77);
        std::vector<V3> uv = unitVectors;
        b.build("", uv, start, ca);

        // A fresh start fixes the frame: residue 1 at the origin, residue 0 on the negative x
        // axis, and residue 2 in the xy plane on the positive y side.
        EXPECT_FLOAT_EQ(ca[0].x, static_cast<float>(-len));
        EXPECT_EQ(ca[0].y, 0.0f);
        EXPECT_EQ(ca[1], V3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(ca[2].z, 0.0f);
        EXPECT_GT(ca[2].y, 0.0f);
        EXPECT_NEAR(ca[1].getDistance(ca[2]), len, 1e-5);
        EXPECT_NEAR((M_PI - getAngle(ca[0], ca[1], ca[2])) / kDeg, thetaPool[k], 1e-3);
        // The build overwrites the first two unit vectors to match the start it drew, which is why
        // each round works on a copy of unitVectors.
        EXPECT_EQ(uv[0], V3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(uv[1].x, std::cos(M_PI - thetaPool[k] * kDeg), 1e-6);
        for (int i = 2; i < n - 1; ++i) EXPECT_NEAR(ca[i].getDistance(ca[i + 1]), 3.8, 1e-5);
    }
}

TEST(ThetaTauBuilder, RebuildFromLaterStartKeepsTheHead) {
    const int n = 10;
    std::vector<V3> uv(n), ca(n);
    for (auto& u : uv) thetaTau2XYZ(V2(1.6f, 0.9f), u);
    ThetaTauBuilder b;
    b.build("", uv, ca);
    const std::vector<V3> before = ca;
    // Unit vector i steers the bond from residue i to i + 1, so changing entry 3 moves residue 4
    // while residues 0 to 3 must stay exactly equal.
    thetaTau2XYZ(V2(2.0f, -1.0f), uv[3]);
    b.build("", uv, 3, ca);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(ca[i], before[i]);
    EXPECT_GT(ca[4].getDistance(before[4]), 0.1f);
    EXPECT_NEAR(M_PI - getAngle(ca[2], ca[3], ca[4]), 2.0, 1e-4);

    // From residue n - 1 on there is nothing left to place, so these starts must leave the chain
    // as it is, even when start lies beyond its end.
    for (int start : {n - 1, n + 3}) {
        std::vector<V3> again = ca;
        b.build("", uv, start, again);
        EXPECT_EQ(again, ca);
    }
}

TEST(ThetaTauBuilder, PresetBondLengthsPerBond) {
    const int n = 8;
    std::vector<V3> uv(n), ca(n);
    for (auto& u : uv) thetaTau2XYZ(V2(1.9f, -2.2f), u);
    ThetaTauBuilder b;
    // Zero or negative entries mean no preset and give 3.8, as for bonds 3 and 5. Entry 1 (3.2)
    // goes unused, because the fresh start takes entry 0 for both of its bonds.
    b.presetBondLengths = {3.1, 3.2, 3.3, -1.0, 3.5, 0.0, 3.7};  // n-1 entries
    b.build("", uv, ca);
    const double want[] = {3.1, 3.1, 3.3, 3.8, 3.5, 3.8, 3.7};  // bonds 0 and 1 take entry 0
    for (int i = 0; i + 1 < n; ++i) EXPECT_NEAR(ca[i].getDistance(ca[i + 1]), want[i], 1e-5) << i;

    b.presetBondLengths.pop_back();  // n-2 entries: ignored past the fresh start
    b.build("", uv, ca);
    for (int i = 2; i + 1 < n; ++i) EXPECT_NEAR(ca[i].getDistance(ca[i + 1]), 3.8, 1e-5) << i;
    EXPECT_NEAR(ca[0].getDistance(ca[1]), 3.1, 1e-5);
}

TEST(ThetaTauBuilder, DegenerateStepsAreFatal) {
    ThetaTauBuilder b;
    V3 p4;
    try {
        b.build(V3(0.0f, 0.0f, 0.0f), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), p4, 3.8);
        FAIL() << "zero unit vector accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "p1=(1 0 0)\np2=(0 1 0)\np3=(0 0 1)\nunitVector=(0 0 0)");
        EXPECT_EQ(e.status(), -1);
    }
    const V3 u(1.0f, 0.0f, 0.0f);
    // The step needs a frame from the three earlier points: equal p2 and p3 leave no axis, and
    // points on one line leave no plane.
    const V3 frames[][3] = {{V3(1, 0, 0), V3(0, 1, 0), V3(0, 1, 0)},   // p2 = p3
                            {V3(0, 0, 0), V3(1, 1, 1), V3(2, 2, 2)}};  // collinear
    for (const auto& f : frames) {
        try {
            b.build(u, f[0], f[1], f[2], p4, 3.8);
            FAIL() << "degenerate frame accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("p1=", 0), 0u);
            EXPECT_EQ(std::string(e.what()).find("unitVector"), std::string::npos);
        }
    }
}

TEST(ThetaTauBuilder, SizeMismatchesAreFatal) {
    ThetaTauBuilder b;
    std::vector<V2> angles(5, V2(1.6f, 0.9f));
    std::vector<V3> ca(5);
    try {
        b.build("AAAA", angles, ca);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "inconsistency between protein seq size and structural size");
    }
    std::vector<V3> uv(3);
    EXPECT_THROW(b.build("", uv, ca), FatalError);
}

TEST(ThetaTauBuilder, BaseBuildsAreStubs) {
    StructureBuilder base;
    base.setProteinName("1abc");
    EXPECT_EQ(base.mProteinName, "1abc");
    std::vector<V2> angles;
    std::vector<V3> pts;
    BALL::Protein* protein = nullptr;
    EXPECT_THROW(base.build("", angles, pts), FatalError);
    EXPECT_THROW(base.build("", angles, &protein), FatalError);
    EXPECT_THROW(base.build("", angles, 0, pts), FatalError);
    try {
        // ThetaTauBuilder inherits this overload, so the call ends in the base class stub, as the
        // message shows.
        ThetaTauBuilder().build("", angles, 0, &protein);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(),
                     "function StructureBuilder::build(string& seq, vector<Vector2 >& angles,int "
                     "start, Protein** protein) not implemented yet!");
    }
}

namespace {

struct FinalFixture {
    int n = 16;
    std::vector<P3> ideal;
    std::vector<V3> initCAs;
    std::vector<V2> angles;
    std::vector<double> bondlen;
    FinalFixture() {
        // A helix with a kink, so forward and backward extension both have shape to get right.
        ideal = helix(n, 2.3, 1.5, 100 * kDeg);
        // Placing residue i sets the angle at i - 1 to 115 + i degrees (124 at i = 9, 130 at i =
        // 15), with bonds of 3.7 where the helix has about 3.83. Both differ from the default 3.8,
        // so a test can tell a given length from the default.
        for (int i = 9; i < n; ++i)
            ideal[i] = place(ideal[i - 3], ideal[i - 2], ideal[i - 1], 3.7, (115 + i) * kDeg, -150 * kDeg);
        initCAs = toTrace(ideal);
        angles = exactAngles(ideal);
        for (int i = 0; i + 1 < n; ++i) bondlen.push_back(norm(sub(ideal[i + 1], ideal[i])));
    }
};

}  // namespace

TEST(ThetaTauBuilder, BuildFinalExtendsBothWaysFromTheKeptBlock) {
    FinalFixture f;
    std::vector<int> aligned(f.n, 0);
    // The kept block runs from the first to the last residue marked 1 and is copied from initCAs;
    // the rest is rebuilt outwards from both of its ends.
    for (int i = 5; i <= 9; ++i) aligned[i] = 1;
    aligned[7] = 0;  // inside the block: copied all the same
    std::vector<V3> ca(f.n);
    ThetaTauBuilder().build_final("", f.angles, ca, f.bondlen, aligned, f.initCAs);
    for (int i = 5; i <= 9; ++i) EXPECT_EQ(ca[i], f.initCAs[i]);
    // Rebuilt bonds outside the block take 3.8 (unmarked), so compare shape by angles.
    expectSameAngles(f.angles, measure(ca), 2e-4);
    // Bond 9 leaves a marked residue and keeps its length; the unmarked ones take 3.8.
    EXPECT_NEAR(ca[9].getDistance(ca[10]), f.bondlen[9], 1e-4);
    // Bond i takes its length by the mark of residue i. Bond 4 leads into the kept block but
    // leaves unmarked residue 4, so it is 3.8; bonds 5 to 8 lie inside the block and are copied.
    for (int i : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14})
        EXPECT_NEAR(ca[i].getDistance(ca[i + 1]), 3.8, 1e-4) << i;

    // Marked everywhere except the ends: every bond takes its given length and the chain comes back.
    std::fill(aligned.begin(), aligned.end(), 1);
    aligned[0] = aligned[1] = 2;  // non-zero but not 1: rebuilt, with the given lengths
    aligned[f.n - 1] = aligned[f.n - 2] = 2;
    ThetaTauBuilder().build_final("", f.angles, ca, f.bondlen, aligned, f.initCAs);
    for (int i = 0; i < f.n; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ca[i][k], f.initCAs[i][k], 1e-4) << i;
}

TEST(ThetaTauBuilder, BuildFinalBlockAtTheEnds) {
    FinalFixture f;
    // The block covers the whole chain, then the tail end, then the head end, so that no
    // extension, the backward one or the forward one has to run.
    struct Case {
        int head, tail;
    } cases[] = {{0, 15}, {4, 15}, {0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.head << "-" << c.tail);
        // Outside the block 2: rebuilt with the given lengths, so the chain comes back whole.
        std::vector<int> aligned(f.n, 2);
        for (int i = c.head; i <= c.tail; ++i) aligned[i] = 1;
        std::vector<V3> ca(f.n, V3(99.0f, 99.0f, 99.0f));
        // Poison the angles an extension that must not run would read first.
        std::vector<V2> angles = f.angles;
        // NaN spreads into coordinates computed from it, and EXPECT_NEAR fails on NaN, so an
        // extension that ran by mistake would be noticed.
        if (c.tail == f.n - 1) angles[f.n - 2].set(NAN, NAN);
        if (c.head == 0) angles[1].set(NAN, NAN);
        ThetaTauBuilder().build_final("", angles, ca, f.bondlen, aligned, f.initCAs);
        for (int i = 0; i < f.n; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(ca[i][k], f.initCAs[i][k], 1e-4) << i;
    }
}

TEST(ThetaTauBuilder, BuildFinalRefusesInputItCannotUse) {
    FinalFixture f;
    struct Case {
        const char* name;
        int head, tail;
        std::size_t angles, bondlen, aligned, init;
    } cases[] = {
        {"no kept residue", -1, -1, 16, 15, 16, 16},
        {"block too short to extend forward", 5, 6, 16, 15, 16, 16},
        {"block ends at 1", 0, 1, 16, 15, 16, 16},
        {"head too close to the end", 14, 15, 16, 15, 16, 16},
        {"short angle list", 4, 10, 15, 15, 16, 16},
        {"short m_aligned", 4, 10, 16, 15, 15, 16},
        {"short InitCAs", 4, 10, 16, 15, 16, 9},
        {"short bond list", 4, 15, 16, 2, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> aligned(c.aligned, 0);
        // With head and tail at -1 the loop runs zero times and no residue is kept. The second
        // bound keeps the writes inside a shortened list.
        for (int i = std::max(c.head, 0); i <= c.tail && i < static_cast<int>(c.aligned); ++i) aligned[i] = 1;
        // Non-zero marks on residues 0 to 2 ask for the given lengths of bonds 0 to 2, but the
        // list holds two entries, so bond 2 has none. With marks of 0 these bonds would take the
        // default 3.8 instead.
        if (std::string(c.name) == "short bond list") aligned[0] = aligned[1] = aligned[2] = 3;
        std::vector<V2> angles(f.angles.begin(), f.angles.begin() + c.angles);
        std::vector<double> bondlen(f.bondlen.begin(), f.bondlen.begin() + c.bondlen);
        std::vector<V3> init(f.initCAs.begin(), f.initCAs.begin() + c.init);
        std::vector<V3> ca(f.n);
        try {
            ThetaTauBuilder().build_final("", angles, ca, bondlen, aligned, init);
            FAIL() << "accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("ThetaTauBuilder::build_final: ", 0), 0u) << e.what();
        }
    }
}
