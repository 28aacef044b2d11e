// Weights of the Tavik terms for the example configuration, chosen on the
// corpus chains by how well each term tells a native conformation from
// threading decoys:
//   natives   every corpus run of at least kMinNative residues, with its
//             sequence and mkdssp secondary structure;
//   decoys    the same sequence and secondary structure on the central n Cα
//             of kDecoys other runs (other structures, at least n long), the
//             runs taken in corpus order with stride kStride from the native;
//   per term  z = (decoy mean - native) / decoy standard deviation and the
//             gap decoy mean - native, averaged over the natives, and the
//             decoy standard deviation s averaged likewise;
//   weight    max(0, z) / s, all scaled so that the weighted gaps add up to
//             the mean gap of the three terms whose tables are -ln(p / f)
//             energies in kT (short-range, pair, contact profile) at weight
//             1: together the terms separate natives as strongly as one
//             statistical potential taken as it is (kT = 0.99 at the search's
//             starting temperature 500). The two short-range keys build the
//             same term, so each carries half of its weight.
// The weight lines, with the statistics as comments, go to standard output.
#include "Corpus.h"
#include "Silence.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "scoring/ScoringByTavikElectro.h"
#include "scoring/ScoringByTavikHB.h"
#include "scoring/ScoringByTavikPair.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"
#include "structure/BackboneAssembler.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kMinNative = 40;
const int kDecoys = 20;
const int kStride = 5;

struct Term {
    const char* name;  // the part of the key after "ENERGY_WEIGHT_TAVIK_"
    bool statistical;  // its tables are -ln(p / f) energies
    std::unique_ptr<ScoringFunction> term;
    double z = 0, gap = 0, spread = 0;  // sums over natives
};

std::string source(const std::string& run) { return run.substr(0, run.find('/')); }

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

}  // namespace

void deriveTavikWeights(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    BackboneAssembler assembler;
    const std::string dir = options.out + "/";
    std::vector<Term> terms;
    {
        Silence quiet;
        assembler.LoadBBQ(options.assembly + "/BBQ.dat");
        assembler.LoadRamaTypology(options.assembly + "/RamaTypology.par");
        assembler.ReadSideChainComm(options.assembly + "/sidechain.comm");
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

    const int runs = static_cast<int>(corpus.size());
    int natives = 0, decoyCount = 0;
    std::vector<RESIDUE> decoy;
    std::vector<std::vector<double>> values(terms.size());
    for (int k = 0; k < runs; ++k) {
        CorpusChain& native = corpus[static_cast<std::size_t>(k)];
        const int n = static_cast<int>(native.trace.size());
        if (n < kMinNative) continue;
        for (std::vector<double>& v : values) v.clear();
        Silence quiet;
        for (int step = 1, found = 0; step <= runs && found < kDecoys; ++step) {
            const CorpusChain& other = corpus[static_cast<std::size_t>((k + step * kStride) % runs)];
            const int m = static_cast<int>(other.trace.size());
            if (m < n || source(other.name) == source(native.name)) continue;
            const int from = (m - n) / 2;
            decoy.clear();
            assembler.GetConformation(native.sequence,
                                      std::vector<BALL::Vector3>(other.trace.begin() + from, other.trace.begin() + from + n),
                                      decoy);
            for (std::size_t t = 0; t < terms.size(); ++t)
                values[t].push_back(terms[t].term->evaluate(native.sequence, native.ss, decoy, 0));
            ++found;
        }
        if (values[0].size() < 2) continue;
        ++natives;
        decoyCount += static_cast<int>(values[0].size());
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const double own = terms[t].term->evaluate(native.sequence, native.ss, native.residues, 0);
            double mean = 0, square = 0;
            for (double v : values[t]) mean += v;
            mean /= static_cast<double>(values[t].size());
            for (double v : values[t]) square += (v - mean) * (v - mean);
            const double sd = std::sqrt(square / static_cast<double>(values[t].size() - 1));
            terms[t].gap += mean - own;
            terms[t].spread += sd;
            if (sd > 0) terms[t].z += (mean - own) / sd;
        }
    }
    if (natives == 0) failInput(options.corpus, "no run of at least " + std::to_string(kMinNative) + " residues with decoys");

    double combined = 0, statisticalGap = 0;
    int statistical = 0;
    std::vector<double> raw(terms.size());
    for (std::size_t t = 0; t < terms.size(); ++t) {
        Term& term = terms[t];
        term.z /= natives;
        term.gap /= natives;
        term.spread /= natives;
        raw[t] = term.z > 0 && term.spread > 0 ? term.z / term.spread : 0.0;
        combined += raw[t] * term.gap;
        if (term.statistical) {
            statisticalGap += term.gap;
            ++statistical;
        }
    }
    const double target = statisticalGap / statistical;
    const double scale = combined > 0 && target > 0 ? target / combined : 0.0;

    std::cout << "# Weights of the Tavik terms (tools/tables tavik-weights): each term's mean\n"
                 "# native-decoy z over "
              << natives << " corpus runs of " << kMinNative << " residues or more, " << decoyCount
              << " threading decoys;\n# weight = max(0, z) / (decoy spread), scaled so that the weighted gaps add up to "
              << number(target) << ",\n# the mean gap of the short-range, pair and contact-profile energies at weight 1.\n";
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const Term& term = terms[t];
        const double w = raw[t] * scale;
        std::cout << "#   " << term.name << ": z " << number(term.z) << ", gap " << number(term.gap) << ", spread "
                  << number(term.spread) << "\n";
        if (!(w > 0)) continue;
        if (std::string(term.name) == "SHORT") {
            std::cout << "ENERGY_WEIGHT_TAVIK_SHORT14 = " << number(w / 2) << "\n"
                      << "ENERGY_WEIGHT_TAVIK_SHORT15 = " << number(w / 2) << "\n";
        } else {
            std::cout << "ENERGY_WEIGHT_TAVIK_" << term.name << " = " << number(w) << "\n";
        }
    }
    log << "tavik-weights: " << natives << " natives, " << decoyCount << " decoys" << std::endl;
}
