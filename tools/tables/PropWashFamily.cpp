// The propeller-wash term's tables: dope-PW-RAMA.cfg and its eight tables
// dope-PW-RAMA-<class>.par, in the DOPE table format with one-letter
// residue names (the term looks pairs up by the letters of the sequence).
//
// Pairs: every atom pair of residues two or more apart of the assembled
// corpus chains, in the table the term's own classification gives the
// residue pair (the geometry step, the bridge search and the segments run
// on the chain as at run time): same helix, strand or coil segment;
// parallel or antiparallel bridge neighbourhood; unpaired, by propeller-wash
// class 0, 1 or 2. Atoms N, CA, C, O and CB (glycine has no CB; HN pairs
// score nothing). Counted up to each table's cut-off (15 Å in 0.5 Å bins;
// 30 Å in 1 Å bins for the two propeller-wash classes, as the term reads
// them), both orders of a pair alike; a record for either order, since the
// reader does not mirror.
//
// Energies, relativeEnergies' form per table: the table's own pooled
// reference, excluded volume, the clamp at ±3. Bridge pairs are few, so a
// kind's pseudocounts are spread as its atom pair pooled over all residue
// types of the table (energies E_A by relativeEnergies): prior(b)
// proportional to f(b) exp(-E_A(b)); a residue pair seldom seen takes the
// backbone geometry of its atoms' class.
#include "Corpus.h"
#include "DopeRecords.h"
#include "PairPotential.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/ScoringByDopePW_RAMA.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kBins = 30;
const std::vector<std::string> kAtoms = {"N", "CA", "C", "O", "CB"};
const int kAtomCount = 5;
const int kKinds = 20 * kAtomCount;  // residue code in the DOPE order x atom
const int kTables = DopePW::kTables;

// "PW_0EEap_ncont_Energy" -> "dope-PW-RAMA-0EEap_ncont.par"
std::string tableFile(int t) {
    std::string stem = DopePW::kStems[t];
    stem = stem.substr(3, stem.size() - 3 - 7);
    return "dope-PW-RAMA-" + stem + ".par";
}

struct ClassCounts {
    std::vector<std::vector<double>> counts[kTables];
    long long pairs[kTables] = {};

    ClassCounts() {
        for (auto& c : counts) c.assign(kKinds * kKinds, std::vector<double>(kBins, 0.0));
    }

    void add(const CorpusChain& c, ScoringByDopePW_RAMA& classifier) {
        const std::vector<RESIDUE>& res = c.residues;
        const int n = static_cast<int>(res.size());
        DopePW_RAMA& dp = classifier.dp;
        classifier.SetPropWash(res);
        dp.FindBetaStrands(n);
        dp.SetContinuity(n);
        struct Atom {
            int kind;
            const ATOM* atom;
        };
        std::vector<std::vector<Atom>> atoms(n);
        for (int i = 0; i < n; ++i) {
            const int r = kDopeOrder.code(c.sequence[i]);
            if (r < 0) continue;
            for (int a = 0; a < kAtomCount; ++a) {
                const ATOM* x = res[i].findAtom(kAtoms[a]);
                if (x && x->present()) atoms[i].push_back({r * kAtomCount + a, x});
            }
        }
        for (int i = 0; i < n; ++i)
            for (int k = i + 2; k < n; ++k) {
                const DopePW_RAMA::PairClass pc = dp.ClassOf(i, k);
                const int t = DopePW_RAMA::TableOf(pc.variant, pc.classArg);
                if (t < 0) continue;
                const double width = dp.CutoffOf(t) / kBins;
                for (const Atom& a : atoms[i])
                    for (const Atom& b : atoms[k]) {
                        const int bin = static_cast<int>(atomDistance(*a.atom, *b.atom) / width);
                        if (bin >= kBins) continue;
                        counts[t][a.kind * kKinds + b.kind][bin] += 1.0;
                        counts[t][b.kind * kKinds + a.kind][bin] += 1.0;
                        ++pairs[t];
                    }
            }
    }
};

std::vector<std::vector<double>> classEnergies(const std::vector<std::vector<double>>& counts) {
    const PairPotentialRecipe recipe;
    // The atom pair of each kind pair, pooled over residue types.
    std::vector<std::vector<double>> byAtoms(kAtomCount * kAtomCount, std::vector<double>(kBins, 0.0));
    for (int k = 0; k < kKinds * kKinds; ++k) {
        const int a = (k / kKinds) % kAtomCount, b = (k % kKinds) % kAtomCount;
        for (int bin = 0; bin < kBins; ++bin) byAtoms[a * kAtomCount + b][bin] += counts[k][bin];
    }
    const std::vector<std::vector<double>> atomEnergies = relativeEnergies(byAtoms, recipe);
    const std::vector<double> f = pooledReference(counts);
    std::vector<std::vector<double>> priors;
    for (int k = 0; k < kKinds * kKinds; ++k) {
        const int a = (k / kKinds) % kAtomCount, b = (k % kKinds) % kAtomCount;
        priors.push_back(priorOfEnergies(f, atomEnergies[a * kAtomCount + b]));
    }
    return relativeEnergies(counts, recipe, priors);
}

}  // namespace

void derivePropWashTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);

    // The classification needs no tables; its trace is not wanted here.
    ScoringByDopePW_RAMA classifier;
    classifier.setTrace(nullptr);
    ClassCounts counts;
    long long residues = 0;
    for (const CorpusChain& c : corpus) {
        counts.add(c, classifier);
        residues += static_cast<long long>(c.residues.size());
    }

    const std::string cfg = options.out + "/dope-PW-RAMA.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the propeller-wash pairwise DOPE term (dopePW_RAMA; no key of a\n"
                "# run configuration creates it), written by tools/tables propwash. Its tables\n"
                "# hold N, CA, C, O and CB pairs of assembled native chains by the class the\n"
                "# term gives each residue pair; one-letter residue names.\n"
                "Distance cutoff = 15.0\n"
                "Distance cutoff non-continuous = 30.0\n"
                "Number of bins = 30\n"
                "Energy coefficient = 1.0\n";
    log << "propwash: " << corpus.size() << " chain runs, " << residues << " residues; atom pairs per table:";
    for (int t = 0; t < kTables; ++t) {
        writeLetterTable(options.out + "/" + tableFile(t), kAtoms, classEnergies(counts.counts[t]), kBins);
        settings << DopePW::kStems[t] << " parameter file = ./config/" << tableFile(t) << "\n";
        log << " " << DopePW::kStems[t] << " " << counts.pairs[t];
    }
    log << std::endl;
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");
}
