// Weights of the full energy: every term the program has a factory for,
// built as a run builds it from the tables in the output folder, weighted so
// that the corpus natives score below their decoys: the threading decoys
// (DecoySeparation.h) and the program's own search decoys of the same runs
// (--decoys, named "<run>@<kind>"). With --folds each native is scored with
// the tables its fold names (WeightFolds.h), tables derived without its
// family: a native that helped derive a statistical table scores better than
// a new protein's would, and the fit would trust the tables that remember
// their natives most.
//   allowed   a term whose natives score no better than the mean of their
//             threading decoys, or of their search decoys (mean z <= 0),
//             gets nothing: it would pull the search away from natives;
//   weight    the ranking fit's share over the term's unit (WeightFit.h),
//             all scaled so that the weighted native-threading-decoy gap,
//             averaged over the natives, is one unit of the search's
//             temperature scale per residue (kT = 0.99 at the starting
//             temperature 500), the scale of the single-term configurations;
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
#include "WeightFit.h"
#include "WeightFolds.h"

#include "common/FatalError.h"
#include "driver/Constants.h"
#include "driver/EnergyTerms.h"
#include "scoring/ScoringFunction.h"

#include <cmath>
#include <functional>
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
    const std::vector<CorpusChain> searchDecoys =
        options.decoys.empty() ? std::vector<CorpusChain>() : readCorpusFile(options.decoys);
    std::vector<FullTerm> terms = runTerms(options.out);
    std::vector<SeparatedTerm> threading, search;
    for (const FullTerm& t : terms) threading.push_back({keySuffix(t.keys.front()), t.term.get()});
    search = threading;
    const std::vector<WeightFold> folds =
        options.folds.empty() ? std::vector<WeightFold>{{options.out, {}}} : readWeightFoldsFile(options.folds);
    ScoredDecoys scored;
    scored.kinds.push_back("threading");
    for (const WeightFold& fold : folds) {
        const std::vector<FullTerm> foldTerms = runTerms(fold.tables);
        std::vector<ScoringFunction*> functions;
        for (const FullTerm& t : foldTerms) functions.push_back(t.term.get());
        std::function<bool(const std::string&)> inFold;
        if (!options.folds.empty()) inFold = [&fold](const std::string& run) { return fold.runs.count(run) > 0; };
        mergeScored(scored, scoreDecoys(corpus, searchDecoys, options.decoys, options.assembly, functions, inFold));
    }
    const int natives = separate(scored, {0}, threading);
    if (natives == 0)
        failInput(options.corpus, "no run of at least " + std::to_string(kSeparationNative) + " residues with decoys");
    std::vector<std::size_t> searchKinds;
    for (std::size_t k = 1; k < scored.kinds.size(); ++k) searchKinds.push_back(k);
    const int searched = searchKinds.empty() ? 0 : separate(scored, searchKinds, search);

    std::vector<bool> allowed;
    for (std::size_t t = 0; t < terms.size(); ++t)
        allowed.push_back(threading[t].z > 0 && (searched == 0 || search[t].z > 0));
    const RankingFit fit = fitRanking(scored, allowed);
    double perResidueGap = 0;
    std::vector<double> raw(terms.size(), 0.0);
    for (std::size_t t = 0; t < terms.size(); ++t) {
        if (fit.share[t] > 0) raw[t] = fit.share[t] / fit.unit[t];
        perResidueGap += raw[t] * threading[t].gapPerResidue;
    }
    const double scale = perResidueGap > 0 ? 1.0 / perResidueGap : 0.0;

    int threadingDecoys = 0, searchCount = 0;
    for (const ChainEnergies& chain : scored.chains) {
        threadingDecoys += static_cast<int>(chain.decoys[0].size());
        for (std::size_t k : searchKinds) searchCount += static_cast<int>(chain.decoys[k].size());
    }
    std::cout << "# Weights of the full energy (tools/tables full-weights): " << natives << " corpus runs of\n# "
              << kSeparationNative << " residues or more";
    if (!options.folds.empty()) std::cout << " in " << folds.size() << " folds, each scored with its own tables,";
    std::cout << " against " << threadingDecoys << " threading decoys\n# and "
              << searchCount << " decoys of the program's searches";
    for (std::size_t k : searchKinds) std::cout << (k == 1 ? " (" : ", ") << scored.kinds[k];
    std::cout << (searchKinds.empty() ? "" : ")")
              << ";\n# a term whose natives score no better than the mean of either gets none; the others'\n"
                 "# shares fit so that natives rank below their decoys, each over the term's decoy spread\n"
                 "# per residue, scaled so that the weighted threading gap is one unit of the temperature\n"
                 "# scale per residue (the unscaled gap: "
              << weightText(perResidueGap) << " per residue); dDFIRE to a whole number.\n"
              << "# Per term: z, gap per residue against threading decoys; z, gap per residue against\n"
                 "# search decoys; decoy spread per residue; share.\n";
    double kept = 0;
    std::vector<double> shipped(terms.size(), 0.0);
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const double exact = raw[t] * scale;
        const double w = terms[t].whole ? std::round(exact) : exact;
        kept += w * threading[t].gapPerResidue;
        if (w > 0) shipped[t] = w * fit.unit[t];
        std::cout << "#   " << threading[t].name << ": threading " << weightText(threading[t].z) << ", "
                  << weightText(threading[t].gapPerResidue);
        if (searched > 0)
            std::cout << "; search " << weightText(search[t].z) << ", " << weightText(search[t].gapPerResidue);
        std::cout << "; spread " << weightText(fit.unit[t]) << "; share " << weightText(fit.share[t]);
        if (terms[t].whole && exact > 0) std::cout << "; weight " << weightText(exact) << " before rounding";
        std::cout << "\n";
        if (!(w > 0)) continue;
        const double share = w / static_cast<double>(terms[t].keys.size());
        for (const std::string& key : terms[t].keys) std::cout << key << " = " << weightText(share) << "\n";
    }
    std::cout << "# weighted threading gap with these weights: " << weightText(kept) << " per residue\n";
    // The shipped weights as shares over the units: the margins' signs are the ranking.
    const std::vector<double> below = rankedBelow(scored, fit.unit, shipped);
    std::cout << "# natives below their decoys with these weights:";
    for (std::size_t k = 0; k < scored.kinds.size(); ++k)
        std::cout << (k ? ", " : " ") << scored.kinds[k] << " " << weightText(100 * below[k]) << " %";
    std::cout << "\n";
    log << "full-weights: " << terms.size() << " terms, " << natives << " natives, " << threadingDecoys
        << " threading decoys, " << searchCount << " search decoys" << std::endl;
}
