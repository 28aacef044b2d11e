// Folds of the full energy's weight fit: each fold names a tables folder and
// the corpus runs scored with it, so that a native is scored with tables
// derived without its family, as a protein a user folds is.
//
// Folds file: "#" lines and empty lines are comments; "fold <tables folder>"
// opens a fold, and every other line is the name of a run it scores.
#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

struct WeightFold {
    std::string tables;
    std::set<std::string> runs;
};

// Throws FatalError naming source and line for a run before any fold, a fold
// without a folder, or a run named twice.
std::vector<WeightFold> readWeightFolds(std::istream& in, const std::string& source);
std::vector<WeightFold> readWeightFoldsFile(const std::string& path);
