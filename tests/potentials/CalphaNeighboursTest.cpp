// The Cα view of the burial terms against plain sums: the radius carried on
// from the rows a changed trace shares with the last one, and the neighbour
// counts taken through the residue neighbours, over chains changed from a
// residue on (as a move changes them), with absent Cα.
#include "potentials/CalphaNeighbours.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

RESIDUE withCA(double x, double y, double z) {
    RESIDUE r;
    r.name = "ALA";
    r.addAtom(makeAtom("CA", x, y, z));
    r.addAtom(makeAtom("CB", x + 1.0, y + 0.5, z));
    return r;
}

std::vector<Vector3> caTrace(const std::vector<RESIDUE>& prot) {
    std::vector<Vector3> trace;
    for (const RESIDUE& r : prot)
        for (const ATOM& a : r.arrAtoms)
            if (a.name == "CA") trace.push_back(ScoringFunction::getPosition(a));
    return trace;
}

TEST(CalphaNeighbours, RadiusAndCountsEqualPlainSumsAsTheChainChanges) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    std::vector<RESIDUE> prot;
    double x = 0.0, y = 0.0, z = 0.0;
    for (int r = 0; r < 60; ++r) {
        x += 2.5 + step(rng) / 3;
        y += step(rng);
        z += step(rng);
        prot.push_back(withCA(x, y, z));
    }
    CalphaNeighbours indexed, plain;
    ResidueNeighbours index;
    // From residue `from` on, moved as a move moves the rest of a chain; -1: unchanged.
    for (const int from : {-1, 30, -1, 59, 0, 1, 2, 45, 12}) {
        if (from >= 0)
            for (std::size_t r = static_cast<std::size_t>(from); r < prot.size(); ++r)
                for (ATOM& a : prot[r].arrAtoms) {
                    a.y += 1.7;
                    a.z -= 0.9;
                }
        SCOPED_TRACE(from);
        EXPECT_EQ(indexed.collect(prot), ScoringFunction::CalculateRadius(caTrace(prot)));
        plain.collect(prot);
        ASSERT_TRUE(index.update(prot, CalphaNeighbours::kReach));
        indexed.count(&index);
        plain.count();
        for (int r = 0; r < static_cast<int>(prot.size()); ++r) EXPECT_EQ(indexed.neighbours(r), plain.neighbours(r)) << r;
    }
    // A residue without its Cα, then a shorter chain.
    prot[20].arrAtoms[0].name.clear();
    EXPECT_EQ(indexed.collect(prot), ScoringFunction::CalculateRadius(caTrace(prot)));
    prot.resize(40);
    EXPECT_EQ(indexed.collect(prot), ScoringFunction::CalculateRadius(caTrace(prot)));
}

}  // namespace
