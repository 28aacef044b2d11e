/*
 * Checks the scoring base class on inputs small enough to work out by hand, from the constants its
 * default calls return to the geometry helpers and a residue-name lookup. The object carries state
 * between calls: radial measures from massCenter as it stands and does not compute it, so a test
 * sets the centre itself or relies on a new object's centre being the origin. Results land in the
 * fields rg, ru and br, and reusing one object shows that each call overwrites the last result.
 */
#include "scoring/ScoringFunction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

RESIDUE residue(const std::string& name, std::initializer_list<std::pair<std::string, Vector3>> atoms) {
    RESIDUE r;
    r.name = name;
    for (const auto& [atomName, p] : atoms) {
        ATOM a;
        a.name = atomName;
        a.x = p.x;
        a.y = p.y;
        a.z = p.z;
        r.addAtom(a);
    }
    return r;
}

TEST(ScoringFunction, BaseTermDefaults) {
    ScoringFunction f;
    std::string seq = "ACD", ss = "HHH";
    // Points 10 apart have a radius of sqrt(100 / 2), so the 0.0 expected below shows that the
    // base evaluate measures nothing.
    std::vector<Vector3> pts{Vector3(0, 0, 0), Vector3(10, 0, 0)};
    std::vector<RESIDUE> res(2);
    std::vector<std::string> lines;
    std::vector<int> data{0};
    EXPECT_EQ(f.Init(""), 0);
    EXPECT_EQ(f.Init("", ""), 0);
    EXPECT_EQ(f.Init("", data), 0);
    EXPECT_EQ(f.Init("", lines), 0);
    EXPECT_EQ(f.estimateNativeScore(seq, ss), 1.1754943508222875e-38);
    EXPECT_EQ(f.evaluate(seq, ss, pts), 0.0);
    EXPECT_EQ(f.evaluate(seq, ss, static_cast<BALL::Protein*>(nullptr)), 0.0);
    EXPECT_EQ(f.evaluate(res), 0.0);
    EXPECT_EQ(f.evaluate(res, 0, 1), 0.0);
    EXPECT_EQ(f.evaluate(ss, res), 0.0);
    EXPECT_EQ(f.evaluate(seq, ss, res, 0), 0.0);
    // Read after all the calls above, so these are defaults that Init and evaluate left alone.
    EXPECT_EQ(f.estimated_rg, 1000.0);
    EXPECT_TRUE(f.mName.empty());
    EXPECT_EQ(f.rg, 0.0);
    EXPECT_EQ(f.mHBEnergy, 0.0);
}

TEST(ScoringFunction, CalculateRadiusByHand) {
    // Both results fit the sum over unordered pairs divided by n(n - 1): 1 / 2 here, 50 / 6 below.
    // That divisor is zero for one point or none, where 0.0 is expected.
    EXPECT_DOUBLE_EQ(ScoringFunction::CalculateRadius({Vector3(0, 0, 0), Vector3(1, 0, 0)}), std::sqrt(0.5));
    // Three points: squared distances 9, 16, 25 -> sqrt(50 / 6).
    EXPECT_DOUBLE_EQ(ScoringFunction::CalculateRadius({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 4, 0)}),
                     std::sqrt(50.0 / 6.0));
    EXPECT_EQ(ScoringFunction::CalculateRadius({}), 0.0);
    EXPECT_EQ(ScoringFunction::CalculateRadius({Vector3(1, 2, 3)}), 0.0);
}

TEST(ScoringFunction, MassCenterSkipsAbsentAtomsAndIsRepeatable) {
    // The mean runs over atoms, not residues: x is (0 + 2 + 4) / 3 = 2, where averaging per
    // residue first would give 2.5. Counting the atom at 100 would pull y up to 25.
    std::vector<RESIDUE> prot = {residue("GLY", {{"CA", Vector3(0, 0, 0)}, {"N", Vector3(2, 0, 0)}}),
                                 residue("ALA", {{"CA", Vector3(4, 0, 0)}, {"", Vector3(100, 100, 100)}})};
    ScoringFunction f;
    f.MassCenter(prot);
    EXPECT_FLOAT_EQ(f.massCenter.x, 2.0f);
    EXPECT_FLOAT_EQ(f.massCenter.y, 0.0f);
    const Vector3 first = f.massCenter;
    f.MassCenter(prot);
    EXPECT_EQ(f.massCenter, first);

    std::vector<RESIDUE> empty;
    f.MassCenter(empty);
    EXPECT_EQ(f.massCenter, Vector3(0, 0, 0));
}

TEST(ScoringFunction, RadialByHand) {
    // CAs at distances 1 and 3 from the centre (origin): rg = sqrt(5), ru = sqrt(2).
    std::vector<RESIDUE> prot = {residue("ALA", {{"CA", Vector3(1, 0, 0)}}),
                                 residue("ALA", {{"CA", Vector3(0, -3, 0)}})};
    // Distances 1 and 3 have mean 2, and their squared deviations sum to 2; ru fits that sum over
    // n - 1, which is zero for a single residue.
    ScoringFunction f;
    f.radial(prot);
    EXPECT_DOUBLE_EQ(f.rg, std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(f.ru, std::sqrt(2.0));

    // A residue without CA counts as a CA at the origin.
    prot.push_back(residue("ALA", {{"N", Vector3(5, 5, 5)}}));
    // Not the true centre of these residues, so the distances 0, sqrt(10) and 1 appear only if
    // radial uses the stored value.
    f.massCenter = Vector3(1, 0, 0);
    f.radial(prot);
    const double d[3] = {0.0, std::sqrt(10.0), 1.0};
    EXPECT_DOUBLE_EQ(f.rg, std::sqrt((d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 3.0));

    // Neutral values for zero divisors, never NaN.
    std::vector<RESIDUE> one = {residue("ALA", {{"CA", Vector3(0, 0, 2)}})};
    // Put back to the origin, since the centre set above would otherwise still apply and make the
    // distance sqrt(5).
    f.massCenter = Vector3(0, 0, 0);
    f.radial(one);
    EXPECT_DOUBLE_EQ(f.rg, 2.0);
    EXPECT_EQ(f.ru, 0.0);
    std::vector<RESIDUE> none;
    f.radial(none);
    EXPECT_EQ(f.rg, 0.0);
    EXPECT_EQ(f.ru, 0.0);
}

TEST(ScoringFunction, BurialRatio) {
    ScoringFunction f;
    // Same distances in both groups: br = 1.
    std::vector<RESIDUE> same = {residue("LEU", {{"CB", Vector3(2, 0, 0)}}), residue("SER", {{"CB", Vector3(0, 2, 0)}})};
    f.burial_ratio(same);
    EXPECT_DOUBLE_EQ(f.br, 1.0);

    // Hydrophobic CB at 1, other at 2: sqrt(1^4) / sqrt(2^4) = 1/4. GLY without CB is skipped.
    std::vector<RESIDUE> prot = {residue("VAL", {{"CB", Vector3(1, 0, 0)}}),
                                 residue("LYS", {{"CB", Vector3(0, 0, 2)}}),
                                 residue("GLY", {{"CA", Vector3(50, 0, 0)}})};
    f.burial_ratio(prot);
    EXPECT_DOUBLE_EQ(f.br, 0.25);

    // An empty group gives the neutral 1.0.
    std::vector<RESIDUE> onlyHydro = {residue("ILE", {{"CB", Vector3(3, 0, 0)}})};
    // br still holds 0.25 here, so 1.0 must be written by this call.
    f.burial_ratio(onlyHydro);
    EXPECT_EQ(f.br, 1.0);
    std::vector<RESIDUE> none;
    f.burial_ratio(none);
    EXPECT_EQ(f.br, 1.0);
}

TEST(ScoringFunction, HydrophobeTable) {
    for (const char* aa : {"ALA", "PHE", "ILE", "LEU", "MET", "VAL", "TRP", "TYR"})
        EXPECT_TRUE(ScoringFunction::isHydroPhobe(aa)) << aa;
    // Matching is case-sensitive, and an unknown name is simply not hydrophobic.
    for (const char* aa : {"GLY", "SER", "CYS", "PRO", "ala", ""}) EXPECT_FALSE(ScoringFunction::isHydroPhobe(aa)) << aa;
}

}  // namespace
