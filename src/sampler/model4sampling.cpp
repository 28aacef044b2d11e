/*
 * Runs the bound chain sampler over the unlabelled data set after filling the weights from the
 * features, and does nothing when the data set or sampler is absent.
 */
#include "sampler/model4sampling.h"

#include "sampler/viterbi4sampling.h"

model4sampling::model4sampling(option* o, data* d, dictionary* dict, featuregen* fgen, trainer* t,
                               viterbi4sampling* chain, evaluation* e)
    : model(o, d, dict, fgen, t, chain, e) {}

void model4sampling::apply4Sampling() {
    if (!pdata || !pdata->pulbdata || !pvtb) return;
    init_lambda_from_features();
    // The only constructor binds a chain sampler here.
    static_cast<viterbi4sampling*>(pvtb)->apply4Sampling(*pdata->pulbdata);
}
