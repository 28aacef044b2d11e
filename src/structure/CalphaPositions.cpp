/*
 * Copies the Cα trace out of a BALL protein, asking firstCalpha for the atom of each residue. The
 * index is a running count, so it does not depend on residue numbers in the protein.
 */
#include "structure/CalphaPositions.h"

#include <string>

#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>

#include "common/FatalError.h"

const BALL::Atom* firstCalpha(const BALL::Residue& residue) {
    for (BALL::AtomConstIterator atom = residue.beginAtom(); +atom; ++atom)
        if (atom->getName() == "CA") return &*atom;
    return nullptr;
}

void getCalphaPositions(BALL::Protein* protein, std::vector<BALL::TVector3<float>>& structure) {
    const std::size_t residues = protein->countResidues();
    // Checked before any write, so a list that is too short stays unchanged; surplus entries of a
    // longer one keep their values.
    if (residues > structure.size()) {
        throw FatalError("Fatal error: the protein has " + std::to_string(residues) +
                         " residues but the Cα list holds " + std::to_string(structure.size()));
    }
    int r = 0;
    for (BALL::ResidueConstIterator residue = protein->beginResidue(); +residue; ++residue, ++r) {
        const BALL::Atom* ca = firstCalpha(*residue);
        // By now the entries before r are already overwritten.
        if (!ca) {
            throw FatalError("Fatal error: the residue at position " + std::to_string(r) +
                             " does not have a CA atom.");
        }
        structure[r] = ca->getPosition();
    }
}
