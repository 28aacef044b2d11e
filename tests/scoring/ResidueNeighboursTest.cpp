// The residue neighbours (scoring/ResidueNeighbours.h) against every residue
// pair taken in turn: made-up residues in a compact cloud, along a line far
// longer than the grid may hold cells for, with absent atoms, residues
// without CA or without atoms, and coordinates that are not numbers.
#include "scoring/ResidueNeighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

RESIDUE residueAt(std::mt19937& rng, double x, double y, double z, int atoms, bool withCA) {
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    RESIDUE r;
    r.name = "ALA";
    if (withCA) r.addAtom(makeAtom("CA", x, y, z));
    for (int a = 0; a < atoms; ++a) {
        r.addAtom(makeAtom("X" + std::to_string(a), x + offset(rng), y + offset(rng), z + offset(rng)));
    }
    // An absent atom far away takes no part.
    ATOM absent;
    absent.x = x + 500.0;
    r.arrAtoms.push_back(absent);
    return r;
}

// The smallest distance between the present atoms of two residues; infinite
// when one has none.
double closest(const RESIDUE& a, const RESIDUE& b) {
    double best = std::numeric_limits<double>::infinity();
    for (const ATOM& p : a.arrAtoms)
        for (const ATOM& q : b.arrAtoms) {
            if (!p.present() || !q.present()) continue;
            best = std::min(best, std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) +
                                            (p.z - q.z) * (p.z - q.z)));
        }
    return best;
}

// Every residue with an atom within reach is a neighbour; every neighbour's
// sphere lies within reach of the other's; the lists ascend and agree.
void expectNeighbours(const std::vector<RESIDUE>& prot, const ResidueNeighbours& index, double reach) {
    const int n = static_cast<int>(prot.size());
    ASSERT_EQ(index.size(), n);
    std::vector<std::vector<int>> upper(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const auto lower = index.lower(j);
        EXPECT_TRUE(std::is_sorted(lower.begin(), lower.end())) << j;
        for (int i = 0; i < j; ++i) {
            const bool listed = std::find(lower.begin(), lower.end(), i) != lower.end();
            if (closest(prot[i], prot[j]) <= reach) {
                EXPECT_TRUE(listed) << i << " " << j;
            }
            if (!listed) continue;
            upper[static_cast<std::size_t>(i)].push_back(j);
            const auto& p = index.sphere(i);
            const auto& q = index.sphere(j);
            const double apart = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
            EXPECT_LE(apart, index.reach() + p.radius + q.radius + ResidueNeighbours::kSlack + 1e-9) << i << " " << j;
        }
        for (const int i : lower) EXPECT_LT(i, j);
    }
    for (int i = 0; i < n; ++i) {
        const auto up = index.upper(i);
        EXPECT_EQ(std::vector<int>(up.begin(), up.end()), upper[static_cast<std::size_t>(i)]) << i;
    }
}

TEST(ResidueNeighbours, NameEveryPairWithinReachInCloudsAndAlongLines) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> in(-25.0, 25.0);
    struct Case {
        const char* what;
        int n;
        double step;  // along a diagonal line; 0: a compact cloud
        double reach;
    };
    const Case cases[] = {
        {"cloud", 120, 0.0, 15.0},
        {"cloud, short reach", 120, 0.0, 4.0},
        {"chain", 200, 3.8, 15.25},
        // 2000 Å long: the cells widen rather than outnumber the residues.
        {"long line", 150, 13.0, 8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RESIDUE> prot;
        for (int r = 0; r < c.n; ++r) {
            const double t = c.step * r;
            const double x = c.step > 0.0 ? t + in(rng) / 10 : in(rng);
            const double y = c.step > 0.0 ? t + in(rng) / 10 : in(rng);
            const double z = c.step > 0.0 ? -t + in(rng) / 10 : in(rng);
            // Every seventh residue without CA, every eleventh without atoms.
            prot.push_back(residueAt(rng, x, y, z, r % 11 == 5 ? 0 : 1 + r % 5, r % 7 != 3 && r % 11 != 5));
        }
        ResidueNeighbours index;
        ASSERT_TRUE(index.update(prot, c.reach));
        expectNeighbours(prot, index, c.reach);
        // Moved residues are found where they now lie; the reach never shrinks.
        for (int r = 0; r < c.n; r += 9)
            for (ATOM& a : prot[static_cast<std::size_t>(r)].arrAtoms) a.x += 6.0;
        ASSERT_TRUE(index.update(prot, c.reach / 2));
        EXPECT_EQ(index.reach(), c.reach);
        expectNeighbours(prot, index, c.reach);
    }
}

TEST(ResidueNeighbours, APinnedConformationIsComparedOnceAndAWiderReachStillHonoured) {
    std::mt19937 rng(5);
    std::vector<RESIDUE> prot;
    for (int r = 0; r < 40; ++r) prot.push_back(residueAt(rng, 3.0 * r, 0.0, 0.0, 2, true));
    ResidueNeighbours index;
    {
        const ResidueNeighbours::Pin pin(index, prot);
        ASSERT_TRUE(index.update(prot, 5.0));
        expectNeighbours(prot, index, 5.0);
        ASSERT_TRUE(index.update(prot, 12.0));
        EXPECT_EQ(index.reach(), 12.0);
        expectNeighbours(prot, index, 12.0);
    }
    // Unpinned, a moved residue is seen again.
    for (ATOM& a : prot[20].arrAtoms) a.y += 30.0;
    ASSERT_TRUE(index.update(prot, 12.0));
    expectNeighbours(prot, index, 12.0);
}

TEST(ResidueNeighbours, ACoordinateNotANumberRulesOutNothing) {
    std::mt19937 rng(3);
    std::vector<RESIDUE> prot;
    for (int r = 0; r < 30; ++r) prot.push_back(residueAt(rng, 4.0 * r, 0.0, 0.0, 3, true));
    ResidueNeighbours index;
    ASSERT_TRUE(index.update(prot, 6.0));
    prot[12].arrAtoms[1].y = std::nan("");
    EXPECT_FALSE(index.update(prot, 6.0));
    prot[12].arrAtoms[1].y = 0.5;
    EXPECT_TRUE(index.update(prot, 6.0));
    expectNeighbours(prot, index, 6.0);
    // Residues far beyond any chain: indexed while their spread is a
    // number, else ruling out nothing; never a hang.
    prot[3].arrAtoms[0].x = 1e150;
    EXPECT_TRUE(index.update(prot, 6.0));
    expectNeighbours(prot, index, 6.0);
    for (ATOM& a : prot[4].arrAtoms) a.x = -1.7e308;
    for (ATOM& a : prot[5].arrAtoms) a.x = 1.7e308;
    EXPECT_FALSE(index.update(prot, 6.0));
    // No residues, or none with atoms: no pairs.
    EXPECT_TRUE(index.update({}, 6.0));
    EXPECT_EQ(index.size(), 0);
    std::vector<RESIDUE> empty(3);
    EXPECT_TRUE(index.update(empty, 6.0));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(index.lower(j).size(), 0u);
}

}  // namespace
