/*
 * Binds the separately owned parts of a model and moves weights between the feature list and the
 * lambda array. Construction gives the parts this model and turns chunk label names into ids, so
 * the label map has to be filled beforehand. Training ends by copying lambda into the features;
 * applying copies the other way first, but only while lambda is empty.
 */
#include "cnf/model.h"

#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "cnf/viterbi.h"

#include <algorithm>
#include <iostream>
#include <string>

model::model(option* o, data* d, dictionary* dict, featuregen* fgen, trainer* t, viterbi* v, evaluation* e)
    : popt(o), pdata(d), pdict(dict), pfgen(fgen) {
    std::cerr << std::string(53, '@') << "\n";
    if (t) adopt_trainer(t);
    if (v) {
        pvtb = v;
        v->init(this);
    }
    if (e) adopt_evaluation(e);
    lambda.clear();
    std::cerr << "map chunk information " << (popt ? popt->chunks.size() : 0) << "\n";
    map_chunks();
}

void model::map_chunks() {
    if (!popt) return;
    const maplbstr2int* lbs2i = pdata ? pdata->plbs2i.get() : nullptr;
    auto id_text = [lbs2i](const std::string& name) {
        if (lbs2i) {
            const auto it = lbs2i->find(name);
            if (it != lbs2i->end()) return std::to_string(it->second);
        }
        return std::string("-1");
    };
    for (std::vector<std::string>& entry : popt->chunks) {
        if (entry.size() < 3) continue;
        // The label names are kept after the chunk name on the first rewrite
        // and are what every later rewrite looks up.
        if (entry.size() < 5) {
            // Growing to five slots leaves the chunk name in slot 2. With ids 3 and 4, (B-NP,
            // I-NP, NP) becomes (3, 4, NP, B-NP, I-NP).
            entry.resize(5);
            entry[3] = entry[0];
            entry[4] = entry[1];
        }
        entry[0] = id_text(entry[3]);
        entry[1] = id_text(entry[4]);
    }
}

bool model::init_lambda_from_features() {
    if (!lambda.empty() || !pfgen) return false;
    const int n = pfgen->num_features();
    lambda.assign(static_cast<size_t>(n > 0 ? n : 0), 0.0);
    // Indices outside 0 to n - 1 are skipped, an index no feature carries stays 0.0, and of two
    // features with one index the later wins.
    for (const feature& f : pfgen->features)
        if (f.idx >= 0 && f.idx < n) lambda[static_cast<size_t>(f.idx)] = f.wgt;
    return true;
}

void model::update_features() {
    if (!pfgen) return;
    for (feature& f : pfgen->features)
        if (f.idx >= 0 && static_cast<size_t>(f.idx) < lambda.size()) f.wgt = lambda[static_cast<size_t>(f.idx)];
}

void model::train(std::ostream& log) {
    // This runs before the trainer check, so with features present even a call without a trainer
    // fills lambda with zeros, and a later apply then does not load the wgt values.
    if (lambda.empty() && pfgen) lambda.assign(static_cast<size_t>(std::max(0, pfgen->num_features())), 0.0);
    if (!ptrn) return;
    run_trainer(log);
    update_features();
}

void model::apply(dataset* ds) {
    if (!ds || !pvtb) return;
    init_lambda_from_features();
    pvtb->apply(ds);
}

void model::apply(dataset* ds, int nbest) {
    if (!ds || !pvtb) return;
    init_lambda_from_features();
    pvtb->apply(ds, nbest);
}

void model::apply_tstdata() { apply(pdata ? pdata->ptstdata.get() : nullptr); }
void model::apply_tstdata(int nbest) { apply(pdata ? pdata->ptstdata.get() : nullptr, nbest); }
void model::apply_ulbdata() { apply(pdata ? pdata->pulbdata.get() : nullptr); }
void model::apply_ulbdata(int nbest) { apply(pdata ? pdata->pulbdata.get() : nullptr, nbest); }
