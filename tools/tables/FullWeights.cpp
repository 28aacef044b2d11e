// Weights of the full energy: every term the program has a factory for,
// built as a run builds it from the tables in the output folder, weighted by
// how well it tells the corpus natives from threading decoys
// (DecoySeparation.h):
//   weight    max(0, z) / s, the decoy spread s putting the terms on one
//             scale and z saying how much to trust each; all scaled so that
//             the weighted native-decoy gap, averaged over the natives, is
//             one unit of the search's temperature scale per residue (kT =
//             0.99 at the starting temperature 500), the scale of the
//             single-term configurations' natives;
//   whole     a key the program reads as a whole number (dDFIRE) gets the
//             nearest one, and none when that is 0;
//   shared    the two short-range keys build the same term: each carries
//             half of its weight.
// Only the corpus is used, never the example protein or a protein a result
// is reported for. The weight lines, with the statistics as comments, go to
// standard output.
#include "Corpus.h"
#include "DecoySeparation.h"
#include "RunWeight.h"
#include "Silence.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "driver/Constants.h"
#include "driver/EnergyTerms.h"
#include "scoring/ScoringFunction.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct FullTerm {
    std::vector<std::string> keys;  // the keys that weight this term, sharing its weight
    bool whole;
    std::unique_ptr<ScoringFunction> term;
};

std::string keySuffix(const std::string& key) { return key.substr(std::string("ENERGY_WEIGHT_").size()); }

std::vector<FullTerm> runTerms(const std::string& tablesFolder) {
    std::vector<FullTerm> terms;
    std::vector<int> confidences;
    std::vector<std::string> profileLines;  // the corpus has no profiles
    EnergyTermInputs inputs;
    inputs.confidences = &confidences;
    inputs.profileLines = &profileLines;
    Silence quiet;
    asARunBuildsTerms(tablesFolder, [&] {
        for (const EnergyTermRow& row : defaultEnergyTermRegistry().rows) {
            if (row.use != EnergyTermRow::Use::Term || !row.make) continue;
            if (row.key == STR_ENERGY_WEIGHT_TAVIK_SHORT15) {
                for (FullTerm& t : terms)
                    if (t.keys.front() == STR_ENERGY_WEIGHT_TAVIK_SHORT14) t.keys.push_back(row.key);
                continue;
            }
            terms.push_back({{row.key}, row.wholeWeight, row.make(inputs)});
        }
    });
    return terms;
}

}  // namespace

void deriveFullWeights(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    std::vector<FullTerm> terms = runTerms(options.out);
    std::vector<SeparatedTerm> measured;
    for (const FullTerm& t : terms) measured.push_back({keySuffix(t.keys.front()), t.term.get()});
    const Separation separation = separateNatives(corpus, options.assembly, measured);
    if (separation.natives == 0)
        failInput(options.corpus, "no run of at least " + std::to_string(kSeparationNative) + " residues with decoys");

    double perResidueGap = 0;
    for (const SeparatedTerm& t : measured) perResidueGap += separationWeight(t) * t.gapPerResidue;
    const double scale = perResidueGap > 0 ? 1.0 / perResidueGap : 0.0;

    std::cout << "# Weights of the full energy (tools/tables full-weights): each term's mean\n"
                 "# native-decoy z over "
              << separation.natives << " corpus runs of " << kSeparationNative << " residues or more, "
              << separation.decoys
              << " threading decoys;\n# weight = max(0, z) / (decoy spread), scaled so that the weighted gap is "
                 "one unit\n# of the temperature scale per residue (the unscaled gap: "
              << weightText(perResidueGap) << " per residue); dDFIRE to a whole number.\n";
    double kept = 0;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const SeparatedTerm& term = measured[t];
        const double exact = separationWeight(term) * scale;
        const double w = terms[t].whole ? std::round(exact) : exact;
        kept += w * term.gapPerResidue;
        std::cout << "#   " << term.name << ": z " << weightText(term.z) << ", gap " << weightText(term.gap)
                  << " (" << weightText(term.gapPerResidue) << " per residue), spread " << weightText(term.spread);
        if (terms[t].whole && exact > 0) std::cout << "; weight " << weightText(exact) << " before rounding";
        std::cout << "\n";
        if (!(w > 0)) continue;
        const double share = w / static_cast<double>(terms[t].keys.size());
        for (const std::string& key : terms[t].keys) std::cout << key << " = " << weightText(share) << "\n";
    }
    std::cout << "# weighted gap with these weights: " << weightText(kept) << " per residue\n";
    log << "full-weights: " << terms.size() << " terms, " << separation.natives << " natives, "
        << separation.decoys << " decoys" << std::endl;
}
