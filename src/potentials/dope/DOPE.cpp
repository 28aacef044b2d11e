/*
 * Wraps a shared, read-only energy table and forwards name and energy lookups to it. Loading or
 * resetting swaps the pointer and never edits the table, so other holders of the old one are
 * unaffected.
 */
#include "potentials/dope/DOPE.h"

#include "common/ResidueCodes.h"

#include <iostream>

// Relies on n_bins and max_atom_code being declared before Energy, so they are already initialized
// here.
DOPE::DOPE() : Energy(std::make_shared<const DopeTable>(n_bins, max_atom_code + 1)) {}

void DOPE::InitializeMemory(int nBins) {
    n_bins = nBins;
    Energy = std::make_shared<const DopeTable>(n_bins, max_atom_code + 1);
}

// An empty table replaces the old one, so lookups still have an object to read.
void DOPE::ReleaseMemory() { Energy = std::make_shared<const DopeTable>(n_bins, max_atom_code + 1); }

int DOPE::GetResidueCode(const std::string& name) const { return Energy->residueCode(name); }

int DOPE::GetAtomCode(const std::string& name) const { return Energy->atomCode(name); }

int DOPE::LoadFromFile(const std::string& path, bool symmetric, std::ostream& log, const std::string& origin) {
    Energy = DopeTable::load(path, n_bins, symmetric, max_atom_code + 1, log, true, origin);
    return 0;
}

int DOPE::LoadFromFile(const std::string& path, bool symmetric) { return LoadFromFile(path, symmetric, std::cerr); }

double DOPE::calcAtomDOPE(const std::string& res1, const std::string& atom1, const std::string& res2,
                          const std::string& atom2, double d) const {
    return Energy->energy(Energy->kind(res1, atom1), Energy->kind(res2, atom2), d, dist_cutoff);
}

int DOPE::AALetter2Code(char c) { return c == 'Z' ? 20 : kDopeOrder.code(c); }
