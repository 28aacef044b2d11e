// make_crf_model: writes a small CRF-path model file for the sampler's
// fixture folders. Nothing in this system trains CRF-path models for the
// folding run, so the fixtures stand in for trained ones: the maps,
// dictionary and features come from a labelled training file through the
// feature templates, exactly as a trained model's would, and every feature
// gets a seeded random weight. Every label pair (order 2: every chain of
// three labels) gets an edge feature, so no transition the search may ask
// for is forbidden.
//
//   make_crf_model <order 1|2> <templates> <training file> <seed> <model file>
//
// The training file is in the tagged pretag layout (amino acid, secondary
// structure, features, label last; an empty line between sequences).
#include "sampler/RealValueTaggedData.h"

#include "cnf/dictionary.h"
#include "cnf/feature.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "cnf/data.h"
#include "common/FatalError.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

void addEdge(featuregen& fgen, int kind, int y, int yp) {
    feature f;
    if (kind == 1) f.efeature1_init(y, yp);
    else f.efeature2_init(y, yp);
    if (f.strid2idx(fgen.fmap) >= 0) return;
    fgen.add_feature(f);
    fgen.efeatures.push_back(f);
}

int run(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: make_crf_model <order 1|2> <templates> <training file> <seed> <model file>\n";
        return 2;
    }
    const int order = std::atoi(argv[1]);
    if (order != 1 && order != 2) throw FatalError(std::string("order must be 1 or 2, not ") + argv[1]);

    option opt;
    opt.order = order;
    opt.cp_rare_threshold = 0;  // one protein: every predicate and feature counts
    opt.f_rare_threshold = 0;

    RealValueTaggedData templates;
    templates.gen_template(argv[2]);
    if (templates.m_featureTemplates.empty()) throw FatalError(std::string(argv[2]) + ": no feature template");
    std::vector<std::string> lines;
    templates.GenTagged_rv(argv[3], lines, 1, 1, 0);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";

    data dt(&opt);
    std::istringstream in(text);
    dt.read_trndata(in, argv[3]);
    dictionary dict(&dt, &opt);
    dict.dict_gen();
    featuregen fgen(&opt, &dict, &dt);
    fgen.gen_features();

    // "#FOL#" (order 2) only ever stands before the first position.
    const int L = opt.num_labels;
    const int fol = dt.plbs2i->count("#FOL#") ? dt.plbs2i->at("#FOL#") : -1;
    for (int b = 0; b < L; ++b)
        for (int c = 0; c < L; ++c) {
            if (b == fol || c == fol) continue;
            addEdge(fgen, 1, c, b);
            if (order == 2)
                for (int a = 0; a < L; ++a) addEdge(fgen, 2, b * L + c, a * L + b);
        }

    srand48(std::atol(argv[4]));
    for (feature& f : fgen.features) {
        // Edges in [-0.5, 0.5), state features in [-1, 1): the labels the
        // predicates favour stay likely without making any draw certain.
        const double spread = (f.ftype == 1 || f.ftype == 2) ? 1.0 : 2.0;
        f.wgt = spread * (drand48() - 0.5);
    }
    opt.num_features = static_cast<int>(fgen.features.size());

    std::ofstream out(argv[5]);
    if (!out) throw FatalError(std::string(argv[5]) + ": cannot create the model file");
    dt.write_cp_map(out, &dict);
    dt.write_lb_map(out);
    if (order == 2) {
        dt.write_2order_lb_map(out);
        dt.write_2to1_lb_map(out);
    }
    dict.write_dict(out);
    fgen.write_features(out);
    out.close();
    if (!out) throw FatalError(std::string(argv[5]) + ": cannot write the model file");
    std::cerr << argv[5] << ": " << L << " labels, " << dict.dict.size() << " context predicates, "
              << fgen.features.size() << " features\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const FatalError& e) {
        std::cerr << e.what() << std::endl;
        return e.status();
    }
}
