// The context-dependent DOPE tables: dope-OD.cfg, the 18 tables the term
// consults and its ESP triple list.
//
// Pairs: every residue pair i < j two or more apart of the assembled corpus
// chains, in the context the term gives it: chain distance, the mkdssp
// states of i, the residues after it and j, and the orientation and pairing
// classes of the term's own CalculateBurial (run with the settings and ESP
// list written here). Atoms CA and CB (glycine has no CB); records are
// oriented, residue i first, as the term asks for them (the reader does not
// mirror). Bins of 0.5 Å; bins 0 to 30 are counted (the reach of the term
// below its 15 Å cut-off), bins 31 to 59 of the 60 a record carries are 0.
//
// Energies, relativeEnergies' form per table: the table's own pooled
// reference, excluded volume, the clamp at ±3. Contexts are thin (the strand
// tables above all), so a kind's pseudocounts are spread not as the
// reference but as the kind's distribution pooled over its chain-distance
// group (cd 2, 3, 4, or 5 and more; its energies E_G by relativeEnergies):
// prior(b) proportional to f(b) exp(-E_G(b)). A kind seldom seen in a
// context takes its group's energies; one seen often keeps its own.
//
// ESP triple list: hand-set, not derived. Per type in the DOPE order, the
// burial threshold of the beta-carbon DOPE term, 1 for the hydrophobic
// types (A C F I L M V W Y) that count as burying neighbours, weight 1.
#include "Corpus.h"
#include "DopeRecords.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/DopeX.h"
#include "potentials/dope/ScoringByDopeBeta.h"
#include "potentials/dope/ScoringByDopeX.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const kAtoms[] = {"CA", "CB"};
const int kAtomCount = 2;
const int kKinds = 20 * kAtomCount;  // residue code in the DOPE order x atom
const int kCountedBins = 31;
const int kRecordBins = 60;

// The burying types of the hand-set ESP triple list.
const std::string kHydrophobic = "ACFILMVWY";

// The chain-distance group of a table: cd 2, 3, 4, or 5 and more (0 to 3);
// -1 for the chain-distance-1 tables.
int groupOf(int table) {
    if (table < DopeX::EECDgt4p_CABp) return (table % 4) - 1;
    return 3;
}

struct ContextCounts {
    std::vector<std::vector<double>> counts[DopeX::kTables];
    long long pairs[DopeX::kTables] = {};

    ContextCounts() {
        for (auto& c : counts) c.assign(kKinds * kKinds, std::vector<double>(kCountedBins, 0.0));
    }

    void add(const CorpusChain& c, ScoringByDopeX& classifier) {
        const std::vector<RESIDUE>& res = c.residues;
        const int n = static_cast<int>(res.size());
        classifier.CalculateBurial(c.sequence, res);
        struct Atom {
            int kind;
            const ATOM* atom;
        };
        std::vector<std::vector<Atom>> atoms(n);
        std::vector<int> ss(n);
        for (int i = 0; i < n; ++i) {
            ss[i] = ScoringByDopeX::SSCode(c.ss[i]);
            const int r = kDopeOrder.code(c.sequence[i]);
            if (r < 0) continue;
            for (int a = 0; a < kAtomCount; ++a) {
                const ATOM* x = res[i].findAtom(kAtoms[a]);
                if (x && x->present()) atoms[i].push_back({r * kAtomCount + a, x});
            }
        }
        for (int i = 0; i + 2 < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                const int table = DopeX::TableFor(j - i, classifier.dope_vec(i, j), classifier.pap_vec(i, j), ss[i],
                                                  ss[i + 1], i < n - 2 ? ss[i + 2] : -1, i < n - 3 ? ss[i + 3] : -1,
                                                  ss[j]);
                if (table < 0) continue;
                for (const Atom& a : atoms[i])
                    for (const Atom& b : atoms[j]) {
                        const int bin = static_cast<int>(atomDistance(*a.atom, *b.atom) / 0.5);
                        if (bin >= kCountedBins) continue;
                        counts[table][a.kind * kKinds + b.kind][bin] += 1.0;
                        ++pairs[table];
                    }
            }
    }
};

std::vector<std::vector<double>> contextEnergies(const std::vector<std::vector<double>>& counts,
                                                 const std::vector<std::vector<double>>& groupEnergies) {
    const PairPotentialRecipe recipe;
    const std::vector<double> f = pooledReference(counts);
    std::vector<std::vector<double>> priors;
    for (std::size_t k = 0; k < counts.size(); ++k) priors.push_back(priorOfEnergies(f, groupEnergies[k]));
    return relativeEnergies(counts, recipe, priors);
}

}  // namespace

void deriveDopeXTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);

    const std::string esp = options.out + "/dopeX-esp.par";
    {
        std::ofstream out(esp);
        for (int k = 0; k < 20; ++k)
            out << ScoringByDopeBeta::PenaltyIndex(k) << " "
                << (kHydrophobic.find(kDopeOrder.letter(k)) != std::string::npos ? 1 : 0) << " 1\n";
        if (!out.flush()) failInput(esp, "cannot write the ESP triple list");
    }
    // The classifier runs with the settings dope-OD.cfg leaves at their defaults.
    ScoringByDopeX classifier;
    if (!classifier.dopeX.ESP_energy.readFile(esp)) failInput(esp, "cannot read the ESP triple list back");

    ContextCounts counts;
    long long residues = 0;
    for (const CorpusChain& c : corpus) {
        counts.add(c, classifier);
        residues += static_cast<long long>(c.residues.size());
    }

    std::vector<std::vector<double>> groups[4];
    for (auto& g : groups) g.assign(kKinds * kKinds, std::vector<double>(kCountedBins, 0.0));
    for (int t = 0; t < DopeX::kTables; ++t)
        if (groupOf(t) >= 0)
            for (int k = 0; k < kKinds * kKinds; ++k)
                for (int b = 0; b < kCountedBins; ++b) groups[groupOf(t)][k][b] += counts.counts[t][k][b];
    std::vector<std::vector<double>> groupEnergies[4];
    for (int g = 0; g < 4; ++g) groupEnergies[g] = relativeEnergies(groups[g], PairPotentialRecipe());

    const std::string cfg = options.out + "/dope-OD.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the context-dependent DOPE term (ENERGY_WEIGHT_DOPE_X), written\n"
                "# by tools/tables dopex. Its tables hold CA and CB pairs of assembled native\n"
                "# chains by context; the chain-distance-1 tables are never read and not named.\n"
                "Distance cutoff = 15.0\n"
                "Minimum chain distance = 2\n"
                "Maximum chain distance = 10000\n"
                "Minimize CB_CB only = no\n"
                "PENALTY COEFFICIENT = 0.0\n"
                "ESP file = ./config/dopeX-esp.par\n";
    log << "dopex: " << corpus.size() << " chain runs, " << residues << " residues; atom pairs per table:";
    for (int t = 0; t < DopeX::kTables; ++t) {
        if (t == DopeX::EECDis1 || t == DopeX::HHCDis1 || t == DopeX::AllOtherCDis1) continue;
        const std::string name = std::string("dopeX-") + DopeX::kStems[t] + ".par";
        writeLetterTable(options.out + "/" + name, {kAtoms[0], kAtoms[1]},
                         contextEnergies(counts.counts[t], groupEnergies[groupOf(t)]), kRecordBins);
        settings << DopeX::kStems[t] << " parameter file = ./config/" << name << "\n";
        log << " " << DopeX::kStems[t] << " " << counts.pairs[t];
    }
    log << std::endl;
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");
    settings.close();

    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        ScoringByDopeX term;
        term.Init("./config/dope-OD.cfg");
        weight = perResidueWeight(corpus, term);
    });
    std::cout << "ENERGY_WEIGHT_DOPE_X = " << weight << std::endl;
}
