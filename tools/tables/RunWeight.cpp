/*
 * Scales an energy term by its typical size per residue on native chains, and moves the process
 * between working folders so that relative table paths resolve. The folder change is process-wide,
 * so the name enterFolderAbove returns has to go back to returnToFolder.
 */
#include "RunWeight.h"

#include "common/FatalError.h"
#include "scoring/ScoringFunction.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Chains at least this long take part in the weight: shorter runs are
// fragments, not folded proteins.
const std::size_t kWeightChainLength = 40;

}  // namespace

double perResidueWeight(const std::vector<CorpusChain>& corpus, ScoringFunction& term) {
    std::vector<double> perResidue;
    for (const CorpusChain& c : corpus) {
        if (c.residues.size() < kWeightChainLength) continue;
        // Working copies keep the corpus unchanged whatever the evaluation does to its arguments.
        std::vector<RESIDUE> prot = c.residues;
        std::string seq = c.sequence, ss = c.ss;
        const double e = term.evaluate(seq, ss, prot, 0);
        // Dropping zeros keeps the median positive, so its reciprocal below is finite.
        if (std::isfinite(e) && e != 0.0) perResidue.push_back(std::fabs(e) / prot.size());
    }
    if (perResidue.empty()) return 0.0;
    std::sort(perResidue.begin(), perResidue.end());
    const std::size_t m = perResidue.size();
    const double median = m % 2 ? perResidue[m / 2] : 0.5 * (perResidue[m / 2 - 1] + perResidue[m / 2]);
    char text[32];
    // Rounds through text: a median of 3.2 gives 0.3125, printed and read back as 0.31.
    std::snprintf(text, sizeof text, "%.2g", 1.0 / median);
    return std::atof(text);
}

std::string enterFolderAbove(const std::string& tablesFolder) {
    char* cwd = getcwd(nullptr, 0);
    const std::string previous = cwd ? cwd : ".";
    std::free(cwd);
    if (chdir((tablesFolder + "/..").c_str()) != 0) failInput(tablesFolder, "cannot enter the folder above the tables");
    return previous;
}

void returnToFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) failInput(folder, "cannot return to the working folder");
}
