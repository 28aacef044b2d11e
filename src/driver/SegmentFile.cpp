/*
 * Turns the text of an alignment file into the residue ranges a refinement resamples. The reader
 * echoes each line and gathers the sequence text, into first up to the second '>' line and into
 * second from there on. applySegments then reads only first, position by position against the
 * model's residues: a '-' marks that residue's bond length with -1.0, and each run of '-' becomes
 * one pair of inclusive, zero-based indices.
 */
#include "driver/SegmentFile.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/TextInput.h"

#include <fstream>

SegmentAlignment readSegmentFile(std::istream& in, std::ostream& echo) {
    SegmentAlignment alignment;
    bool recordSeen = false;
    bool inSecond = false;
    std::string line;
    while (readLine(in, line)) {
        echo << line << std::endl;
        if (line.empty()) continue;
        const char c = line[0];
        if (c >= 'a' && c <= 'z') continue;  // PIR description line
        if (c == '>') {
            if (recordSeen) {
                std::string header;
                readLine(in, header);  // the description line after a later record's start
                inSecond = true;
            }
            recordSeen = true;
            continue;
        }
        (inSecond ? alignment.second : alignment.first) += line;
    }
    echo << "Refining: " << alignment.first << std::endl;
    return alignment;
}

SegmentAlignment readSegmentFile(const std::string& path, std::ostream& echo) {
    std::ifstream in = openInputFile(path);
    return readSegmentFile(in, echo);
}

void applySegments(const std::string& first, int residueCount, const std::string& source,
                   std::vector<double>& presetBondLengths, std::vector<std::pair<int, int>>& refine_segments,
                   std::ostream& log) {
    const int n = residueCount;
    if (static_cast<int>(first.size()) < n)
        failInput(source, "the segment text has " + std::to_string(first.size()) +
                              " positions but the model has " + std::to_string(n) + " residues");
    // For "AC--DE-" and 7 residues the pairs are 2-3 and 6-6. The 'D' closes the first; nothing
    // follows the second, so the test for i == n - 1 closes it. Of the 6 bond lengths, entries 2
    // and 3 become -1.0.
    int runStart = -1;
    for (int i = 0; i < n; ++i) {
        if (first[static_cast<size_t>(i)] == '-') {
            // The last bond has no entry (N-1 bonds): the segment is still recorded.
            if (i < static_cast<int>(presetBondLengths.size())) presetBondLengths[static_cast<size_t>(i)] = -1.0;
            if (runStart < 0) runStart = i;
            if (i == n - 1) {
                log << "last segment:" << runStart << "-" << i << std::endl;
                refine_segments.emplace_back(runStart, i);
            }
        } else if (runStart >= 0) {
            log << "insert segment:" << runStart << "-" << (i - 1) << std::endl;
            refine_segments.emplace_back(runStart, i - 1);
            runStart = -1;
        }
    }
}
