// The pairwise DOPE engine's tables: dope-PW-analysis.cfg and one table per
// contact class (term), dope-PW-<class>.tab.
//
// Pairs: every pair of CA and CB atoms (glycine has no CB) of residues three
// or more apart in the assembled corpus chains, below 15 Å, counted in the
// term the engine's own classification (pre_dopepw_calc) gives the residue
// pair. Records are oriented, the residue earlier in the chain first, as the
// engine asks for them; residue codes in the DOPE order, atom types CA 2 and
// CB 3; 30 bins of 0.5 Å, every term's cut-off set to 15 Å. Pairs of N, C
// and O are not tabulated (six times the records) and score 0.
//
// Energies, relativeEnergies' form against one reference pooled over every
// term, so that a class's own distance preference (close strand partners,
// helix neighbours) shows in its table; excluded volume; the clamp at ±3.
// The strand-pair classes are thin, so a kind's pseudocounts are spread as
// its class (term and atom types, pooled over the residue kinds; its
// energies E_C by the same reference): prior(b) proportional to
// f(b) exp(-E_C(b)). A kind seldom seen takes its class's energies.
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/DopePW.h"
#include "potentials/dope/ScoringByDopePW.h"
#include "potentials/dope/dopepw_ac.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kTypes[] = {dopepw_ac::CA, dopepw_ac::CB};
const int kTypeCount = 2;
const int kKinds = 20 * kTypeCount;  // residue code in the DOPE order x atom type
const int kBins = 30;
const double kBinWidth = 0.5;

int typeIndex(int type) { return type == dopepw_ac::CA ? 0 : type == dopepw_ac::CB ? 1 : -1; }

// The file of a term: its key stem without "PW_" and "_Energy".
std::string tableName(int term) {
    const std::string stem = DopePW::kStems[term];
    return "dope-PW-" + stem.substr(3, stem.size() - 3 - 7) + ".tab";
}

struct TermCounts {
    std::vector<std::vector<double>> counts[dopepw_ac::kTerms];
    long long pairs[dopepw_ac::kTerms] = {};
    long long residuePairs[dopepw_ac::kTerms] = {};

    TermCounts() {
        for (auto& c : counts) c.assign(kKinds * kKinds, std::vector<double>(kBins, 0.0));
    }

    void add(const CorpusChain& c, dopepw_ac& engine) {
        std::vector<RESIDUE> prot = c.residues;
        engine.set_system_for_dopepw(&prot, c.sequence);
        engine.pre_dopepw_calc();
        const int n = engine.nres();
        for (int i = 0; i < n; ++i) {
            const int ri = kDopeOrder.code(c.sequence[i]);
            if (ri < 0) continue;
            for (int j = i + 3; j < n; ++j) {
                const int rj = kDopeOrder.code(c.sequence[j]), t = engine.term_of(i, j);
                if (rj < 0 || t < 0) continue;
                ++residuePairs[t];
                const auto atomsI = engine.residue_atoms(i), atomsJ = engine.residue_atoms(j);
                for (int a = atomsI.first; a < atomsI.second; ++a) {
                    const int ta = typeIndex(engine.niprop[a]);
                    if (ta < 0) continue;
                    for (int b = atomsJ.first; b < atomsJ.second; ++b) {
                        const int tb = typeIndex(engine.niprop[b]);
                        if (tb < 0) continue;
                        const int bin = static_cast<int>(atomDistance(*engine.atoms[a], *engine.atoms[b]) / kBinWidth);
                        if (bin >= kBins) continue;
                        counts[t][(ri * kTypeCount + ta) * kKinds + rj * kTypeCount + tb][bin] += 1.0;
                        ++pairs[t];
                    }
                }
            }
        }
    }
};

// Energies of every term's kinds against the reference pooled over all terms,
// pseudocounts spread as the kind's class.
std::vector<std::vector<double>> termEnergies(const TermCounts& c, int term, const std::vector<double>& f) {
    const PairPotentialRecipe recipe;
    const std::vector<std::vector<double>>& counts = c.counts[term];
    // Classes: the atom types of the two atoms.
    std::vector<std::vector<double>> classes(kTypeCount * kTypeCount, std::vector<double>(kBins, 0.0));
    for (int k = 0; k < kKinds * kKinds; ++k) {
        const int cls = (k / kKinds % kTypeCount) * kTypeCount + k % kKinds % kTypeCount;
        for (int b = 0; b < kBins; ++b) classes[cls][b] += counts[k][b];
    }
    std::vector<std::vector<double>> priors;
    for (const std::vector<double>& n : classes) {
        priors.push_back(priorOfEnergies(f, energiesAgainst(n, f, f, recipe)));
    }
    std::vector<std::vector<double>> energies;
    for (int k = 0; k < kKinds * kKinds; ++k)
        energies.push_back(energiesAgainst(
            counts[k], f, priors[(k / kKinds % kTypeCount) * kTypeCount + k % kKinds % kTypeCount], recipe));
    return energies;
}

void writeTable(const std::string& path, const std::vector<std::vector<double>>& energies) {
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    for (int r1 = 0; r1 < 20; ++r1)
        for (int a1 = 0; a1 < kTypeCount; ++a1)
            for (int r2 = 0; r2 < 20; ++r2)
                for (int a2 = 0; a2 < kTypeCount; ++a2) {
                    if ((kDopeOrder.letter(r1) == 'G' && a1 == 1) || (kDopeOrder.letter(r2) == 'G' && a2 == 1))
                        continue;
                    // Residue code 1, atom type 1, residue code 2, atom type 2, the bins.
                    out << r1 << " " << kTypes[a1] << " " << r2 << " " << kTypes[a2];
                    for (double e : energies[(r1 * kTypeCount + a1) * kKinds + r2 * kTypeCount + a2])
                        out << " " << energyText(e, 2);
                    out << "\n";
                }
    if (!out.flush()) failInput(path, "cannot write the table file");
}

}  // namespace

void deriveDopePWTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);

    // The classification needs no tables.
    dopepw_ac engine;
    TermCounts counts;
    long long residues = 0;
    for (const CorpusChain& c : corpus) {
        counts.add(c, engine);
        residues += static_cast<long long>(c.residues.size());
    }
    std::vector<std::vector<double>> all;
    for (const auto& term : counts.counts) all.insert(all.end(), term.begin(), term.end());
    const std::vector<double> f = pooledReference(all);

    const std::string cfg = options.out + "/dope-PW-analysis.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the pairwise DOPE engine (ENERGY_WEIGHT_DOPE_PW), written by\n"
                "# tools/tables dopepw. Its tables hold CA and CB pairs of residues three or\n"
                "# more apart in assembled native chains, by the contact class the engine\n"
                "# gives them; every class is cut off at 15 A (bins of 0.5 A).\n"
                "Distance cutoff = 15\n"
                "Distance cutoff 1A2A = 15\n";
    log << "dopepw: " << corpus.size() << " chain runs, " << residues
        << " residues; residue pairs / atom pairs per term:";
    for (int t = 0; t < dopepw_ac::kTerms; ++t) {
        writeTable(options.out + "/" + tableName(t), termEnergies(counts, t, f));
        settings << DopePW::kStems[t] << " parameter file = ./config/" << tableName(t) << "\n";
        log << " " << t << ": " << counts.residuePairs[t] << " / " << counts.pairs[t];
    }
    log << std::endl;
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");
    settings.close();

    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        ScoringByDopePW term;
        term.Init("./config/dope-PW-analysis.cfg");
        weight = perResidueWeight(corpus, term);
    });
    std::cout << "ENERGY_WEIGHT_DOPE_PW = " << weight << std::endl;
}
