// The DOPE family's tables, from atom pairs of the assembled corpus chains:
//   dope.par             every residue pair (chain distance 1 and up), the
//                        pairs the DOPE term sums;
//   dope-CB.par          residue pairs 3 and more apart, the pairs the
//                        β-carbon term is set to score;
//   dope-CB-analysis.cfg the β-carbon term's settings, naming dope-CB.par.
// Atoms N, CA, C, O and CB (the heavy atoms the assembly places), 30 bins of
// 0.5 Å below 15 Å, energies by relativeEnergies.
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/ScoringByDOPE.h"
#include "potentials/dope/ScoringByDopeBeta.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kBins = 30;
const double kCutoff = 15.0;
const char* const kAtoms[] = {"N", "CA", "C", "O", "CB"};
const int kAtomCount = 5;
const int kKinds = 20 * kAtomCount;  // residue code in the DOPE order × atom

int atomIndex(const std::string& name) {
    for (int a = 0; a < kAtomCount; ++a)
        if (name == kAtoms[a]) return a;
    return -1;
}

// Symmetric counts of every (kind, kind, bin) over residue pairs at least
// minSeparation apart along a chain.
struct PairCounts {
    std::vector<std::vector<double>> counts = std::vector<std::vector<double>>(kKinds * kKinds, std::vector<double>(kBins));
    long long pairs = 0;

    void add(const std::vector<CorpusChain>& corpus, int minSeparation) {
        struct Atom {
            int kind;
            const ATOM* atom;
        };
        for (const CorpusChain& c : corpus) {
            std::vector<std::vector<Atom>> atoms(c.residues.size());
            for (std::size_t i = 0; i < c.residues.size(); ++i) {
                const int r = kDopeOrder.code(c.residues[i].name);
                if (r < 0) continue;
                for (const ATOM& a : c.residues[i].arrAtoms) {
                    const int k = a.present() ? atomIndex(a.name) : -1;
                    if (k >= 0) atoms[i].push_back({r * kAtomCount + k, &a});
                }
            }
            for (std::size_t i = 0; i < atoms.size(); ++i)
                for (std::size_t j = i + minSeparation; j < atoms.size(); ++j)
                    for (const Atom& a : atoms[i])
                        for (const Atom& b : atoms[j]) {
                            const double d = atomDistance(*a.atom, *b.atom);
                            if (!(d < kCutoff)) continue;
                            const int bin = static_cast<int>(d * 2.0);
                            counts[a.kind * kKinds + b.kind][bin] += 1.0;
                            counts[b.kind * kKinds + a.kind][bin] += 1.0;
                            ++pairs;
                        }
        }
    }
};

// Residues in the DOPE order, so that codes by first appearance are that
// order: a record of two kinds of residue is written once (the reader
// mirrors it), one of a single kind in both atom orders.
void writeTable(const std::string& path, const PairCounts& pc) {
    const std::vector<std::vector<double>> energies = relativeEnergies(pc.counts, PairPotentialRecipe());
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    for (int r1 = 0; r1 < 20; ++r1)
        for (int r2 = r1; r2 < 20; ++r2)
            for (int a1 = 0; a1 < kAtomCount; ++a1)
                for (int a2 = 0; a2 < kAtomCount; ++a2) {
                    const char l1 = kDopeOrder.letter(r1), l2 = kDopeOrder.letter(r2);
                    // Glycine has no CB for a term to meet.
                    if ((l1 == 'G' && a1 == 4) || (l2 == 'G' && a2 == 4)) continue;
                    out << threeLetterName(l1) << " " << kAtoms[a1] << " " << threeLetterName(l2) << " " << kAtoms[a2];
                    const std::vector<double>& e = energies[(r1 * kAtomCount + a1) * kKinds + r2 * kAtomCount + a2];
                    for (double v : e) out << " " << energyText(v, 3);
                    out << "\n";
                }
    if (!out.flush()) failInput(path, "cannot write the table file");
}

// The terms as a run builds them, from the folder above the tables (the
// settings name their tables under ./config/).
struct Weights {
    double dope, dopeBeta;
};
Weights termWeights(const std::vector<CorpusChain>& corpus, const std::string& out) {
    Weights w{};
    asARunBuildsTerms(out, [&] {
        ScoringByDOPE dope;
        dope.Init("./config/dope.par");
        ScoringByDopeBeta beta;
        beta.Init("./config/dope-CB-analysis.cfg");
        w = Weights{perResidueWeight(corpus, dope), perResidueWeight(corpus, beta)};
    });
    return w;
}

}  // namespace

void deriveDopeTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    long long residues = 0;
    for (const CorpusChain& c : corpus) residues += static_cast<long long>(c.residues.size());

    PairCounts all, distant;
    all.add(corpus, 1);
    distant.add(corpus, 3);
    writeTable(options.out + "/dope.par", all);
    writeTable(options.out + "/dope-CB.par", distant);

    const std::string cfg = options.out + "/dope-CB-analysis.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the beta-carbon DOPE term (ENERGY_WEIGHT_DOPE_BETA), written by\n"
                "# tools/tables dope. Its table holds the pairs it scores: N, CA, C, O and CB\n"
                "# of residues 3 or more apart in assembled native chains.\n"
                "Parameter file = ./config/dope-CB.par\n"
                "Distance cutoff = 15.0\n"
                "Number of bins = 30\n"
                "Minimum chain distance = 3\n"
                "Maximum chain distance = 10000\n"
                "Minimize CB_CB only = no\n"
                "PENALTY COEFFICIENT = 0.0\n";
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");

    log << "dope: " << corpus.size() << " chain runs, " << residues << " residues; " << all.pairs
        << " atom pairs below 15 A for dope.par, " << distant.pairs << " for dope-CB.par" << std::endl;
    const Weights w = termWeights(corpus, options.out);
    std::cout << "ENERGY_WEIGHT_DOPE = " << w.dope << "\nENERGY_WEIGHT_DOPE_BETA = " << w.dopeBeta << std::endl;
}
