/*
 * Keeps a residue's atoms in a vector and their positions in a map by name. Lookups trust the map,
 * so adding and deleting must update both.
 */
#include "common/Residue.h"

void RESIDUE::addAtom(ATOM atom) {
    if (getAtomIndex(atom.name) >= 0) return;
    atom.res_idx = seq;
    // The size before the push is the new atom's position; the name is read here because the next
    // line moves the atom away.
    atom_map[atom.name] = static_cast<int>(arrAtoms.size());
    arrAtoms.push_back(std::move(atom));
}

ATOM RESIDUE::getAtom(std::string atomName) const {
    const ATOM* a = findAtom(atomName);
    return a ? *a : ATOM();
}

int RESIDUE::getAtomIndex(const std::string& atomName) const {
    auto it = atom_map.find(atomName);
    return it == atom_map.end() ? -1 : it->second;
}

// The pointer refers into arrAtoms, so adding or deleting an atom may invalidate it.
const ATOM* RESIDUE::findAtom(const std::string& atomName) const {
    int k = getAtomIndex(atomName);
    return k < 0 ? nullptr : &arrAtoms[static_cast<size_t>(k)];
}

void RESIDUE::deleteAtom(const std::string& atomName) {
    auto it = atom_map.find(atomName);
    if (it == atom_map.end()) return;
    const int k = it->second;
    arrAtoms.erase(arrAtoms.begin() + k);
    atom_map.erase(it);
    // Later atoms have moved down one place: after deleting position 1 of four, 2 and 3 become 1
    // and 2.
    for (auto& entry : atom_map)
        if (entry.second > k) --entry.second;
}
