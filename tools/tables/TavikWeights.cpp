// Weights of the Tavik terms for the example configuration, chosen on the
// corpus chains by how well each term tells a native conformation from
// threading decoys (DecoySeparation.h):
//   weight    max(0, z) / s, all scaled so that the weighted gaps add up to
//             the mean gap of the three terms whose tables are -ln(p / f)
//             energies in kT (short-range, pair, contact profile) at weight
//             1: together the terms separate natives as strongly as one
//             statistical potential taken as it is (kT = 0.99 at the search's
//             starting temperature 500). The two short-range keys build the
//             same term, so each carries half of its weight.
// The weight lines, with the statistics as comments, go to standard output.
#include "Corpus.h"
#include "DecoySeparation.h"
#include "Silence.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "scoring/ScoringByTavikElectro.h"
#include "scoring/ScoringByTavikHB.h"
#include "scoring/ScoringByTavikPair.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"

#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Term {
    const char* name;  // the part of the key after "ENERGY_WEIGHT_TAVIK_"
    bool statistical;  // its tables are -ln(p / f) energies
    std::unique_ptr<ScoringFunction> term;
};

}  // namespace

void deriveTavikWeights(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    const std::string dir = options.out + "/";
    std::vector<Term> terms;
    {
        Silence quiet;
        auto shortRange = std::make_unique<ScoringByTavikShort>();
        shortRange->ReadE13Comm(dir + "CA13.comm");
        auto pair = std::make_unique<ScoringByTavikPair>();
        pair->Init(dir + "contact3.comm", dir + "CA15.comm");
        auto profile = std::make_unique<ScoringByTavikProfile>();
        profile->Init(dir + "contact3.comm", dir + "contact_profile.comm");
        auto cocn = std::make_unique<ScoringByTavikCOCN>();
        cocn->Init(dir + "contact3.comm", dir + "contact_profile.comm");
        terms.push_back({"SHORT", true, std::move(shortRange)});
        terms.push_back({"HB", false, std::make_unique<ScoringByTavikHB>()});
        terms.push_back({"PAIR", true, std::move(pair)});
        terms.push_back({"ELECTRO", false, std::make_unique<ScoringByTavikElectro>()});
        terms.push_back({"PROFILE", true, std::move(profile)});
        terms.push_back({"COCN", false, std::move(cocn)});
    }
    std::vector<SeparatedTerm> measured;
    for (const Term& t : terms) measured.push_back({t.name, t.term.get()});
    const Separation separation = separateNatives(corpus, options.assembly, measured);
    const int natives = separation.natives;
    if (natives == 0)
        failInput(options.corpus, "no run of at least " + std::to_string(kSeparationNative) + " residues with decoys");

    double combined = 0, statisticalGap = 0;
    int statistical = 0;
    std::vector<double> raw(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t) {
        raw[t] = separationWeight(measured[t]);
        combined += raw[t] * measured[t].gap;
        if (terms[t].statistical) {
            statisticalGap += measured[t].gap;
            ++statistical;
        }
    }
    const double target = statisticalGap / statistical;
    const double scale = combined > 0 && target > 0 ? target / combined : 0.0;

    std::cout << "# Weights of the Tavik terms (tools/tables tavik-weights): each term's mean\n"
                 "# native-decoy z over "
              << natives << " corpus runs of " << kSeparationNative << " residues or more, " << separation.decoys
              << " threading decoys;\n# weight = max(0, z) / (decoy spread), scaled so that the weighted gaps add up to "
              << weightText(target) << ",\n# the mean gap of the short-range, pair and contact-profile energies at weight 1.\n";
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const SeparatedTerm& term = measured[t];
        const double w = raw[t] * scale;
        std::cout << "#   " << term.name << ": z " << weightText(term.z) << ", gap " << weightText(term.gap)
                  << ", spread " << weightText(term.spread) << "\n";
        if (!(w > 0)) continue;
        if (term.name == "SHORT") {
            std::cout << "ENERGY_WEIGHT_TAVIK_SHORT14 = " << weightText(w / 2) << "\n"
                      << "ENERGY_WEIGHT_TAVIK_SHORT15 = " << weightText(w / 2) << "\n";
        } else {
            std::cout << "ENERGY_WEIGHT_TAVIK_" << term.name << " = " << weightText(w) << "\n";
        }
    }
    log << "tavik-weights: " << natives << " natives, " << separation.decoys << " decoys" << std::endl;
}
