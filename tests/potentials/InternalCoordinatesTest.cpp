/*
 * Checks the geometry that turns positions into bond lengths, angles and torsions, and back again.
 * The free functions angle and torsion are pinned on points with known answers and then serve as
 * the measure for xyzatm, which places a point from its references. The same round trip is run
 * through a protein's atoms, where calAtomzcrd measures and xyzatm1 places. A last case counts
 * close contacts between residues. Angles are in degrees, and a refused placement shows in the
 * return value.
 */
#include "potentials/protein.h"
#include "potentials/xyzatm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps the array so that points can stand in a braced list walked by a range-for, which cannot
// deduce a bare array as its element type.
struct P {
    double v[3];
};

TEST(InternalGeometry, AnglesAndTorsionsOfKnownPoints) {
    const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    EXPECT_DOUBLE_EQ(angle(x, o, y), 90.0);
    EXPECT_EQ(angle(o, o, y), 0.0);  // a equal to b
    const struct {
        double d[3];
        double expected;
    } cases[] = {
        {{1, 0, 1}, 0.0},     // cis
        {{-1, 0, 1}, 180.0},  // trans
        {{0, 1, 1}, 90.0},    // d turned by +90 degrees about b-c
        {{0, -1, 1}, -90.0},
        {{1, 1, 1}, 45.0},
    };
    // The axis runs from o to z and x marks zero, so the torsion is the direction of d in the xy
    // plane: {1, 1, 1} gives atan2(1, 1) = 45 degrees.
    for (const auto& c : cases) EXPECT_NEAR(torsion(x, o, z, c.d), c.expected, 1e-12) << c.expected;
    EXPECT_EQ(torsion(x, o, x, z), 0.0);  // collinear: no plane
}

TEST(InternalGeometry, RoundingNeverGivesNaN) {
    // Collinear and coinciding directions put the cosine at 1 up to rounding.
    int nan = 0;
    for (int k = 1; k <= 300; ++k) {
        const double o[3] = {0.01 * k, -0.02 * k, 0.3};
        const double a[3] = {o[0] + 0.1 * k, o[1] + 0.3 * k, o[2] + 0.7 * k};
        const double c[3] = {o[0] + 0.2 * k, o[1] + 0.6 * k, o[2] + 1.4 * k};
        const double d[3] = {c[0] + 0.3 * k, c[1] + 0.9 * k, c[2] + 2.1 * k + 1e-3};
        const double values[] = {angle(a, o, c), angle(o, a, c), torsion(o, a, c, d), torsion(d, c, a, o)};
        for (double v : values) nan += std::isnan(v);
        // Near a cosine of 1 the arccosine turns a rounding error of 1e-16 into roughly 1e-6
        // degrees, so a much tighter tolerance could fail.
        EXPECT_NEAR(angle(a, o, c), 0.0, 1e-5);
        EXPECT_NEAR(angle(o, a, c), 180.0, 1e-5);
    }
    EXPECT_EQ(nan, 0);
}

TEST(InternalGeometry, PlacementOfAtomsWithFewerReferences) {
    const double xa[3] = {1, 2, 3};
    const double ag[3] = {1.5, 109.5, 60.0};
    double xi[3] = {9, 9, 9};
    EXPECT_TRUE(xyzatm(xi, nullptr, nullptr, nullptr, ag, 0));
    EXPECT_EQ(xi[0], 0.0);
    EXPECT_EQ(xi[2], 0.0);
    EXPECT_TRUE(xyzatm(xi, xa, nullptr, nullptr, ag, 0));
    EXPECT_EQ(xi[0], 1.0);
    // One reference: the atom goes up the z axis by the bond length, 3 + 1.5 = 4.5.
    EXPECT_EQ(xi[2], 4.5);
    // Two references: the bond length and the angle hold, whatever the plane.
    for (const P& b : {P{{1, 2, 1.5}}, P{{2.5, 0.5, 3.7}}, P{{-1, 2, 3}}}) {
        // Seen from xa, b lies along z, then oblique, then along x, so a perpendicular built from
        // one fixed axis would break down in some case.
        ASSERT_TRUE(xyzatm(xi, xa, b.v, nullptr, ag, 0));
        EXPECT_NEAR(std::sqrt(distance2(xi, xa)), 1.5, 1e-12);
        EXPECT_NEAR(angle(xi, xa, b.v), 109.5, 1e-10);
    }
}

// Internal coordinates measured on a point place it again, for the torsion
// form and for the second-angle form on either side.
TEST(InternalGeometry, MeasuredCoordinatesPlaceTheAtomWhereItWas) {
    OsselProtein p;
    p.addRes("ALA");
    const double pos[5][3] = {{0.0, 0.0, 0.0}, {1.46, 0.0, 0.0}, {2.0, 1.42, 0.0}, {3.2, 1.6, 0.4}, {1.9, -0.8, 1.2}};
    for (int i = 0; i < 5; ++i) {
        p.atoms[i].setx(pos[i]);
        p.atoms[i].setfilled(true);
    }
    // The first two points mirror each other in the plane z = 0, which holds N, CA and C. Their
    // bond length and both angles agree, so the second-angle form can tell them apart by the flag
    // alone: z above 0 gives a positive torsion and -1, z below 0 gives 1.
    const double sides[][3] = {{1.9, -0.8, 1.2}, {1.9, -0.8, -1.2}, {0.7, 2.1, 0.9}, {2.5, 0.3, -2.0}};
    for (const auto& side : sides)
        for (int flag : {0, 1, -1}) {
            // CB (4) from CA (1), N (0) and C (2).
            const int iz[4] = {1, 0, 2, flag};
            // Set afresh for each pass because calAtomzcrd corrects the sign of a nonzero flag to
            // the side it measured.
            p.atoms[4].setint(iz);
            p.atoms[4].setx(side);
            p.calAtomzcrd(4);
            if (flag != 0) {
                EXPECT_EQ(p.atoms[4].getint()[3], torsion(side, pos[1], pos[0], pos[2]) <= 0 ? 1 : -1);
            }
            p.atoms[4].setx(100, 100, 100);
            ASSERT_TRUE(p.atoms[4].xyzatm1(p.atoms));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.atoms[4].getx()[k], side[k], 1e-9) << flag;
        }
}

TEST(InternalGeometry, CollinearReferencesAreRefused) {
    // Seen from xa, off deviates from the line through xb by about 0.0135 degrees, inside the 0.05
    // limit.
    const double xa[3] = {0, 0, 0}, xb[3] = {1, 1, 1}, xc[3] = {2, 2, 2}, off[3] = {2, 2, 2.001};
    const double ag[3] = {1.5, 110.0, 120.0};
    struct Case {
        const double* xc;
        int chiral;
        const char* message;
    };
    const Case cases[] = {{xc, 0, "XYZATM -- Undefined Dihedral, Angle at Atom\n"},
                          {xa, 0, "XYZATM -- Undefined Dihedral, Angle at Atom\n"},  // coinciding
                          {xc, 1, "XYZATM --Defining Atoms Colinear at Atom\n"},
                          {off, -1, "XYZATM --Defining Atoms Colinear at Atom\n"}};  // within 0.05 degrees
    for (const Case& c : cases) {
        // Recognisable values, to show that a refused placement leaves xi as it was.
        double xi[3] = {7, 8, 9};
        testing::internal::CaptureStderr();
        EXPECT_FALSE(xyzatm(xi, xa, xb, c.xc, ag, c.chiral));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(xi[0], 7.0);
        EXPECT_EQ(xi[2], 9.0);
    }
}

TEST(InternalGeometry, PlacementNeedsFilledReferences) {
    OsselProtein p;
    p.addRes("GLY");
    for (int i = 0; i < 3; ++i) {
        // The square bends the three atoms off a line; collinear references would be refused for
        // another reason.
        p.atoms[i].setx(i, i * i, 1.0);
        p.atoms[i].setfilled(i != 1);
    }
    const int iz[4] = {2, 1, 0, 0};
    const double ag[3] = {1.23, 120.0, 180.0};
    p.atoms[3].setint(iz);
    p.atoms[3].setzcrd(ag);
    p.atoms[3].setx(5, 6, 7);
    EXPECT_FALSE(p.atoms[3].xyzatm1(p.atoms));
    EXPECT_FALSE(p.atoms[3].filled());
    EXPECT_EQ(p.atoms[3].getx()[0], 5.0);

    p.atoms[1].setfilled(true);
    ASSERT_TRUE(p.atoms[3].xyzatm1(p.atoms));
    EXPECT_TRUE(p.atoms[3].filled());
    EXPECT_NEAR(std::sqrt(p.distance2(3, 2)), 1.23, 1e-12);
    EXPECT_NEAR(p.angle(3, 2, 1), 120.0, 1e-10);
    EXPECT_NEAR(std::fabs(p.torsion(3, 2, 1, 0)), 180.0, 1e-9);
}

TEST(InternalGeometry, ClashesCountCloseAtomsOfDifferentResidues) {
    OsselProtein p;
    p.addRes("GLY");  // atoms 0-3
    p.addRes("GLY");  // atoms 4-7
    p.addRes("GLY");  // atoms 8-11
    for (int i = 0; i < p.natm; ++i) p.atoms[i].setx(10.0 * p.rseq[i], 0.0, 0.5 * (i % 4));
    EXPECT_EQ(p.calResclash(1), 0.0);  // within a residue the atoms are 0.5 apart
    EXPECT_EQ(p.calResclash(-1), 0.0);
    p.atoms[4].setx(1.5, 0.0, 0.0);  // residue 1's N beside residue 0: 1.5, 1.58, 1.80, 2.12 from its atoms
    EXPECT_EQ(p.calResclash(1), 3.0);
    EXPECT_EQ(p.calResclash(0), 3.0);
    EXPECT_EQ(p.calResclash(2), 0.0);
    p.atoms[8].setx(1.5, 0.0, 0.1);  // residue 2's N on top of that N, and near residue 0
    EXPECT_EQ(p.calResclash(2), 4.0);
    // Each close pair counts once in the total: residues 0-1 give 3, 0-2 give 3, 1-2 give 1.
    // Adding up the per-residue counts would give 14.
    EXPECT_EQ(p.calResclash(-1), 3.0 + 3.0 + 1.0);
}

}  // namespace
