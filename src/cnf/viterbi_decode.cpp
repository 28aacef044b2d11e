// Viterbi and n-best decoding of the inference object, for first- and
// second-order models. Values stay in probability space and every row is
// rescaled as it is computed.
#include "cnf/cformat.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"

#include <algorithm>
#include <cmath>

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// Transition value between two pair states; 0 where the matrix stores nothing.
double sparse_value(const sparselib::CCoorMatrix<double>& M, int from, int to) {
    return M.getA()[M.position(static_cast<sparselib::index_type>(from), static_cast<sparselib::index_type>(to))];
}

// The first element of a rule is the constrained label itself, so the search starts after it. The
// rule must hold at least that element. A rule with nothing behind it matches no label, which
// makes the callers zero every cell of y.
bool in_rule(const std::vector<int>& rule, int label) {
    return std::find(rule.begin() + 1, rule.end(), label) != rule.end();
}

// The label of a pair state (its current label), or the state itself when
// the pair map lacks it.
int current_label(const data* pdata, int state) {
    if (pdata && pdata->plb2to1) {
        const auto it = pdata->plb2to1->find(state);
        if (it != pdata->plb2to1->end()) return it->second.second;
    }
    return state;
}

}  // namespace

// First-order transitions do not depend on the sequence, so they are computed once per data set
// here; a direct call of apply_1order relies on computeMi having run. The second-order matrix is
// instead rebuilt inside each apply_2order call. Another order leaves the data untouched.
void viterbi::apply(dataset* ds) {
    if (!ds || !popt) return;
    if (popt->order == 1) {
        computeMi();
        for (sequence& seq : *ds) apply_1order(seq);
    } else if (popt->order == 2) {
        for (sequence& seq : *ds) apply_2order(seq);
    }
}

void viterbi::apply(dataset* ds, int nbest) {
    if (!ds || !popt) return;
    if (popt->order == 1) {
        computeMi();
        for (sequence& seq : *ds) apply_1order(seq, nbest);
    } else if (popt->order == 2) {
        for (sequence& seq : *ds) apply_2order(seq, nbest);
    }
}

namespace {

// Sizes the tables of one Viterbi call: n rows of S cells; each call sets
// the sizes afresh, so a model with another state count reuses the object.
void size_viterbi_tables(std::vector<tablerow>& memory, std::vector<double>& scale, const tablerow& temp, int n) {
    // The vectors only grow: after a longer sequence, rows from n on keep old contents, which the
    // decoding of this one does not read. Copying the template gives each used row its S cells.
    if (memory.size() < at(n)) memory.resize(at(n));
    for (int q = 0; q < n; ++q) memory[at(q)] = temp;
    if (scale.size() < at(n)) scale.resize(at(n), 1.0);
}

}  // namespace

namespace {

// Fixed-label rules on the first-order transitions. (y, a1, a2, ...): y may
// only follow one of the a's (previous-label rule), or only be followed by
// one of them (next-label rule). The cells stay changed for the data set.
void apply_fixed_rules_1order(doublematrix& M, const option& opt, int L) {
    for (const auto& rule : opt.prevfixedintlabels) {
        // With L = 3 and rule (2, 0), the cells (1, 2) and (2, 2) become 0, so only label 0 can
        // lead into label 2. Ids outside 0..L-1 are skipped because they would index outside the
        // matrix.
        const int y = rule[0];
        if (y < 0 || y >= L) continue;
        for (int b = 0; b < L; ++b)
            if (!in_rule(rule, b)) M.get(b, y) = 0.0;
    }
    for (const auto& rule : opt.nextfixedintlabels) {
        const int y = rule[0];
        if (y < 0 || y >= L) continue;
        for (int b = 0; b < L; ++b)
            if (!in_rule(rule, b)) M.get(y, b) = 0.0;
    }
}

// The same rules on the pair potentials of one position.
void apply_fixed_rules_2order(doublevector& V, const option& opt, int L) {
    // A pair state is numbered previous * L + current, so with L = 3 the pair (1, 2) is state 5.
    // The previous-label rule therefore clears b * L + y and the next-label rule y * L + b.
    const int P = V.size();
    for (const auto& rule : opt.prevfixedintlabels) {
        const int y = rule[0];
        if (y < 0 || y >= L) continue;
        for (int b = 0; b < L; ++b)
            if (!in_rule(rule, b) && b * L + y < P) V[b * L + y] = 0.0;
    }
    for (const auto& rule : opt.nextfixedintlabels) {
        const int y = rule[0];
        if (y < 0 || y >= L) continue;
        for (int b = 0; b < L; ++b)
            if (!in_rule(rule, b) && y * L + b < P) V[y * L + b] = 0.0;
    }
}

}  // namespace

// The forward pass stores in each cell the value of the best path ending in that state and the
// state before it; the backward pass follows these pointers from the best final cell. Dividing a
// whole row by one factor leaves the order of its cells, and so the chosen path, unchanged.
void viterbi::apply_1order(sequence& seq) {
    const int n = static_cast<int>(seq.size());
    if (n == 0 || !Mi) return;
    const int S = num_states();
    size_viterbi_tables(memory, scale, temp, n);
    doublevector& V = *Vi;
    doublematrix& M = *Mi;

    auto scale_row = [this](int q) {
        // Long products of small values would underflow to 0, so each row is brought to a total of
        // 1 before the next one reads it. A zero row gets factor 1.0, which avoids a division by
        // 0.
        scale[at(q)] = popt->is_scaling ? sum(memory[at(q)]) : 1.0;
        divide(memory[at(q)], scale[at(q)]);
    };

    compute_log_Mi_1order(seq, 0, &M, &V, 1);
    // The back-pointer of position 0 is only a filler: the trace back reads rows 1 to n - 1.
    for (int s = 0; s < S; ++s) memory[0][at(s)] = {V[s], s};
    scale_row(0);

    for (int q = 1; q < n; ++q) {
        compute_log_Mi_1order(seq, q, &M, &V, 1);
        apply_fixed_rules_1order(M, *popt, S);
        const tablerow& prev = memory[at(q - 1)];
        tablerow& row = memory[at(q)];
        for (int s = 0; s < S; ++s) {
            // A state that no path reaches keeps value 0 and pointer 0, still a valid index for
            // the trace back. The strict comparison below gives ties to the lowest previous label.
            row[at(s)] = {0.0, 0};
            for (int k = 0; k < S; ++k) {
                const double x = (prev[at(k)].first * M.get(k, s)) * V[s];
                if (x > row[at(s)].first) row[at(s)] = {x, k};
            }
        }
        scale_row(q);
    }

    int label = find_max(memory[at(n - 1)]);
    seq[at(n - 1)].model_label = label;
    for (int q = n - 2; q >= 0; --q) {
        // Row q + 1 holds the predecessor of the label chosen there, so the lookup must use that
        // label before it is overwritten.
        label = memory[at(q + 1)][at(label)].second;
        seq[at(q)].model_label = label;
    }
}

// Same scheme as the first-order form, but the states are label pairs and the inner loop runs over
// the stored transitions instead of all S x S combinations. Until the last loop, model_label holds
// pair states, not labels.
void viterbi::apply_2order(sequence& seq) {
    const int n = static_cast<int>(seq.size());
    if (n == 0) return;
    const int L = popt->num_labels;
    const int S = num_states();
    size_viterbi_tables(memory, scale, temp, n);
    doublevector& V = *Vi;

    sparseMi.empty();
    compute_log_Mi_2order(sparseMi, 1);
    // The arrays are fetched once the matrix is filled; it must not change while the loop below
    // uses these pointers.
    const sparselib::index_type nnz = sparseMi.nnz();
    const sparselib::index_type* I = sparseMi.getI();
    const sparselib::index_type* J = sparseMi.getJ();
    const double* A = sparseMi.getA();

    auto scale_row = [this](int q) {
        scale[at(q)] = popt->is_scaling ? sum(memory[at(q)]) : 1.0;
        divide(memory[at(q)], scale[at(q)]);
    };

    compute_log_Vi_2order(seq, 0, &V, 1);
    for (int s = 0; s < S; ++s) memory[0][at(s)] = {V[s], s};
    scale_row(0);

    for (int q = 1; q < n; ++q) {
        compute_log_Vi_2order(seq, q, &V, 1);
        // V is computed anew for each position, so the rules have to be applied again each time,
        // after the potentials and before the row is filled.
        apply_fixed_rules_2order(V, *popt, L);
        const tablerow& prev = memory[at(q - 1)];
        tablerow& row = memory[at(q)];
        for (int s = 0; s < S; ++s) row[at(s)] = {0.0, 0};
        // Only the stored transitions can carry a path; each must join pairs
        // that share their middle label.
        for (sparselib::index_type k = 0; k < nnz; ++k) {
            // With L = 3, r = 5 is the pair (1, 2) and s = 7 the pair (2, 1): 5 % 3 and 7 / 3 are
            // both 2, so they join. With s = 4, the pair (1, 1), 4 / 3 gives 1 and the call
            // throws.
            const int r = static_cast<int>(I[k]);
            const int s = static_cast<int>(J[k]);
            if (r % L != s / L)
                throw FatalError(cformat("fatal error: there is an illegal element in sparseMi (%d, %d)!", r, s), -1,
                                 ErrorStream::Stderr);
            const double x = prev[at(r)].first * A[k] * V[s];
            if (x > row[at(s)].first) row[at(s)] = {x, r};
        }
        scale_row(q);
    }

    int state = find_max(memory[at(n - 1)]);
    seq[at(n - 1)].model_label = state;
    for (int q = n - 2; q >= 0; --q) {
        state = memory[at(q + 1)][at(state)].second;
        seq[at(q)].model_label = state;
    }
    // The reduction to current labels comes last because the back-pointers index pair states.
    for (obsr& o : seq) o.model_label = current_label(pdata, o.model_label);
}

namespace {

// The n best paths from the kept entries: fills every position's nbestinfo,
// model_label (the best path) and entropy over the S states.
void collect_nbest(sequence& seq, const std::vector<std::vector<mem>>& seqlbls, const std::vector<int>& statelens,
                   std::vector<std::pair<int, double>>& sortidxes, int S, int K) {
    const int n = static_cast<int>(seq.size());
    int count = 0;
    for (int s = 0; s < S; ++s)
        for (int r = 0; r < statelens[at(n - 1)]; ++r)
            sortidxes[at(count++)] = {s * K + r, seqlbls[at(n - 1)][at(s * K + r)].pathval};
    viterbi::quicksort(sortidxes, 0, count - 1);
    // There may be fewer than K paths: a sequence of one position has one entry per state, so S =
    // 3 and K = 5 give c = 3.
    const int c = std::min(K, count);

    for (obsr& o : seq) {
        o.pnbestinfo = std::make_unique<nbestinfo>();
        o.pnbestinfo->model_labels.assign(at(c), -1);
    }
    // Path values are stored at position 0 only; entry j there belongs to entry j of model_labels
    // at every position.
    std::vector<double>& pathvals = seq[0].pnbestinfo->pathvals;
    pathvals.assign(at(c), 0.0);
    double total = 0.0;
    for (int j = 0; j < c; ++j) {
        pathvals[at(j)] = sortidxes[at(j)].second;
        total += pathvals[at(j)];
        // An id packs state and rank as s * K + r: with K = 4, id 9 is state 2, rank 1. The walk
        // needs both, since the entry it came from is one of several kept for that state.
        int state = sortidxes[at(j)].first / K;
        int rank = sortidxes[at(j)].first % K;
        for (int q = n - 1; q >= 1; --q) {
            seq[at(q)].pnbestinfo->model_labels[at(j)] = state;
            const mem& e = seqlbls[at(q)][at(state * K + rank)];
            state = e.previouslabel;
            rank = e.previousindex;
        }
        seq[0].pnbestinfo->model_labels[at(j)] = state;
    }
    // Values become shares of the c kept paths, not of all paths. When the total is 0 they stay 0
    // instead of turning into NaN.
    if (total > 0.0)
        for (double& v : pathvals) v /= total;

    std::vector<double> tally(at(S));
    for (obsr& o : seq) {
        nbestinfo& info = *o.pnbestinfo;
        o.model_label = c > 0 ? info.model_labels[0] : -1;
        std::fill(tally.begin(), tally.end(), 0.0);
        for (int j = 0; j < c; ++j) {
            // The tally adds up the shares of the paths that pass through each state here. Shares
            // 0.5, 0.3 and 0.2 with states 1, 1 and 0 give 0.8 for state 1 and 0.2 for state 0.
            const int state = info.model_labels[at(j)];
            if (state >= 0 && state < S) tally[at(state)] += pathvals[at(j)];
        }
        int positive = 0;
        double entropy = 0.0;
        for (double t : tally)
            if (t > 0.0) {
                ++positive;
                entropy -= t * std::log(t);
            }
        // Divided by the number of states, not by its logarithm.
        info.entropyval = positive > 1 ? entropy / S : 0.0;
    }
}

// n-best decoding of one sequence, either order. K below 1 counts as 1.
void decode_nbest(viterbi& v, sequence& seq, int K, bool second_order) {
    // Each state keeps its best entries in slots s * K onward of a row, best first, each naming
    // the state and rank it extends. Row q is built from row q - 1 alone, and collect_nbest later
    // follows the links back.
    const int n = static_cast<int>(seq.size());
    if (n == 0) return;
    if (K < 1) K = 1;
    const int S = second_order ? v.popt->num_2orderlabels : v.popt->num_labels;

    // Sized per call: a later call may ask for another K or come with
    // another state count.
    v.statelbls.assign(at(S) * at(K), mem());
    // One state has at most S x K candidates, as has the final ranking, so this size serves both.
    v.sortidxes.assign(at(S) * at(K), {0, 0.0});
    if (v.seqlbls.size() < at(n)) v.seqlbls.resize(at(n));
    for (int q = 0; q < n; ++q) v.seqlbls[at(q)] = v.statelbls;
    if (v.statelens.size() < at(n)) v.statelens.resize(at(n), 0);
    if (v.scale.size() < at(n)) v.scale.resize(at(n), 1.0);
    std::vector<std::vector<mem>>& seqlbls = v.seqlbls;
    std::vector<int>& statelens = v.statelens;
    std::vector<std::pair<int, double>>& sortidxes = v.sortidxes;

    doublevector& V = *v.Vi;
    if (second_order) {
        v.sparseMi.empty();
        v.compute_log_Mi_2order(v.sparseMi, 1);
    }
    auto potentials = [&](int q) {
        if (second_order) v.compute_log_Vi_2order(seq, q, &V, 1);
        else v.compute_log_Mi_1order(seq, q, v.Mi.get(), &V, 1);
    };
    auto transition = [&](int k, int s) { return second_order ? sparse_value(v.sparseMi, k, s) : v.Mi->get(k, s); };
    auto scale_row = [&](int q) {
        std::vector<mem>& row = seqlbls[at(q)];
        // Only the filled slots count, so statelens[q] must be set before the row is scaled.
        v.scale[at(q)] = v.popt->is_scaling ? viterbi::sum(row, S, K, statelens[at(q)]) : 1.0;
        viterbi::divide(row, S, K, statelens[at(q)], v.scale[at(q)]);
    };

    potentials(0);
    // A path of one position is unique for its state, so a single entry is kept whatever K is.
    statelens[0] = 1;
    for (int s = 0; s < S; ++s) seqlbls[0][at(s * K)] = {V[s], s, 0};
    scale_row(0);

    for (int q = 1; q < n; ++q) {
        potentials(q);
        const int kept = statelens[at(q - 1)];
        // A state cannot keep more entries than it has candidates. With S = 3 and K = 5 the
        // lengths run 1, 3, 5, 5. The product is taken in long long because it may exceed int.
        statelens[at(q)] = static_cast<int>(std::min<long long>(K, static_cast<long long>(kept) * S));
        const std::vector<mem>& prev = seqlbls[at(q - 1)];
        std::vector<mem>& row = seqlbls[at(q)];
        for (int s = 0; s < S; ++s) {
            int count = 0;
            for (int k = 0; k < S; ++k)
                for (int r = 0; r < kept; ++r)
                    sortidxes[at(count++)] = {k * K + r, prev[at(k * K + r)].pathval * transition(k, s) * V[s]};
            // The upper bound is inclusive. Sorting just the first count elements keeps leftovers
            // of an earlier, longer candidate list out of the ranking.
            viterbi::quicksort(sortidxes, 0, count - 1);
            for (int i = 0; i < statelens[at(q)]; ++i) {
                const auto& [id, value] = sortidxes[at(i)];
                row[at(s * K + i)] = {value, id / K, id % K};
            }
        }
        scale_row(q);
    }

    collect_nbest(seq, seqlbls, statelens, sortidxes, S, K);
    if (second_order)
        for (obsr& o : seq) {
            // Labels replace pair states only after collect_nbest, whose tally and entropy are
            // over the S pair states.
            o.model_label = current_label(v.pdata, o.model_label);
            for (int& label : o.pnbestinfo->model_labels) label = current_label(v.pdata, label);
        }
}

}  // namespace

void viterbi::apply_1order(sequence& seq, int nbest) {
    if (Mi) decode_nbest(*this, seq, nbest, false);
}

void viterbi::apply_2order(sequence& seq, int nbest) { decode_nbest(*this, seq, nbest, true); }
