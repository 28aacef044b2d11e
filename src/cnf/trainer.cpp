/*
 * Fits the model's weights in a loop: train asks a gradient method for the penalised
 * log-likelihood and its gradient at the current weights, negates both and passes them to the
 * minimiser, which moves the weights in place for the next pass. A gradient method runs a scaled
 * backward pass and then a forward pass over each sequence, gathering observed minus expected
 * feature counts. The potential methods read the member lambda, so it must point at the weights
 * before they run. The tables sized in init are scratch space that each sequence overwrites, so
 * one trainer cannot run two evaluations at once.
 */
#include "cnf/trainer.h"

#include "cnf/cformat.h"
#include "cnf/evaluation.h"
#include "cnf/featuregen.h"
#include "cnf/mathlib.h"
#include "cnf/model.h"
#include "cnf/option.h"
#include "common/FatalError.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>
#include <limits>

void model::adopt_trainer(trainer* t) {
    // Only the raw pointer is kept, so the trainer must outlive its use by the model. pmodel has
    // to be set before init, which reads every other part through it.
    ptrn = t;
    t->pmodel = this;
    t->init();
}

void model::run_trainer(std::ostream& log) { ptrn->train(log); }

namespace {
size_t at(int i) { return static_cast<size_t>(i); }
}  // namespace

void trainer::init() {
    popt = pmodel->popt;
    pdata = pmodel->pdata;
    pdict = pmodel->pdict;
    pfgen = pmodel->pfgen;
    // An empty weight vector gives null here, and train then allocates the weights itself. The
    // pointer goes stale if the model's vector reallocates, so init has to run again after that.
    lambda = pmodel->lambda.empty() ? nullptr : pmodel->lambda.data();

    // Any other order leaves zero states and so empty tables; train rejects such an order before
    // it uses them.
    num_labels = 0;
    if (popt->order == 1) num_labels = popt->num_labels;
    else if (popt->order == 2) num_labels = popt->num_2orderlabels;
    // The weight array has one slot per feature index the generator knows.
    num_features = pfgen ? pfgen->num_features() : popt->num_features;
    is_logging = popt->is_logging;

    const size_t n = at(num_features);
    const int L = num_labels;
    const int m = popt->m_for_hessian > 0 ? popt->m_for_hessian : 0;
    best_lambda.assign(n, 0.0);
    gradlogli.assign(n, 0.0);
    diag.assign(n, 0.0);
    ExpF.assign(n, 0.0);
    // The L-BFGS work array takes n * (2m + 1) + 2m doubles: with 10 features and m = 3 that is 10
    // * 7 + 6 = 76.
    ws.assign(n * at(2 * m + 1) + at(2 * m), 0.0);
    Mi = std::make_unique<doublematrix>(L, L);
    Vi = std::make_unique<doublevector>(L);
    alpha = std::make_unique<doublevector>(L);
    next_alpha = std::make_unique<doublevector>(L);
    temp = std::make_unique<doublevector>(L);
    betas.clear();  // sized for an earlier state count
    scale.clear();
    iprint[0] = popt->debug_level - 2;
    iprint[1] = popt->debug_level - 1;
}

double trainer::norm(int n, const double* v) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

// Second-order pairs need a label in front of position 0. The configured one wins, then the
// pseudo-label found by name, then the last label id.
int trainer::first_previous_label() const {
    if (popt->lfo >= 0) return popt->lfo;
    // The pseudo-label the training reader appends; named, in case the data
    // used the name itself and it is not last.
    if (pdata && pdata->plbs2i) {
        const auto it = pdata->plbs2i->find("#FOL#");
        if (it != pdata->plbs2i->end()) return it->second;
    }
    return popt->num_labels - 1;
}

// Tables only grow, so after a long sequence the entries past the current length still hold that
// sequence's values. Callers must therefore index and sum below the current length only.
void trainer::grow_tables(int length) {
    while (static_cast<int>(betas.size()) < length) betas.push_back(std::make_unique<doublevector>(num_labels));
    if (static_cast<int>(scale.size()) < length) scale.resize(at(length), 1.0);
}

void trainer::say(const std::string& text, std::ostream& log) const {
    std::cout << text;
    if (is_logging) log << text;
}

void trainer::print_evaluation(int iteration, double logli, const double* w, const double* g,
                               std::ostream* log) const {
    // Only the printing depends on the debug level. The gradient shown is that of the
    // log-likelihood itself, since train flips its sign only after the evaluation returns.
    if (popt->debug_level <= 0) return;
    const std::string text = cformat(
        "\nIteration: %d\n"
        "\tLog-likelihood                       = %17.6f\n"
        "\tNorm(log-likelihood gradient vector) = %17.6f\n"
        "\tNorm(lambda vector)                  = %17.6f\n",
        iteration, logli, norm(num_features, g), norm(num_features, w));
    std::cout << text;
    if (is_logging && log) *log << text;
}

// The potentials split into what edge features give, which does not depend
// on the position and is computed once per evaluation, and what the state
// features of one position add. Each cell still sums its features in scan
// order (edges first), so the values are those of one combined scan.

void trainer::edge_potentials_1order(doublematrix* M, int is_exp) {
    *M = 0.0;
    feature f;
    pfgen->start_scan_efeatures();
    while (pfgen->has_next_efeature()) {
        pfgen->next_efeature(f);
        // Row is the previous label and column the current one, so a forward step sums down a
        // column and a backward step along a row.
        if (f.ftype == 1) M->get(f.yp, f.y) += f.val * lambda[f.idx];
    }
    // The exponential waits until all sums are complete, because features on one cell add up as
    // logs. A cell without features holds 0 and becomes exp(0) = 1, which leaves a path's product
    // unchanged.
    if (!is_exp) return;
    for (int r = 0; r < M->rows; ++r)
        for (int c = 0; c < M->cols; ++c) M->get(r, c) = std::exp(M->get(r, c));
}

void trainer::state_potentials_1order(const sequence& seq, int j, doublevector* V, int is_exp) {
    *V = 0.0;
    feature f;
    pfgen->start_scan_sfeatures_at(seq, j);
    while (pfgen->has_next_sfeature()) {
        pfgen->next_sfeature(f);
        if (f.ftype == 3) (*V)[f.y] += f.val * lambda[f.idx];
    }
    if (!is_exp) return;
    for (int r = 0; r < V->size(); ++r) (*V)[r] = std::exp((*V)[r]);
}

void trainer::compute_log_Mi_1order(const sequence& seq, int j, doublematrix* M, doublevector* V, int is_exp) {
    edge_potentials_1order(M, is_exp);
    state_potentials_1order(seq, j, V, is_exp);
}

void trainer::edge_potentials_2order(doublematrix* M, doublevector* E, int is_exp) {
    // A pair state is numbered previous * K + current, so r / K gives its first label and r % K
    // its second. With K = 3 the pair (1, 2) is 5, and it may be followed only by 6, 7 and 8, the
    // pairs that start with 2.
    const int K = popt->num_labels;
    *M = 0.0;
    *E = 0.0;
    feature f;
    pfgen->start_scan_efeatures();
    while (pfgen->has_next_efeature()) {
        pfgen->next_efeature(f);
        const double w = f.val * lambda[f.idx];
        // A label-to-label edge lies wholly inside one pair state, so it goes into the vector E;
        // only pair-to-pair edges need the matrix.
        if (f.ftype == 1) (*E)[f.yp * K + f.y] += w;
        else if (f.ftype == 2) M->get(f.yp, f.y) += w;
    }
    // Forbidden transitions are zeroed only along with the exponential. In the log form they keep
    // their sums, where a 0 would mean a factor of 1. E stays in log form either way, because the
    // state features of each position are still to be added to it.
    if (!is_exp) return;
    // Only label sequences count: a pair follows another only when the two
    // share the middle label, as in inference and decoding.
    for (int r = 0; r < M->rows; ++r)
        for (int c = 0; c < M->cols; ++c) M->get(r, c) = r % K == c / K ? std::exp(M->get(r, c)) : 0.0;
}

void trainer::state_potentials_2order(const sequence& seq, int j, doublevector* V, const doublevector& E, int first,
                                      int is_exp) {
    const int K = popt->num_labels;
    *V = E;
    feature f;
    pfgen->start_scan_sfeatures_at(seq, j);
    while (pfgen->has_next_sfeature()) {
        pfgen->next_sfeature(f);
        const double w = f.val * lambda[f.idx];
        if (f.ftype == 3) {
            // A feature on a single label counts for every pair that ends in it: with K = 3 and y
            // = 1 these are the pairs 1, 4 and 7.
            for (int p = 0; p < K; ++p) (*V)[p * K + f.y] += w;
        } else if (f.ftype == 4) {
            (*V)[f.y] += w;
        }
    }
    if (!is_exp) return;
    // Position 0 takes only pairs that start from the label before the
    // chain (first); without a configured one those pairs live nowhere else.
    const bool configured = popt->lfo >= 0;
    // With K = 3, first = 2 and no configured label, position 0 allows only the pairs 6 to 8 and
    // later positions only 0 to 5. With a configured label, later positions allow all nine.
    for (int r = 0; r < V->size(); ++r) {
        const int previous = r / K;
        const bool live = j == 0 ? previous == first : (configured || previous != first);
        (*V)[r] = live ? std::exp((*V)[r]) : 0.0;
    }
}

void trainer::compute_log_Mi_2order(const sequence& seq, int j, doublematrix* M, doublevector* V, int is_exp) {
    // E must have the size of V, since it becomes the starting value of V before the state
    // features are added.
    doublevector E(V->size());
    edge_potentials_2order(M, &E, is_exp);
    state_potentials_2order(seq, j, V, E, first_previous_label(), is_exp);
}

double trainer::compute_logli_gradient_1order(double* w, double* grad, int iteration, std::ostream* log) {
    // The potential methods take their weights from the member, not from the argument, so this
    // must come before the edge potentials are computed.
    lambda = w;
    const double sigma2 = popt->sigma_square;
    const int n = num_features;
    const int L = num_labels;
    double logli = 0.0;
    for (int k = 0; k < n; ++k) {
        // Gradient and value of the Gaussian penalty w * w / (2 * sigma2). For w = 3 and sigma2 =
        // 10 the gradient starts at -0.3 and the value drops by 0.45. This also clears what the
        // last evaluation left in grad.
        grad[k] = -w[k] / sigma2;
        logli -= w[k] * w[k] / (2 * sigma2);
    }

    feature f;
    // The weights stay fixed during one evaluation, so a single edge matrix serves all positions
    // of all sequences.
    edge_potentials_1order(Mi.get(), 1);
    if (pdata && pdata->ptrndata)
        for (const sequence& seq : *pdata->ptrndata) {
            const int T = static_cast<int>(seq.size());
            // An empty sequence has no last position to start the backward pass from, and it adds
            // nothing to the likelihood.
            if (T == 0) continue;
            *alpha = 1.0;
            // Expected counts are gathered per sequence because each sequence is divided by its
            // own normaliser below.
            std::fill(ExpF.begin(), ExpF.end(), 0.0);
            grow_tables(T);

            // Backward, scaled position by position.
            scale[at(T - 1)] = popt->is_scaling ? L : 1;
            // With scaling and 4 labels each cell starts at 0.25, so the row sums to 1 like the
            // rows computed after it.
            betas[at(T - 1)]->assign(1.0 / scale[at(T - 1)]);
            for (int i = T - 1; i > 0; --i) {
                // The row for i - 1 takes in the state potentials of position i, so the betas at a
                // position never include that position's own state potentials. The forward values
                // do include them, and the products below count them once.
                state_potentials_1order(seq, i, Vi.get(), 1);
                *temp = *betas[at(i)];
                temp->comp_mult(Vi.get());
                mathlib::mult(L, betas[at(i - 1)].get(), Mi.get(), temp.get(), 0);
                // Dividing by the row's own sum keeps long sequences from overflowing or
                // underflowing. The factors are kept because the forward pass reuses them and the
                // normaliser needs them.
                scale[at(i - 1)] = popt->is_scaling ? betas[at(i - 1)]->sum() : 1;
                betas[at(i - 1)]->comp_mult(1.0 / scale[at(i - 1)]);
            }

            // Forward, with the empirical and expected feature counts.
            double s = 0.0;
            for (int j = 0; j < T; ++j) {
                state_potentials_1order(seq, j, Vi.get(), 1);
                // No edge leads into position 0, so its forward values are the state potentials
                // alone.
                if (j == 0) {
                    *next_alpha = *Vi;
                } else {
                    // The final argument is 1 here and 0 in the backward pass: this step has to
                    // sum over the previous label, the row index of Mi, instead of the current
                    // one.
                    mathlib::mult(L, next_alpha.get(), Mi.get(), alpha.get(), 1);
                    next_alpha->comp_mult(Vi.get());
                }
                const doublevector& beta = *betas[at(j)];
                const int label = seq[at(j)].label;
                const int previous = j > 0 ? seq[at(j - 1)].label : -1;
                pfgen->start_scan_features_at(seq, j);
                while (pfgen->has_next_feature()) {
                    pfgen->next_feature(f);
                    if (f.ftype == 3) {
                        if (f.y == label) {
                            // Features that match the training labels add their value to the
                            // gradient and their weighted value to s, the unnormalised log score
                            // of the labelled path.
                            grad[f.idx] += f.val;
                            s += f.val * w[f.idx];
                        }
                        // next_alpha has been divided by the scales before j, and beta by those
                        // from j on. The product thus carries every scale exactly once, just as Zx
                        // does below, so the scales cancel in ExpF / Zx.
                        ExpF[at(f.idx)] += f.val * (*next_alpha)[f.y] * beta[f.y];
                    } else if (f.ftype == 1 && j > 0) {
                        if (f.y == label && f.yp == previous) {
                            grad[f.idx] += f.val;
                            s += f.val * w[f.idx];
                        }
                        // alpha still belongs to position j - 1 here, so the edge term is previous
                        // forward value, transition, state potential and beta. It carries the same
                        // scales as the state term.
                        ExpF[at(f.idx)] += (*alpha)[f.yp] * (*Vi)[f.y] * Mi->get(f.yp, f.y) * f.val * beta[f.y];
                    }
                }
                *alpha = *next_alpha;
                // This division must wait until the feature scan is over: done earlier, scale[j]
                // would enter the expected counts twice.
                alpha->comp_mult(1.0 / scale[at(j)]);
            }

            const double Zx = alpha->sum();
            // Zx is the normaliser divided by all the scales, so their logs are subtracted as
            // well. For one position with 4 labels and potentials that sum to 8, the scale is 4
            // and Zx is 2, and log 2 + log 4 = log 8.
            s -= std::log(Zx);
            for (int j = 0; j < T; ++j) s -= std::log(scale[at(j)]);
            logli += s;
            for (int k = 0; k < n; ++k) grad[k] -= ExpF[at(k)] / Zx;
        }

    print_evaluation(iteration, logli, w, grad, log);
    return logli;
}

// Follows the same scheme as the first-order method with pairs as states, but writes out the
// matrix products so that each touches only K cells per row or column instead of all P.
double trainer::compute_logli_gradient_2order(double* w, double* grad, int iteration, std::ostream* log) {
    lambda = w;
    const double sigma2 = popt->sigma_square;
    const int n = num_features;
    const int P = num_labels;
    const int K = popt->num_labels;
    const int first = first_previous_label();
    double logli = 0.0;
    for (int k = 0; k < n; ++k) {
        grad[k] = -w[k] / sigma2;
        logli -= w[k] * w[k] / (2 * sigma2);
    }

    feature f;
    doublevector edges(P);
    // The edge sums come back as logs even though the matrix is exponentiated;
    // state_potentials_2order copies them for each position and takes the exponential once its own
    // features are in.
    edge_potentials_2order(Mi.get(), &edges, 1);
    const doublematrix& M = *Mi;
    if (pdata && pdata->ptrndata)
        for (const sequence& seq : *pdata->ptrndata) {
            const int T = static_cast<int>(seq.size());
            if (T == 0) continue;
            *alpha = 1.0;
            std::fill(ExpF.begin(), ExpF.end(), 0.0);
            grow_tables(T);

            scale[at(T - 1)] = popt->is_scaling ? P : 1;
            betas[at(T - 1)]->assign(1.0 / scale[at(T - 1)]);
            for (int i = T - 1; i > 0; --i) {
                state_potentials_2order(seq, i, Vi.get(), edges, first, 1);
                *temp = *betas[at(i)];
                temp->comp_mult(Vi.get());
                // Mi x temp over the transitions that can be nonzero: from
                // pair r only to the pairs that start with r's label, in
                // ascending order as the full product adds them.
                doublevector& b = *betas[at(i - 1)];
                for (int r = 0; r < P; ++r) {
                    b[r] = 0.0;
                    // With K = 3 and r = 5 the second label is 2, so only the columns 6 to 8 are
                    // read.
                    const int from = (r % K) * K;
                    for (int c = from; c < from + K; ++c) b[r] += M.get(r, c) * (*temp)[c];
                }
                scale[at(i - 1)] = popt->is_scaling ? betas[at(i - 1)]->sum() : 1;
                betas[at(i - 1)]->comp_mult(1.0 / scale[at(i - 1)]);
            }

            double s = 0.0;
            for (int j = 0; j < T; ++j) {
                state_potentials_2order(seq, j, Vi.get(), edges, first, 1);
                if (j == 0) {
                    *next_alpha = *Vi;
                } else {
                    // alpha x Mi likewise: into pair s only from the pairs
                    // that end with s's first label, r ascending.
                    doublevector& a = *next_alpha;
                    for (int s2 = 0; s2 < P; ++s2) {
                        a[s2] = 0.0;
                        // For s2 = 5 and K = 3 the first label is 1, so r runs over 1, 4 and 7,
                        // the pairs that end in 1.
                        for (int r = s2 / K; r < P; r += K) a[s2] += (*alpha)[r] * M.get(r, s2);
                    }
                    next_alpha->comp_mult(Vi.get());
                }
                const doublevector& beta = *betas[at(j)];
                const doublevector& ahead = *next_alpha;
                const int label = seq[at(j)].label;
                // Unlike in the first-order method, a label edge can match at position 0, where
                // the label before the chain stands in as the previous one.
                const int previous = j > 0 ? seq[at(j - 1)].label : first;
                const int pair = seq[at(j)].label2order;
                const int previous_pair = j > 0 ? seq[at(j - 1)].label2order : -1;
                pfgen->start_scan_features_at(seq, j);
                while (pfgen->has_next_feature()) {
                    pfgen->next_feature(f);
                    bool empirical = false;
                    double expected = 0.0;
                    switch (f.ftype) {
                    case 1:
                        empirical = f.y == label && f.yp == previous;
                        // The pair fixes both labels of the edge, so its expected count needs one
                        // state cell and no transition. At position 0 the cells of pairs that do
                        // not start from first are zero, so they add nothing.
                        expected = f.val * ahead[f.yp * K + f.y] * beta[f.yp * K + f.y];
                        break;
                    case 2:
                        // At position 0 alpha holds only its initial ones and no earlier pair
                        // exists. The continue goes on to the next feature and skips the
                        // accumulation after the switch.
                        if (j == 0) continue;
                        empirical = f.y == pair && f.yp == previous_pair;
                        expected = (*alpha)[f.yp] * (*Vi)[f.y] * M.get(f.yp, f.y) * f.val * beta[f.y];
                        break;
                    case 3:
                        empirical = f.y == label;
                        // The expected count of a single label is the sum over the K pairs that
                        // end in it.
                        for (int p = 0; p < K; ++p) expected += f.val * ahead[p * K + f.y] * beta[p * K + f.y];
                        break;
                    case 4:
                        empirical = f.y == pair;
                        expected = f.val * ahead[f.y] * beta[f.y];
                        break;
                    default: continue;
                    }
                    if (empirical) {
                        grad[f.idx] += f.val;
                        s += f.val * w[f.idx];
                    }
                    ExpF[at(f.idx)] += expected;
                }
                *alpha = *next_alpha;
                alpha->comp_mult(1.0 / scale[at(j)]);
            }

            const double Zx = alpha->sum();
            s -= std::log(Zx);
            for (int j = 0; j < T; ++j) s -= std::log(scale[at(j)]);
            logli += s;
            for (int k = 0; k < n; ++k) grad[k] -= ExpF[at(k)] / Zx;
        }

    print_evaluation(iteration, logli, w, grad, log);
    return logli;
}

namespace {

bool all_finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

int seconds_since(std::time_t start) { return static_cast<int>(std::difftime(std::time(nullptr), start)); }

}  // namespace

void trainer::train(std::ostream& log) {
    // Repeated here because the model's parts, counts or weight vector may have changed since the
    // trainer was adopted.
    init();
    if (popt->order != 1 && popt->order != 2)
        throw FatalError(cformat("CNF option order %d: training knows the orders 1 and 2", popt->order));
    status = finished;
    if (!lambda && num_features > 0) {
        // Called without the model's own training entry, which allocates.
        pmodel->lambda.assign(at(num_features), 0.0);
        // Taken only after the assign, which may move the vector's storage.
        lambda = pmodel->lambda.data();
    }

    int n = num_features;
    int m = popt->m_for_hessian;
    double f = 0.0;
    double xtol = 1e-16;
    double eps = popt->eps_for_convergence;
    int diagco = 0;
    // Zero tells the minimiser that a new run begins. It returns a positive value when it wants
    // another evaluation, zero when it has converged and a negative value on an error.
    int iflag = 0;
    int counter = 0;
    iprint[0] = popt->debug_level - 2;
    iprint[1] = popt->debug_level - 1;
    // Curvature and line-search data of an earlier run must not leak into this one.
    minimiser = lbfgs_state();

    // Every run starts from the configured value, so weights already in the model are overwritten,
    // not refined.
    for (int k = 0; k < n; ++k) lambda[k] = best_lambda[at(k)] = popt->init_lambda_val;
    // The weights of the last evaluation whose values were all finite.
    std::vector<double> last_finite(lambda, lambda + n);

    const std::time_t start = std::time(nullptr);
    if (is_logging) {
        popt->write_options(log);
        log << "Start to train ...\n";
    }
    // Any first score, even 0 or below, beats no score at all.
    double best_score = -std::numeric_limits<double>::infinity();
    int best_iteration = -1;

    // The test is at the end, so at least one evaluation and one step take place even when
    // num_iterations is 0. The counter counts evaluations, and a line search can use several for
    // one step.
    do {
        const std::time_t pass = std::time(nullptr);
        f = popt->order == 1 ? compute_logli_gradient_1order(lambda, gradlogli.data(), counter + 1, &log)
                             : compute_logli_gradient_2order(lambda, gradlogli.data(), counter + 1, &log);
        // Checked before the minimiser sees the values, so that neither its memory nor the saved
        // weights take in a bad point.
        if (!std::isfinite(f) || !all_finite(gradlogli)) {
            // A step into overflow (or an empty normaliser) gives no
            // usable direction; the minimiser cannot recover from it.
            say(cformat("The log-likelihood or its gradient is not finite at evaluation %d; training stops with the "
                        "weights of the last finite evaluation\n",
                        counter + 1),
                log);
            std::copy(last_finite.begin(), last_finite.end(), lambda);
            status = not_finite;
            break;
        }
        // Saved before the call below, which overwrites lambda with the next point to try.
        std::copy(lambda, lambda + n, last_finite.begin());
        // The minimiser looks for a minimum while the likelihood is to be maximised, so value and
        // gradient both change sign: -120 is passed as 120.
        f = -f;
        for (double& g : gradlogli) g = -g;

        lbfgs(minimiser, &n, &m, lambda, &f, gradlogli.data(), &diagco, diag.data(), iprint, &eps, &xtol, ws.data(),
              &iflag);
        if (iflag < 0) {
            say("LBFGS routine encounters an error\n", log);
            status = minimiser_error;
            break;
        }
        ++counter;
        say(cformat("\tIteration elapsed: %d seconds\n", seconds_since(pass)), log);

        if (popt->evaluate_during_training && pmodel->peval) {
            pmodel->apply_tstdata();
            std::cout << "\n";
            // The score belongs to the weights the minimiser has just moved to, not to those whose
            // likelihood was printed in this pass.
            const double score = pmodel->peval->evaluate(&log);
            // The strict comparison keeps the earliest iteration on a tie. A NaN score never wins,
            // so best_iteration can stay at -1.
            if (score > best_score) {
                best_score = score;
                best_iteration = counter;
                std::copy(lambda, lambda + n, best_lambda.begin());
            }
            const std::string line =
                cformat(popt->chunk_evaluate_during_training ? "\tCurrent max chunk-based F1: %6.2f (iteration %d)\n"
                                                             : "\tCurrent max tag-based F1: %6.2f (iteration %d)\n",
                        best_score, best_iteration);
            std::cout << line;
            if (is_logging) log << "\n" << line;
            say(cformat("\tTraining iteration elapsed (including testing & evaluation time): %d seconds\n",
                        seconds_since(pass)),
                log);
        }
    } while (iflag != 0 && counter < popt->num_iterations);

    say(cformat("\nThe training process elapsed: %d seconds\n\n", seconds_since(start)), log);
    // Reached after an early stop as well, so once a score has been recorded the best-scoring
    // weights replace whatever the loop left in lambda. Without a score the loop's weights stay.
    if (popt->evaluate_during_training && best_iteration >= 0) std::copy(best_lambda.begin(), best_lambda.end(), lambda);
}
