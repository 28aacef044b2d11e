// Segment file of refinement runs: a PIR-style alignment whose first sequence
// marks with '-' the residues of the model to resample.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct SegmentAlignment {
    std::string first;
    std::string second;
};

// Reads the alignment, echoing every line its main loop reads to `echo`, and
// ends with "Refining: " and the first sequence.
SegmentAlignment readSegmentFile(std::istream& in, std::ostream& echo);
// The same from a path; a missing file reads as empty.
SegmentAlignment readSegmentFile(const std::string& path, std::ostream& echo);

// Marks the '-' positions of `first` over an N-residue model: their bond
// entries become -1.0 (where the list has one) and each run of them becomes a
// segment. A text shorter than the model is refused (FatalError naming `source`).
void applySegments(const std::string& first, int residueCount, const std::string& source,
                   std::vector<double>& presetBondLengths, std::vector<std::pair<int, int>>& refine_segments,
                   std::ostream& log);
