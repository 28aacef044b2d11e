// Cα positions of a BALL protein (a peptide the phi/psi builder has just made)
// copied into a Cα list.
#pragma once

#include <vector>

#include <BALL/MATHS/vector3.h>

namespace BALL {
class Atom;
class Protein;
class Residue;
}  // namespace BALL

// A residue's Cα: its first atom named "CA" (a second one, say an alternate
// location without a flag, must not shift the trace); null when it has none.
const BALL::Atom* firstCalpha(const BALL::Residue& residue);

// structure[r] = the first CA of residue r, in iteration order. structure keeps
// its size and must hold an entry per residue. A residue without CA, or more
// residues than entries, ends the run (FatalError, status 1).
void getCalphaPositions(BALL::Protein* protein, std::vector<BALL::TVector3<float>>& structure);
