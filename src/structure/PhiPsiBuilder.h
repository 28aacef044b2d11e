// PhiPsiBuilder: the structure builder of the phi/psi representation; builds a
// full peptide from one-letter codes and one (phi, psi) pair per residue with
// BALL's peptide builder and fragment database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "structure/StructureBuilder.h"

namespace BALL {
class FragmentDB;
}

class PhiPsiBuilder : public StructureBuilder {
public:
    // Opens BALL's default fragment database (found through BALL_DATA_PATH);
    // ends the run with status 1 when it cannot.
    PhiPsiBuilder();
    ~PhiPsiBuilder() override;

    using StructureBuilder::build;

    // *protein = a new protein named mProteinName, one residue per angle pair
    // (x = phi, y = psi, radians) with the type of seq[i], each with its
    // backbone atoms; omega stays trans. The caller owns the protein and deletes
    // the one the pointer held before. seq needs one of the 20 standard
    // amino-acid letters (either case) per angle pair; extra letters are ignored.
    void build(const std::string& seq, const std::vector<Vector2>& angles,
               BALL::Protein** protein) override;

private:
    std::unique_ptr<BALL::FragmentDB> mFragmentDB;
};
