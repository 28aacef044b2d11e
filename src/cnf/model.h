// model: ties one CRF-path model together (options, data and maps,
// dictionary, features, and optionally a trainer, an inference object and an
// evaluation) and owns its weight array.
#pragma once

#include "cnf/data.h"

#include <ostream>
#include <vector>

class option;
class dictionary;
class featuregen;
class viterbi;

// What the model asks of the training and evaluation units:
//   trainer:    model* pmodel;  void init();  void train(std::ostream& log);
//   evaluation: void init(model*);
// They are bound through adopt_trainer / adopt_evaluation and used by train.
class trainer;
class evaluation;

class model {
public:
    option* popt = nullptr;        // not owned
    data* pdata = nullptr;         // not owned
    dictionary* pdict = nullptr;   // not owned
    featuregen* pfgen = nullptr;   // not owned
    trainer* ptrn = nullptr;       // may be null; not owned
    viterbi* pvtb = nullptr;       // may be null; not owned
    evaluation* peval = nullptr;   // may be null; not owned
    // One weight per feature index (featuregen::num_features() of them);
    // empty until the first train or apply needs it.
    std::vector<double> lambda;

    model() = default;
    // Binds the parts (trainer, inference object and evaluation each call
    // their init with this model) and rewrites the option's chunk entries
    // to label ids: entry (first, second, name) becomes (id text of first,
    // id text of second, name, first, second), "-1" for a name the label map
    // lacks. The names ride along so that another model built on the same
    // options looks up the names again, not the id texts.
    model(option* popt, data* pdata, dictionary* pdict, featuregen* pfgen, trainer* ptrn, viterbi* pvtb,
          evaluation* peval);
    ~model() = default;
    model(const model&) = delete;
    model& operator=(const model&) = delete;

    // Allocates the weights (the trainer sets them), trains, copies them
    // into the features. Without a trainer only the allocation happens.
    void train(std::ostream& log);
    // Every feature's wgt := lambda[idx].
    void update_features();
    // When the weight array is empty: one zeroed double per feature index,
    // then lambda[idx] := wgt walking the feature list. Returns whether it
    // filled the array (an existing one, after training, stays).
    bool init_lambda_from_features();

    void apply_tstdata();
    void apply_tstdata(int nbest);
    void apply_ulbdata();
    void apply_ulbdata(int nbest);
    // Decodes every sequence of the set (the second form the n best label
    // sequences); nothing without a set or an inference object.
    void apply(dataset* ds);
    void apply(dataset* ds, int nbest);

private:
    // Defined with the trainer and evaluation units.
    void adopt_trainer(trainer* t);
    void adopt_evaluation(evaluation* e);
    void run_trainer(std::ostream& log);
    void map_chunks();
};
