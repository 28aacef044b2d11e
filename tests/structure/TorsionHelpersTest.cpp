/*
 * Pins the results of the torsion helpers on small inputs that can be checked by hand: dihedral
 * and bond angles, rounding of torsions to tens of degrees, parsing of number ranges, and sorting
 * of atoms by name. The dihedral is also compared with a double-precision reference on random
 * points. Several tests fix how failure is reported: 360 for an undefined dihedral, the pair
 * (-360, -360) for an undefined backbone, and false with a message on stderr for a field that
 * cannot be parsed.
 */
#include "structure/TorsionHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include <BALL/KERNEL/atom.h>
#include <BALL/KERNEL/residue.h>

#include "GeometryTestUtil.h"

using namespace geomtest;
typedef BALL::TVector3<float> V3;

TEST(TorsionHelpers, DihedralAngleKnownCases) {
    const V3 a(1, 0, 0), b(0, 0, 0), c(0, 1, 0);
    // Fixes the sign convention: with a on the +x side of the axis from b to c, which points along
    // +y, a fourth point towards +z gives -90 and one towards -z gives 90.
    EXPECT_NEAR(DihedralAngle(a, b, c, V3(0, 1, 1)), -90.0, 1e-12);
    EXPECT_NEAR(DihedralAngle(a, b, c, V3(0, 1, -1)), 90.0, 1e-12);
    EXPECT_EQ(DihedralAngle(a, b, c, V3(1, 1, 0)), 0.0);
    EXPECT_NEAR(std::fabs(DihedralAngle(a, b, c, V3(-1, 1, 0))), 180.0, 1e-12);
}

TEST(TorsionHelpers, DihedralAngleUndefinedIs360) {
    const V3 cases[][4] = {
        {V3(1, 0, 0), V3(0, 0, 0), V3(0, 0, 0), V3(0, 1, 1)},  // v2 = v3
        {V3(2, 0, 0), V3(1, 0, 0), V3(0, 0, 0), V3(0, 1, 1)},  // v1, v2, v3 on one line
        {V3(1, 1, 0), V3(1, 0, 0), V3(1, 0, 0), V3(0, 1, 1)},  // v1 = v2 ... and v2 = v3
        {V3(1, 1, 0), V3(0, 0, 0), V3(0, 1, 0), V3(0, 2, 0)},  // v2, v3, v4 on one line
        {V3(0, 0, 0), V3(0, 0, 0), V3(0, 1, 0), V3(1, 1, 0)},  // v1 = v2
    };
    // 360 lies outside the normal range of -180 to 180 and so cannot be mistaken for a measured
    // torsion.
    for (const auto& c : cases) EXPECT_EQ(DihedralAngle(c[0], c[1], c[2], c[3]), 360.0);
}

TEST(TorsionHelpers, DihedralAngleMatchesDoublePrecision) {
    srand48(5);
    for (int t = 0; t < 200; ++t) {
        V3 p[4];
        for (auto& v : p) v.set(drand48() * 20 - 10, drand48() * 20 - 10, drand48() * 20 - 10);
        const double want =
            dihedral(toP3(p[0]), toP3(p[1]), toP3(p[2]), toP3(p[3])) * 180.0 / M_PI;
        double d = std::fabs(DihedralAngle(p[0], p[1], p[2], p[3]) - want);
        // Differences wrap at a full turn: 179.9999 against -179.9999 gives 359.9998, which
        // becomes 0.0002.
        d = std::fmin(d, 360.0 - d);
        EXPECT_LT(d, 1e-3);
    }
}

TEST(TorsionHelpers, GetAngleIsTheSupplementOfTheBondAngle) {
    EXPECT_NEAR(getAngle(V3(1, 0, 0), V3(0, 0, 0), V3(0, 1, 0)), M_PI / 2, 1e-6);
    EXPECT_NEAR(getAngle(V3(-1, 0, 0), V3(0, 0, 0), V3(1, 0, 0)), 0.0, 1e-6);
    EXPECT_NEAR(getAngle(V3(1, 0, 0), V3(0, 0, 0), V3(1, 1e-3f, 0)), M_PI, 2e-3);
    EXPECT_ANY_THROW(getAngle(V3(1, 0, 0), V3(1, 0, 0), V3(0, 1, 0)));
}

namespace {

// A peptide stretch C0 - N - CA - C - N2 with the given phi and psi (degrees).
struct Backbone {
    BALL::Atom c0, n, ca, c, n2;
    // The triples point at the atoms of this same object, so a copied Backbone would still refer
    // to the original's atoms. The constructor sets just the pointers that phi (C0, N, CA, C) and
    // psi (N, CA, C, N2) need.
    BasicAtomTriple prev, cur, next;
    Backbone(double phi, double psi) {
        const double d = M_PI / 180.0;
        const P3 p0 = {-1.0, 1.4, 0.0}, p1 = {0.0, 0.0, 0.0}, p2 = {1.46, 0.0, 0.0};
        // C0 at p0, N at p1, CA at p2; C and N2 from ideal bond geometry.
        const P3 pc = place(p0, p1, p2, 1.52, 111 * d, phi * d);
        const P3 pn2 = place(p1, p2, pc, 1.33, 116 * d, psi * d);
        c0.setPosition(toV(p0));
        n.setPosition(toV(p1));
        ca.setPosition(toV(p2));
        c.setPosition(toV(pc));
        n2.setPosition(toV(pn2));
        prev.C = &c0;
        cur.N = &n;
        cur.CA = &ca;
        cur.C = &c;
        next.N = &n2;
    }
};

}  // namespace

// Angles go to the nearest ten: -57.8 becomes -60 and 34.9 becomes 30. -176 and 176 end up as -180
// and 180, which are not merged into one value.
TEST(TorsionHelpers, CalculateTorsionAnglesQuantisesToTen) {
    struct Case {
        double phi, psi;
        int wantPhi, wantPsi;
    } cases[] = {{-57.8, -47.0, -60, -50}, {-120.0, 130.0, -120, 130}, {63.0, 34.9, 60, 30},
                 {-176.0, 176.0, -180, 180}, {4.9, -4.9, 0, 0}};
    for (const Case& c : cases) {
        Backbone b(c.phi, c.psi);
        const std::pair<int, int> got = CalculateTorsionAngles(b.prev, b.cur, b.next);
        EXPECT_EQ(got.first, c.wantPhi) << c.phi;
        EXPECT_EQ(got.second, c.wantPsi) << c.psi;
    }
}

TEST(TorsionHelpers, HalvesRoundAwayFromZero) {
    const double d = M_PI / 180.0;
    // The input is in radians. -4.5 tens rounds away from zero to -5, giving -50, where rounding
    // halves upwards would give -40.
    EXPECT_EQ(roundTorsionToTen(static_cast<float>(-45 * d)), -50);
    EXPECT_EQ(roundTorsionToTen(static_cast<float>(45 * d)), 50);
    EXPECT_EQ(roundTorsionToTen(static_cast<float>(44.9 * d)), 40);
    EXPECT_EQ(roundTorsionToTen(static_cast<float>(-175 * d)), -180);
}

TEST(TorsionHelpers, CollinearBackboneIsUndefined) {
    Backbone b(-60, -40);
    // This line takes part in both torsions, so neither phi nor psi is defined, yet the message is
    // expected once.
    b.c.setPosition(V3(2.92f, 0.0f, 0.0f));  // N, CA, C on one line
    testing::internal::CaptureStderr();
    const std::pair<int, int> got = CalculateTorsionAngles(b.prev, b.cur, b.next);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "illegal positions!\n");
    EXPECT_EQ(got, std::make_pair(-360, -360));
}

// One pair is read per line: a single number stands for a range of one, and what follows the first
// pair on a line is dropped, as in 3-7,9. Empty lines and lines without a usable number add
// nothing but still count as success.
TEST(TorsionHelpers, ParseFieldTable) {
    typedef std::vector<std::pair<int, int>> Pairs;
    struct Case {
        const char* text;
        bool ok;
        Pairs pairs;
        const char* err;
    } cases[] = {
        {"12", true, {{12, 12}}, ""},
        {"12-15", true, {{12, 15}}, ""},
        {"3-7,9", true, {{3, 7}}, ""},
        {"1-2\n5\n\n8-9\n", true, {{1, 2}, {5, 5}, {8, 9}}, ""},
        {" 4 -6", true, {{4, 4}}, ""},  // the minus must follow the number
        {"-,-", true, {}, ""},
        {"99999999999-3", true, {}, ""},  // a number an int cannot hold yields no pair
        {"a", false, {}, "field contains illegal character, it can contain only digits and , -\n"},
        {"1-2;3", false, {}, "field contains illegal character, it can contain only digits and , -\n"},
        {"", false, {}, "WARNING: field is empty, something might be wrong!\n"},
        {nullptr, false, {}, "WARNING: field is empty, something might be wrong!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        Pairs got = {{0, 1}};  // pairs are appended to what the list holds
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseField(c.text, got), c.ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        Pairs want = {{0, 1}};
        want.insert(want.end(), c.pairs.begin(), c.pairs.end());
        EXPECT_EQ(got, want);
    }
}

// Backbone names match as a whole and in lower case too, and CB is among them. A leading digit is
// skipped, so 1C is a side chain atom and 2HG a hydrogen; hydrogens and empty names belong to
// neither group.
TEST(TorsionHelpers, AtomClassifiers) {
    struct Case {
        const char* name;
        bool backbone, side;
    } cases[] = {{"CA", true, false}, {"cb", true, false}, {"N", true, false}, {"O", true, false},
                 {"CG", false, true}, {"HG", false, false}, {"2HG", false, false},
                 {"S", false, true}, {"1C", false, true},  {"", false, false},
                 {"OXT", false, true}};
    for (const Case& c : cases) {
        BALL::Atom a;
        a.setName(c.name);
        EXPECT_EQ(BackBoneAtom(a), c.backbone) << c.name;
        EXPECT_EQ(SideChainAtom(a), c.side) << c.name;
    }
}

TEST(TorsionHelpers, WritePositionsListsHeavyAtoms) {
    BALL::Residue r;
    const char* names[] = {"N", "HA", "CG", "1HB"};
    for (int i = 0; i < 4; ++i) {
        BALL::Atom* a = new BALL::Atom;  // the residue owns and frees it
        a->setName(names[i]);
        a->setPosition(V3(i, 0.5f, -1.0f));
        a->setRadius(1.5f);
        r.AtomContainer::append(*a);
    }
    std::ostringstream out;
    WritePositions(r, out);
    // HA and 1HB are hydrogens and are left out; CG has index 2, hence x = 2.
    EXPECT_EQ(out.str(), "N\t(0 0.5 -1)\t radius=1.5\nCG\t(2 0.5 -1)\t radius=1.5\n");
}
