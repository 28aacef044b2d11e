// Refinement runs of the folding program: the preparation that makes a given
// model the optimizer's state and marks its segments, and the merge run.
#pragma once

#include "driver/CommandLine.h"
#include "driver/ConformationOptimizer.h"

#include <iosfwd>
#include <string>
#include <vector>

// What the run keeps of the preparation for the merge.
struct RefinementInputs {
    std::vector<double> bondlenList;                      // Cα–Cα distances of the merge model
    std::vector<ConformationOptimizer::Vector3> initCAs;  // Cα of the refinement model (merge runs)
    std::vector<ConformationOptimizer::Vector2> angles;   // (theta, tau) of the model read first
};

// Refinement settings no run can use, refused before any set-up: a merge
// (-M) without a refinement model (-R) to merge onto.
void checkRefinementSettings(const RunSettings& settings);

// The line a refinement run prints before its search when marked residues
// lie inside the block of `model` that every written model copies (from the
// first to the last kept residue of `kept`, 1 per kept residue): they cannot
// change. When no marked residue lies at a chain end it adds that every
// written model will equal the model's Cα trace. "" when no marked residue
// lies inside the block.
std::string keptBlockNotice(const std::vector<int>& kept, const std::string& model);

// The preparation of a run with -R, after Initialize. Without -M: the
// refinement model becomes the current state (calcLSP, ReAngle) and its bond
// lengths the optimizer's presetBondLengths. With -M: the merge model does,
// its bond lengths go to both lists, and initCAs gets the refinement model's
// Cα. Then the segment file (-S) marks the residues to resample; in the
// theta/tau representation keptBlockNotice goes to `log`. A model that
// cannot be read or whose residue count is not the protein's, and a missing
// or short segment file, end the run with one line.
RefinementInputs prepareRefinement(ConformationOptimizer& optimizer, const RunSettings& settings, std::ostream& log);

// The merge run: writes "m_" followed by the merge model's name.
void runMerge(ConformationOptimizer& optimizer, const RunSettings& settings, const RefinementInputs& inputs);
