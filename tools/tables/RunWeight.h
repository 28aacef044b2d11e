// The weight of a term in the example's run configurations, chosen on the
// table corpus, never on the example protein: it gives a native chain about
// one unit of the search's temperature scale (T x 0.00198576, about 1 at the
// start temperature 500) per residue.
#pragma once

#include "Corpus.h"

#include <string>
#include <vector>

class ScoringFunction;

// 1 / the median, over the corpus chains of at least 40 residues, of
// |E(native)| / n, to two significant digits; 0 when no chain qualifies.
double perResidueWeight(const std::vector<CorpusChain>& corpus, ScoringFunction& term);

// The working folder is changed to the folder above tablesFolder, where a
// run finds the tables under ./config/; returns the folder it left.
std::string enterFolderAbove(const std::string& tablesFolder);
void returnToFolder(const std::string& folder);

// Runs make() where a run builds its terms, so a term is initialised from
// the settings a run reads.
template <class Make>
void asARunBuildsTerms(const std::string& tablesFolder, Make make) {
    const std::string previous = enterFolderAbove(tablesFolder);
    make();
    returnToFolder(previous);
}
