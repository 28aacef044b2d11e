// StructureBuilder: the interface that turns a chain's per-residue angle pairs
// into coordinates (ThetaTauBuilder: Cα trace from theta/tau; PhiPsiBuilder:
// peptide from phi/psi).
#pragma once

#include <string>
#include <vector>

#include <BALL/MATHS/vector2.h>
#include <BALL/MATHS/vector3.h>

namespace BALL {
class Protein;
}

class StructureBuilder {
public:
    typedef BALL::TVector2<float> Vector2;
    typedef BALL::TVector3<float> Vector3;

    StructureBuilder() = default;
    virtual ~StructureBuilder() = default;

    void setProteinName(const std::string& name) { mProteinName = name; }

    // Every body here is a stub that ends the run (status -1) naming the
    // operation: an implementation supplies the ones its representation has.

    // Points from angle pairs; structure must already hold one point per residue.
    virtual void build(const std::string& seq, const std::vector<Vector2>& angles,
                       std::vector<Vector3>& structure);
    // A new protein from angle pairs; *protein receives it and the caller owns it.
    virtual void build(const std::string& seq, const std::vector<Vector2>& angles,
                       BALL::Protein** protein);
    // Points from angle pairs, rebuilding after position start.
    virtual void build(const std::string& seq, const std::vector<Vector2>& angles, int start,
                       std::vector<Vector3>& structure);
    // A new protein from angle pairs, rebuilding after position start.
    virtual void build(const std::string& seq, const std::vector<Vector2>& angles, int start,
                       BALL::Protein** protein);

    // Entry i is the preset length of the bond Cα i -> Cα i+1; a value <= 0
    // means "no preset length". Empty unless a caller fills it.
    std::vector<double> presetBondLengths;
    std::string mProteinName;
};
