/*
 * Scores a conformation by copying its atoms, residue by residue and by name, into a molecule kept
 * between calls, which the dDFIRE member then scores from start 0.
 */
#include "potentials/ScoringBydDFIRE.h"

int ScoringBydDFIRE::Init(std::string) {
    ddfire.Init(true, true);
    return 1;
}

double ScoringBydDFIRE::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int start) {
    return evaluate(structure, start, 0);
}

double ScoringBydDFIRE::evaluate(std::vector<RESIDUE>& structure, int, int) {
    bool same = structure.size() == mNames.size();
    for (std::size_t k = 0; same && k < structure.size(); ++k) same = structure[k].name == mNames[k];
    if (!same) {
        mMolecule.clear();
        mNames.clear();
        mResidue.clear();
        for (std::size_t k = 0; k < structure.size(); ++k) {
            const bool added = mMolecule.addRes(structure[k].name, ' ', 0, static_cast<int>(k) + 1);
            // If the second of three names is refused, mResidue becomes 0, -1, 1, so the atoms
            // after the gap still reach their own residue.
            mResidue.push_back(added ? mMolecule.nres - 1 : -1);
            mNames.push_back(structure[k].name);
        }
    } else {
        // Without this, an atom the new conformation lacks would keep its place from the previous
        // one.
        mMolecule.unfillAtoms();
    }
    for (std::size_t k = 0; k < structure.size(); ++k) {
        if (mResidue[k] < 0) continue;
        for (const ATOM& a : structure[k].arrAtoms) mMolecule.placeAtom(mResidue[k], a.name, a.x, a.y, a.z);
    }
    return ddfire.CalcEnergy(mMolecule, 0);
}
