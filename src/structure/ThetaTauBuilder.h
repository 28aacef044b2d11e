// ThetaTauBuilder: Cα trace from per-residue virtual bond angle theta and
// virtual torsion tau, carried as unit vectors (cos θ, sin θ cos τ, sin θ sin τ)
// in the frame of the three preceding Cα.
#pragma once

#include <string>
#include <vector>

#include "structure/StructureBuilder.h"

// Cα virtual bond angles in degrees, sorted; a fresh chain draws its first angle from them.
constexpr int thetaPoolSize = 347;
extern const double thetaPool[thetaPoolSize];

class ThetaTauBuilder : public StructureBuilder {
public:
    using StructureBuilder::build;

    // Angle-pair builds: seq, angles and structure must be of one length.
    void build(const std::string& seq, const std::vector<Vector2>& angles,
               std::vector<Vector3>& structure) override;
    void build(const std::string& seq, const std::vector<Vector2>& angles, int start,
               std::vector<Vector3>& structure) override;

    // Rebuilds Cα start+1 .. n-1 of structure (n = its size) from unit vector i
    // per Cα i; start < 3 rebuilds the whole chain from a fresh, randomly bent
    // start and overwrites unitVectors[0] and [1] with the vectors used.
    // unitVectors needs at least n-1 entries. seq is not read.
    void build(const std::string& seq, std::vector<Vector3>& unitVectors, int start,
               std::vector<Vector3>& structure);
    void build(const std::string& seq, std::vector<Vector3>& unitVectors,
               std::vector<Vector3>& structure);

    // One placement step: p4 at distance bondLength from p3, at angle θ to p2
    // and torsion τ about p2-p3 as unitVector encodes them.
    void build(const Vector3& unitVector, const Vector3& p1, const Vector3& p2, const Vector3& p3,
               Vector3& p4, double bondLength) const;

    // Refinement build: copies the block from the first to the last residue
    // with m_aligned == 1 out of InitCAs, then extends it forward and backward
    // from the angles. A bond takes bondlenList's length where m_aligned is
    // non-zero, else 3.8 Å. seq is not read.
    void build_final(const std::string& seq, const std::vector<Vector2>& angles,
                     std::vector<Vector3>& structure, const std::vector<double>& bondlenList,
                     const std::vector<int>& m_aligned, std::vector<Vector3> InitCAs) const;

private:
    double bondLengthAt(int bond, bool listCoversChain) const;
};

// unitVector = (cos θ, sin θ cos τ, sin θ sin τ) with θ = angle.x, τ = angle.y.
void thetaTau2XYZ(const BALL::TVector2<float>& angle, BALL::TVector3<float>& unitVector);

// out = inverse of the 3x3 matrix in, both row by row (cofactor form; no singularity test).
void invert(const double in[9], double out[9]);
