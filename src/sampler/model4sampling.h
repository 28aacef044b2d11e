// model4sampling: the CNF model object as the sampler builds it around one
// chain: it loads the feature weights and lets the chain compute and keep
// all its potentials, after which the chain needs the model no more.
#pragma once

#include "cnf/model.h"

class viterbi4sampling;

class model4sampling : public model {
public:
    model4sampling(option* popt, data* pdata, dictionary* pdict, featuregen* pfgen, trainer* ptrn,
                   viterbi4sampling* pchain, evaluation* peval);

    // Fills the weights from the features (unless they exist) and has the
    // chain compute the potentials of the unlabelled data set.
    void apply4Sampling();
};
