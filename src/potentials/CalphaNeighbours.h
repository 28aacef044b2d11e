// The Cα view the burial terms score a conformation by: each residue's
// present Cα, the radius of gyration of those Cα in single precision, and
// per residue the number of Cα at least two residues away within 8.5 Å of
// its own. Arrays are sized by the chain and reused.
#pragma once

#include "common/Residue.h"
#include "scoring/ScoringFunction.h"

#include <vector>

class CalphaNeighbours {
public:
    // Collects the Cα and returns the radius of gyration of those present.
    double collect(const std::vector<RESIDUE>& structure);
    // The Cα distance counted within.
    static constexpr double kReach = 8.5;  // Å
    // Counts the neighbours of every residue with a Cα (collect first of the
    // same structure), visiting only the residue pairs index names when not
    // null (with a reach of kReach at least).
    void count(const ResidueNeighbours* index = nullptr);

    bool hasCA(int i) const { return mCA[i] != nullptr; }
    int neighbours(int i) const { return mCount[i]; }

private:
    struct Point {
        double x, y, z;
    };
    std::vector<const ATOM*> mCA;  // per residue, its present CA or null
    std::vector<Point> mPresent;   // the present CA, in double precision, in order
    std::vector<int> mResidue;     // the residue of each of them
    std::vector<Vector3> mTrace;   // the present CA, single precision
    // The trace of the last collect and its radius sum after each row.
    std::vector<Vector3> mKeptTrace;
    std::vector<double> mRowSums;
    std::vector<int> mCount;
};
