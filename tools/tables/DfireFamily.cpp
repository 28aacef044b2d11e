// The dDFIRE family's count file, dfire.1, from the assembled corpus chains.
// Each chain goes through the dDFIRE term itself: its conformation becomes
// the all-atom molecule as in a run (the atoms the assembly places, in their
// residue templates), with the atom kinds of the hand-written amino.dat of
// the output folder, and its pairs are counted with the term's own pair
// selection (dDFIRECounts): distance counts below 15 A in 0.5 A bins by the
// kinds of both atoms, cosine-bin counts of the polar atoms' directions.
// Pseudocounts: the reference shape ((i + 0.5) / 29.5)^1.61 in every
// distance cell, so kinds never met (side chains) score 0, and 1 in every
// cosine bin. Prints the term's weight for the run configuration on standard
// output: the per-residue weight (RunWeight.h) of the term built from the
// output folder as a run builds it, to the nearest whole number (at least 1),
// since the program reads the dDFIRE weight as a whole number.
#include "Corpus.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "common/OutputFile.h"
#include "potentials/ScoringBydDFIRE.h"
#include "potentials/dDFIRECounts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>

void deriveDfireTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);

    const std::string kindsPath = options.out + "/amino.dat";
    std::ifstream kindsFile(kindsPath);
    if (!kindsFile) failInput(kindsPath, "cannot open the atom kinds (the hand-written amino.dat of the output folder)");
    ScoringBydDFIRE term;
    auto kinds = std::make_shared<dDFIRETables>();
    term.ddfire.rdpolar(kindsFile, kindsPath, *kinds);
    term.ddfire.setTables(kinds);

    dDFIRECounts counts(*kinds);
    long long residues = 0;
    for (CorpusChain& c : corpus) {
        term.evaluate(c.residues, 0, 0);
        counts.add(term.molecule());
        residues += static_cast<long long>(c.residues.size());
    }
    OutputFile out(options.out + "/dfire.1");
    counts.write(out.stream(), 1.0);
    out.commit();
    log << "dfire: " << corpus.size() << " chains, " << residues << " residues; " << counts.distancePairs()
        << " atom pairs below 15 A, " << counts.orientationPairs() << " of them with a polar atom's direction; "
        << kinds->nkind << " kinds, " << kinds->npolar << " polar" << std::endl;

    ScoringBydDFIRE run;
    run.ddfire.datadir = options.out + "/";
    run.Init("");
    std::cout << "ENERGY_WEIGHT_dDFIRE = " << std::max(1L, std::lround(perResidueWeight(corpus, run))) << std::endl;
}
