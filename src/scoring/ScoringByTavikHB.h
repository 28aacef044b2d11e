// ScoringByTavikHB: backbone hydrogen bonds recognised from the Cα trace alone
// (close Cα atoms, side chains pointing the same way, Cα-plane normals nearly
// parallel to each other and to the Cα–Cα line), filtered by the secondary
// structure of the two residues. Reads no file.
#pragma once

#include "scoring/ScoringFunction.h"
#include "scoring/TavikTrace.h"

// Whether a pair at Cα distance dij with side-chain cosine uMul, plane-normal
// cosine vMul and normal projections projI, projJ onto the Cα–Cα line counts
// as hydrogen-bonded. Every comparison is strict.
constexpr double kTavikBondReach = 5.8;  // Å between the two Cα
inline bool tavikHydrogenBonded(double dij, double uMul, double vMul, double projI, double projJ) {
    return dij < kTavikBondReach && uMul > 0.0 && vMul > 0.43 && projI > 0.9 && projJ > 0.9;
}

class ScoringByTavikHB : public ScoringFunction {
public:
    using ScoringFunction::evaluate;

    // The hydrogen-bond energy (0 or negative); 0 for a degenerate trace.
    double evaluate(std::string& ss, std::vector<RESIDUE>& structure) override;
    // The secondary-structure form; sequence and start are not read.
    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                    int start) override;

private:
    TavikTrace mTrace;
};
