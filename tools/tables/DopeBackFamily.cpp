// The basin-class DOPE tables, from atom pairs of the assembled corpus
// chains: for every residue pair whose Ramachandran basins (as the assembler
// types them, from torsions rounded to 10°) form an interaction class, the
// Cα and Cβ pairs below 15 Å in 0.5 Å bins, by class and by the (residue,
// atom) kinds in the class's order (the sheet residue first, the helix
// residue before an "other" one; the same-basin classes counted in both
// orders). Energies by classResolvedEnergies: a sparse class leans on the
// kind pair pooled over the classes.
//   dope-CB-back-sheet-sheet.par   classes 0-2 (basins 1-1, 1-2, 2-2)
//   dope-CB-back-sheet-helix.par   classes 3-4 (1-4, 2-4)
//   dope-CB-back-helix-helix.par   class 5 (4-4)
//   dope-CB-back-other.par         classes 6-9 (1-other, 2-other, other-4, other-other)
//   dope-CB-back.cfg               the term's settings, naming the four
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/ScoringByDOPEBack.h"

#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kBins = 30;
const double kCutoff = 15.0;
const char* const kAtoms[] = {"CA", "CB"};
const int kAtomCount = 2;
const int kKinds = 20 * kAtomCount;  // residue code in the DOPE order × atom
const int kClasses = 10;

const char* const kFiles[4] = {"dope-CB-back-sheet-sheet.par", "dope-CB-back-sheet-helix.par",
                               "dope-CB-back-helix-helix.par", "dope-CB-back-other.par"};

// The basin codes a class's records carry, the first residue's first ("other" is 3).
const int kRecordBasins[kClasses][2] = {{1, 1}, {1, 2}, {2, 2}, {1, 4}, {2, 4}, {4, 4}, {1, 3}, {2, 3}, {3, 4}, {3, 3}};

struct Counts {
    // [class][kind1 * kKinds + kind2][bin]
    std::vector<std::vector<std::vector<double>>> n = std::vector<std::vector<std::vector<double>>>(
        kClasses, std::vector<std::vector<double>>(kKinds * kKinds, std::vector<double>(kBins, 0.0)));
    long long pairs = 0;
    long long classPairs[kClasses] = {};

    void add(const std::vector<CorpusChain>& corpus) {
        struct Atom {
            int kind;
            const ATOM* atom;
        };
        for (const CorpusChain& c : corpus) {
            const std::vector<RESIDUE>& res = c.residues;
            std::vector<std::vector<Atom>> atoms(res.size());
            for (std::size_t i = 0; i < res.size(); ++i) {
                const int r = kDopeOrder.code(res[i].name);
                if (r < 0) continue;
                for (int k = 0; k < kAtomCount; ++k) {
                    const ATOM* a = res[i].findAtom(kAtoms[k]);
                    if (a && a->present()) atoms[i].push_back({r * kAtomCount + k, a});
                }
            }
            for (std::size_t i = 0; i < res.size(); ++i)
                for (std::size_t j = i + 1; j < res.size(); ++j) {
                    // The term scores nothing against a residue without its C.
                    const ATOM* cj = res[j].findAtom("C");
                    if (!cj || !cj->present()) continue;
                    bool swapped;
                    const int cls = DopeBack::InteractionClass(res[i].ramaBasin, res[j].ramaBasin, swapped);
                    if (cls < 0) continue;
                    const bool sameBasins = kRecordBasins[cls][0] == kRecordBasins[cls][1];
                    for (const Atom& a : atoms[i])
                        for (const Atom& b : atoms[j]) {
                            const double d = atomDistance(*a.atom, *b.atom);
                            if (!(d < kCutoff)) continue;
                            const int bin = static_cast<int>(d * 2.0);
                            const int first = swapped ? b.kind : a.kind, second = swapped ? a.kind : b.kind;
                            n[cls][first * kKinds + second][bin] += 1.0;
                            if (sameBasins) n[cls][second * kKinds + first][bin] += 1.0;
                            ++pairs;
                            ++classPairs[cls];
                        }
                }
        }
    }
};

// One file per group, its classes in order; every ordered kind pair but
// those of a glycine's Cβ.
void writeTables(const std::string& out, const Counts& counts) {
    const auto energies = classResolvedEnergies(counts.n, PairPotentialRecipe());
    for (int group = 0; group < 4; ++group) {
        const std::string path = out + "/" + kFiles[group];
        std::ofstream file(path);
        if (!file) failInput(path, "cannot create the table file");
        for (int cls = 0; cls < kClasses; ++cls) {
            if (DopeBack::Group(cls) != group) continue;
            for (int k1 = 0; k1 < kKinds; ++k1)
                for (int k2 = 0; k2 < kKinds; ++k2) {
                    const char l1 = kDopeOrder.letter(k1 / kAtomCount), l2 = kDopeOrder.letter(k2 / kAtomCount);
                    const char* a1 = kAtoms[k1 % kAtomCount];
                    const char* a2 = kAtoms[k2 % kAtomCount];
                    if ((l1 == 'G' && k1 % kAtomCount == 1) || (l2 == 'G' && k2 % kAtomCount == 1)) continue;
                    const std::vector<double>& e = energies[cls][k1 * kKinds + k2];
                    // The helix residue comes second in the file, first in the cell.
                    if (cls == 8)
                        file << threeLetterName(l2) << " " << a2 << " 3 " << threeLetterName(l1) << " " << a1 << " 4";
                    else
                        file << threeLetterName(l1) << " " << a1 << " " << kRecordBasins[cls][0] << " "
                             << threeLetterName(l2) << " " << a2 << " " << kRecordBasins[cls][1];
                    for (double v : e) file << " " << energyText(v, 3);
                    file << "\n";
                }
        }
        if (!file.flush()) failInput(path, "cannot write the table file");
    }

    const std::string cfg = out + "/dope-CB-back.cfg";
    std::ofstream settings(cfg);
    // The settings reader matches a key only when it stands against the "=".
    settings << "# Settings of the basin-class DOPE term (ENERGY_WEIGHT_DOPE_BACK), written by\n"
                "# tools/tables dopeback: Calpha and Cbeta pairs of every residue pair, by the\n"
                "# basin class of the two residues, from assembled native chains.\n";
    for (int group = 0; group < 4; ++group) {
        static const char* keys[] = {"Sheet-Sheet", "Sheet-Helix", "Helix-Helix", "Other"};
        settings << keys[group] << " parameter file=./config/" << kFiles[group] << "\n";
    }
    settings << "Number of bins=30\n"
                "Add backbone atoms=yes\n"
                "Add side-chain atoms=yes\n"
                "Add beta-carbons only=yes\n"
                "Minimum chain distance=1\n"
                "Maximum chain distance=10000\n"
                "Energy coefficient=1.0\n";
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");
}

}  // namespace

void deriveDopeBackTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    Counts counts;
    counts.add(corpus);
    writeTables(options.out, counts);
    long long residues = 0;
    for (const CorpusChain& c : corpus) residues += static_cast<long long>(c.residues.size());
    log << "dopeback: " << corpus.size() << " chain runs, " << residues << " residues; " << counts.pairs
        << " atom pairs below 15 A in a basin class; by class:";
    for (long long n : counts.classPairs) log << " " << n;
    log << std::endl;

    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        ScoringByDOPEBack term;
        term.Init("./config/dope-CB-back.cfg");
        weight = perResidueWeight(corpus, term);
    });
    std::cout << "ENERGY_WEIGHT_DOPE_BACK = " << weight << std::endl;
}
