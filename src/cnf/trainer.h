// trainer: fits the weights of a first- or second-order CRF-path model by
// maximising the penalised conditional log-likelihood of the training labels
// (scaled forward-backward for the gradient, L-BFGS for the steps), with
// optional evaluation on the test data keeping the best weights.
#pragma once

#include "cnf/data.h"
#include "cnf/doublematrix.h"
#include "cnf/doublevector.h"
#include "cnf/lbfgs.h"

#include <memory>
#include <ostream>
#include <vector>

class model;
class option;
class dictionary;
class featuregen;

class trainer {
public:
    model* pmodel = nullptr;      // set by the model that adopts the trainer
    option* popt = nullptr;       // not owned
    data* pdata = nullptr;        // not owned; trains on ptrndata
    dictionary* pdict = nullptr;  // not owned
    featuregen* pfgen = nullptr;  // not owned; scans the features of a position
    int num_labels = 0;           // states: labels (order 1) or pair labels (order 2)
    int num_features = 0;
    double* lambda = nullptr;     // the model's weights, changed in place
    std::vector<double> best_lambda;
    int is_logging = 0;
    std::vector<double> gradlogli;
    std::vector<double> diag;
    std::unique_ptr<doublematrix> Mi;
    std::unique_ptr<doublevector> Vi;
    std::unique_ptr<doublevector> alpha;
    std::unique_ptr<doublevector> next_alpha;
    std::vector<std::unique_ptr<doublevector>> betas;  // grows to the longest sequence
    std::unique_ptr<doublevector> temp;
    std::vector<double> ExpF;
    std::vector<double> ws;     // the minimiser's work array
    std::vector<double> scale;  // grows like betas
    int iprint[2] = {0, 0};
    lbfgs_state minimiser;  // the minimiser's memory between evaluations

    // How the last train ended.
    enum outcome { finished = 0, minimiser_error = 1, not_finite = 2 };
    outcome status = finished;

    trainer() = default;
    trainer(const trainer&) = delete;
    trainer& operator=(const trainer&) = delete;

    // Binds the parts and the weight array of pmodel (which must be set) and
    // sizes every buffer for the current counts.
    void init();
    // The training run; log is written when is_logging is set. An order
    // other than 1 or 2 ends the run (FatalError). Non-finite values stop
    // training with a message and the weights of the last finite
    // evaluation.
    void train(std::ostream& log);

    // Penalised log-likelihood at lambda (which becomes the trainer's weight
    // array), its gradient into gradlogli. The iteration is only printed;
    // log may be null.
    double compute_logli_gradient_1order(double* lambda, double* gradlogli, int iteration, std::ostream* log);
    // Second order: over pair states, summing only over label sequences
    // (pairs that do not share their middle label cannot follow each other,
    // and position 0 takes only pairs that start from the label before the
    // chain), as inference and decoding do.
    double compute_logli_gradient_2order(double* lambda, double* gradlogli, int iteration, std::ostream* log);

    // The potentials of position j from the trainer's weights, exponentiated
    // when is_exp is nonzero.
    void compute_log_Mi_1order(const sequence& seq, int j, doublematrix* Mi, doublevector* Vi, int is_exp);
    void compute_log_Mi_2order(const sequence& seq, int j, doublematrix* Mi, doublevector* Vi, int is_exp);

    static double norm(int n, const double* v);

private:
    void edge_potentials_1order(doublematrix* M, int is_exp);
    void state_potentials_1order(const sequence& seq, int j, doublevector* V, int is_exp);
    void edge_potentials_2order(doublematrix* M, doublevector* E, int is_exp);
    void state_potentials_2order(const sequence& seq, int j, doublevector* V, const doublevector& E, int first,
                                 int is_exp);
    int first_previous_label() const;
    void grow_tables(int length);
    void print_evaluation(int iteration, double logli, const double* lambda, const double* gradlogli,
                          std::ostream* log) const;
    void say(const std::string& text, std::ostream& log) const;
};
