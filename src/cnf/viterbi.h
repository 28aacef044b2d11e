// viterbi: the inference object of a CRF-path model: label-transition
// potentials (dense for first order, sparse over pair states for second
// order), per-position state potentials, the work tables of Viterbi and
// n-best decoding, and the row-scaling helpers of the forward tables.
#pragma once

#include "cnf/data.h"
#include "cnf/doublematrix.h"
#include "cnf/doublevector.h"
#include "sampler/sparselib.h"

#include <memory>
#include <utility>
#include <vector>

class model;
class option;
class dictionary;
class featuregen;

// One kept entry of n-best decoding.
struct mem {
    double pathval = 0.0;    // scaled probability of the entry's path
    int previouslabel = -1;  // state at the previous position on that path
    int previousindex = -1;  // rank of the predecessor among that state's entries
};

// A forward or Viterbi row: (value, back-pointer) per state.
typedef std::vector<std::pair<double, int>> tablerow;

class viterbi {
public:
    model* pmodel = nullptr;       // weights come from pmodel->lambda; not owned
    option* popt = nullptr;        // not owned
    data* pdata = nullptr;         // not owned
    dictionary* pdict = nullptr;   // not owned
    featuregen* pfgen = nullptr;   // not owned
    // First order: S x S transitions, row = previous label. Null otherwise.
    std::unique_ptr<doublematrix> Mi;
    // Second order: transitions between pair states, row = previous pair.
    sparselib::CCoorMatrix<double> sparseMi;
    std::unique_ptr<doublevector> Vi;  // state potentials of one position, S elements
    std::vector<double> scale;         // per-position scaling factor
    tablerow temp;                     // S pairs (0.0, -1): template of a new memory row
    std::vector<tablerow> memory;      // per position: (value, back-pointer) per state
    std::vector<int> statelens;        // n-best: entries kept per state, per position
    std::vector<mem> statelbls;        // n-best: template row of S x K entries
    std::vector<std::vector<mem>> seqlbls;        // n-best: kept entries per position
    std::vector<std::pair<int, double>> sortidxes;  // n-best: (candidate id, value)

    viterbi() = default;
    ~viterbi() = default;
    viterbi(const viterbi&) = delete;
    viterbi& operator=(const viterbi&) = delete;

    // Binds to the model's parts, sizes the potentials by the order (S = L,
    // or the number of pair labels for order 2) and turns the option's
    // fixed-label names into label ids.
    void init(model* m);
    // First-order transitions from the edge features. A label pair that no
    // edge feature names stays 0: a forbidden transition, not a neutral one.
    void computeMi();
    // First-order state potentials of position pos (M only gives L = rows).
    void compute_log_Mi_1order(const sequence& seq, int pos, const doublematrix* M, doublevector* V,
                               int is_exp);
    // Second-order transitions from the second-order edge features; the
    // caller empties the matrix first. Leaves it in row order.
    void compute_log_Mi_2order(sparselib::CCoorMatrix<double>& M, int is_exp);
    // Pair-state potentials of position pos. Exponentiation also applies the
    // first-position rule: at position 0 only pairs whose previous label is
    // the one before the chain ("#FOL#", or the configured first label) live,
    // and without a configured first label those pairs live nowhere else.
    void compute_log_Vi_2order(const sequence& seq, int pos, doublevector* V, int is_exp);

    // Decoding (Viterbi and n-best) of every sequence of a data set, and of
    // one sequence; results go into the observations' model_label and
    // pnbestinfo.
    void apply(dataset* ds);
    void apply(dataset* ds, int nbest);
    void apply_1order(sequence& seq);
    void apply_1order(sequence& seq, int nbest);
    void apply_2order(sequence& seq);
    void apply_2order(sequence& seq, int nbest);

    // Scaling factor of a row: its total when that is positive and finite,
    // else 1.0 (an empty, zero or broken row is left as it is).
    static double sum(const tablerow& row);
    static void divide(tablerow& row, double divisor);
    // Index of the first largest value above -1.0; 0 when there is none.
    static int find_max(const tablerow& row);
    // n-best forms: the first `count` entries of each state's vector...
    static double sum(const std::vector<std::pair<std::vector<mem>, int>>& rows);
    static void divide(std::vector<std::pair<std::vector<mem>, int>>& rows, double divisor);
    // ... or entries stride x i + j of a flat row, i < count, j < n.
    static double sum(const std::vector<mem>& row, int count, int stride, int n);
    static void divide(std::vector<mem>& row, int count, int stride, int n, double divisor);
    // Sorts v[lo..hi] by descending second member (partition sort).
    static void quicksort(std::vector<std::pair<int, double>>& v, int lo, int hi);

    // Number of states: L, or the number of pair labels for order 2.
    int num_states() const;
    // Label id that stands before position 0 of a second-order chain: the
    // configured first label, else "#FOL#" (the last label when the map
    // lacks the name); -1 without labels.
    int label_before_first() const;

protected:
    // Weight of a feature index; an index outside the weight array weighs 0.
    double weight(int idx) const;
};
