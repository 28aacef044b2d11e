// DOPE: the distance-dependent atom-pair statistical potential at the base of
// the DOPE family (Shen & Sali, Protein Sci. 15:2507-2524, 2006): one energy
// table read from a table file, name-to-code maps, the interpolated lookup.
#pragma once

#include "potentials/dope/DopeTable.h"

#include <iosfwd>
#include <memory>
#include <string>

class DOPE {
public:
    DOPE();

    // A new empty table of nBins bins: every code is forgotten, every energy 0.
    void InitializeMemory(int nBins);
    void ReleaseMemory();

    // Code of a name in the loaded table, in order of first appearance in
    // its file; -1 for a name it never gave.
    int GetResidueCode(const std::string& name) const;
    int GetAtomCode(const std::string& name) const;

    // Reads an atom-pair table file with n_bins values a record (shared with
    // every other reader of the same file and options); returns 0. With
    // symmetric set, a record whose first residue code is below the second
    // also fills the swapped entry.
    // origin follows the warning for a file that does not open.
    int LoadFromFile(const std::string& path, bool symmetric, std::ostream& log, const std::string& origin = "");
    int LoadFromFile(const std::string& path, bool symmetric);

    // The energy of one atom pair at distance d, below dist_cutoff; 0 for
    // names the table never saw.
    double calcAtomDOPE(const std::string& res1, const std::string& atom1, const std::string& res2,
                        const std::string& atom2, double d) const;

    // One-letter codes in the DOPE order A R N D C Q E G H I L K M F P S T W
    // Y V (0..19), "Z" 20; -1 for any other character.
    static int AALetter2Code(char c);

    const DopeTable& table() const { return *Energy; }

    int max_atom_code = 36;
    int n_bins = 30;
    double dist_cutoff = 15.0;

protected:
    std::shared_ptr<const DopeTable> Energy;
};
