// ClashCounter: the Cα clash tests of ScoringByClashes (pairs at least two
// residues apart closer than 4.0 Å) over the chain's coordinates laid out
// axis by axis in double precision, tested without a branch per pair. The
// counts are those of ScoringByClashes::countClashes and checkClashes, pair
// for pair, with the same arithmetic; only the memory layout and the loop
// differ. The arrays grow with the chain and are kept, so a test allocates
// nothing once they fit.
#pragma once

#include <cstddef>
#include <vector>

#include <BALL/MATHS/vector3.h>

class ClashCounter {
public:
    typedef BALL::TVector3<float> Vector3;

    // Number of clashing pairs; ScoringByClashes::countClashes(structure).
    int count(const std::vector<Vector3>& structure);
    // Whether one exists; ScoringByClashes::checkClashes(structure).
    bool any(const std::vector<Vector3>& structure);

private:
    void load(const std::vector<Vector3>& structure);
    // Clashes of point i with the points 0 .. i-2.
    int row(std::size_t i) const;

    std::vector<double> mX, mY, mZ;
};
