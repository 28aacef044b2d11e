/*
 * Prepares what decoding works with: init binds the model's parts and sizes the tables, the
 * compute methods turn weighted features into transition and state potentials, and the helpers
 * rescale, search and sort score rows. Order 1 keeps transitions in a dense label matrix, while
 * the other case uses a sparse matrix over label pairs. Feature scans run through the shared
 * generator, which holds the scan position, so one scan must end before the next starts. init must
 * come first, since the compute methods use the pointers it sets.
 */
#include "cnf/viterbi.h"

#include "cnf/dictionary.h"
#include "cnf/featuregen.h"
#include "cnf/model.h"
#include "cnf/option.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

bool in_range(int i, int n) { return i >= 0 && i < n; }

// Label ids of one fixed-label rule: the first name must be a label, unknown
// further names are dropped; a rule needs the label and at least one other.
void convert_rules(const std::vector<std::vector<std::string>>& names, const maplbstr2int* lbs2i,
                   std::vector<std::vector<int>>& ids) {
    // Cleared first, so that a second init replaces the rules instead of adding them again.
    ids.clear();
    if (!lbs2i) return;
    for (const auto& entry : names) {
        if (entry.empty()) continue;
        const auto first = lbs2i->find(entry[0]);
        if (first == lbs2i->end()) continue;
        std::vector<int> rule{first->second};
        for (size_t i = 1; i < entry.size(); ++i) {
            const auto it = lbs2i->find(entry[i]);
            if (it != lbs2i->end()) rule.push_back(it->second);
        }
        // If only A and B are known labels, the names A, B, X give a rule with the ids of A and B,
        // while A, X shrinks to one id and is dropped.
        if (rule.size() > 1) ids.push_back(rule);
    }
}

}  // namespace

int viterbi::num_states() const {
    if (!popt) return 0;
    return popt->order == 2 ? popt->num_2orderlabels : popt->num_labels;
}

// Uses the same order of choices as the trainer's first_previous_label. The two must stay in step,
// or decoding would start its chains from another label than training did. Returns -1 when there
// are no options or no labels.
int viterbi::label_before_first() const {
    if (!popt) return -1;
    if (popt->lfo >= 0) return popt->lfo;
    if (pdata && pdata->plbs2i) {
        const auto it = pdata->plbs2i->find("#FOL#");
        if (it != pdata->plbs2i->end()) return it->second;
    }
    return popt->num_labels > 0 ? popt->num_labels - 1 : -1;
}

double viterbi::weight(int idx) const {
    const std::vector<double>& w = pmodel->lambda;
    // An index without a weight counts as 0, so such a feature leaves the potentials unchanged.
    return idx >= 0 && static_cast<size_t>(idx) < w.size() ? w[static_cast<size_t>(idx)] : 0.0;
}

void viterbi::init(model* m) {
    pmodel = m;
    popt = m->popt;
    pdata = m->pdata;
    pdict = m->pdict;
    pfgen = m->pfgen;
    std::cerr << "viterbi.init. \n";

    const int L = popt->num_labels;
    const int S = num_states();
    if (popt->order == 1) {
        Mi = std::make_unique<doublematrix>(S, S);
    } else {
        // Without the dense matrix computeMi returns at once, so calling it for this case does
        // nothing.
        Mi.reset();
        // (2L + S + 1) x L entries hold the L^3 consistent pair transitions.
        const auto capacity = static_cast<sparselib::index_type>((2 * L + S + 1) * L);
        // For L = 3 and S = 9 the capacity is (6 + 9 + 1) * 3 = 48, enough for the 27 consistent
        // transitions.
        sparseMi.new_dim(static_cast<sparselib::index_type>(S), static_cast<sparselib::index_type>(S), capacity);
    }
    Vi = std::make_unique<doublevector>(S);
    // Sized, not appended: a second init must not leave rows longer than S.
    temp.assign(static_cast<size_t>(S), {0.0, -1});
    memory.clear();

    const maplbstr2int* lbs2i = pdata ? pdata->plbs2i.get() : nullptr;
    convert_rules(popt->prevfixedstrlabels, lbs2i, popt->prevfixedintlabels);
    convert_rules(popt->nextfixedstrlabels, lbs2i, popt->nextfixedintlabels);
}

void viterbi::computeMi() {
    if (!Mi || !pfgen) return;
    const int S = Mi->rows;
    Mi->assign(0.0);
    // Tells a cell whose features sum to 0 from a cell that no feature names. The first becomes
    // exp(0) = 1, while the second stays 0 and so rules that transition out.
    std::vector<char> marked(static_cast<size_t>(S) * static_cast<size_t>(S), 0);
    feature f;
    pfgen->start_scan_efeatures();
    while (pfgen->has_next_efeature()) {
        pfgen->next_efeature(f);
        if (!in_range(f.yp, S) || !in_range(f.y, S)) continue;
        marked[static_cast<size_t>(f.yp) * static_cast<size_t>(S) + static_cast<size_t>(f.y)] = 1;
        if (f.ftype == 1) Mi->get(f.yp, f.y) += f.val * weight(f.idx);
    }
    for (int i = 0; i < S; ++i)
        for (int j = 0; j < S; ++j)
            if (marked[static_cast<size_t>(i) * static_cast<size_t>(S) + static_cast<size_t>(j)])
                Mi->get(i, j) = std::exp(Mi->get(i, j));
}

void viterbi::compute_log_Mi_1order(const sequence& seq, int pos, const doublematrix* M, doublevector* V,
                                    int is_exp) {
    *V = 0.0;
    // M only supplies a bound here; its values are not read, because computeMi fills the
    // transitions separately. Cells of V from L on stay 0 even when is_exp is set.
    const int L = std::min(M->rows, V->size());
    feature f;
    pfgen->start_scan_sfeatures_at(seq, pos);
    while (pfgen->has_next_sfeature()) {
        pfgen->next_sfeature(f);
        if (f.ftype == 3 && in_range(f.y, L)) (*V)[f.y] += f.val * weight(f.idx);
    }
    if (is_exp)
        for (int i = 0; i < L; ++i) (*V)[i] = std::exp((*V)[i]);
}

void viterbi::compute_log_Mi_2order(sparselib::CCoorMatrix<double>& M, int is_exp) {
    std::cerr << "viterbi::compute_log_Mi_2order\n";
    const int rows = static_cast<int>(M.nrows());
    const int cols = static_cast<int>(M.ncols());
    feature f;
    pfgen->start_scan_efeatures();
    while (pfgen->has_next_efeature()) {
        pfgen->next_efeature(f);
        // Label-to-label edges are left out because compute_log_Vi_2order adds them to the pair
        // they lie in; counting them here too would double them.
        if (f.ftype != 2 || !in_range(f.yp, rows) || !in_range(f.y, cols)) continue;
        M.insert(static_cast<sparselib::index_type>(f.yp), static_cast<sparselib::index_type>(f.y)) =
            f.val * weight(f.idx);
    }
    if (is_exp) {
        std::cerr << "viterbi::compute_log_Mi_2order::take exponential operator\n";
        double* A = M.getA();
        // Only stored entries are exponentiated, so a pair transition without a feature stays
        // absent from the matrix instead of becoming 1.
        for (sparselib::index_type k = 0; k < M.nnz(); ++k) A[k] = std::exp(A[k]);
    }
    std::cerr << "viterbi::compute_log_Mi_2order::reorder " << M.nnz() << "\n";
    M.internal_order();
}

void viterbi::compute_log_Vi_2order(const sequence& seq, int pos, doublevector* V, int is_exp) {
    *V = 0.0;
    const int L = popt->num_labels;
    const int P = std::min(popt->num_2orderlabels, V->size());
    feature f;
    // Scans edge and state features together, since label edges also belong to the pair potentials
    // of every position.
    pfgen->start_scan_features_at(seq, pos);
    while (pfgen->has_next_feature()) {
        pfgen->next_feature(f);
        const double w = f.val * weight(f.idx);
        switch (f.ftype) {
        case 1:
            if (in_range(f.yp, L) && in_range(f.y, L) && in_range(f.yp * L + f.y, P)) (*V)[f.yp * L + f.y] += w;
            break;
        case 3:
            if (in_range(f.y, L))
                for (int a = 0; a < L && a * L + f.y < P; ++a) (*V)[a * L + f.y] += w;
            break;
        case 4:
            if (in_range(f.y, P)) (*V)[f.y] += w;
            break;
        default:
            break;  // second-order edges belong to the transition matrix
        }
    }
    // The zeroing below applies only to exponentiated values; in log form every pair keeps its
    // sum, dead ones included.
    if (!is_exp || L <= 0) return;
    const int first = label_before_first();
    const bool configured = popt->lfo >= 0;
    // With L = 4, first = 3 and no configured label, position 0 allows the pairs 12 to 15 and
    // later positions 0 to 11. This has to match the trainer's state_potentials_2order, or
    // decoding would allow other paths than training summed over.
    for (int k = 0; k < P; ++k) {
        const int previous = k / L;
        const bool live = pos == 0 ? previous == first : (configured || previous != first);
        (*V)[k] = live ? std::exp((*V)[k]) : 0.0;
    }
}

// ---- scaling helpers ----

namespace {
// Falls back to 1 for a zero, negative, infinite or NaN total, so dividing by the result never
// turns a row of zeros into NaN.
double scaling_factor(double total) { return total > 0.0 && std::isfinite(total) ? total : 1.0; }
}  // namespace

// The result is meant as a divisor, not as a plain total: an empty or all-zero row gives 1.
double viterbi::sum(const tablerow& row) {
    double total = 0.0;
    for (const auto& cell : row) total += cell.first;
    return scaling_factor(total);
}

void viterbi::divide(tablerow& row, double divisor) {
    for (auto& cell : row) cell.first /= divisor;
}

int viterbi::find_max(const tablerow& row) {
    // Starts below any non-negative score, so a row of zeros still picks index 0. Ties keep the
    // lowest index, and an empty row also gives 0, so the caller must check for that before
    // indexing.
    double best = -1.0;
    int at = 0;
    for (size_t i = 0; i < row.size(); ++i)
        if (row[i].first > best) {
            best = row[i].first;
            at = static_cast<int>(i);
        }
    return at;
}

double viterbi::sum(const std::vector<std::pair<std::vector<mem>, int>>& rows) {
    // Only the first count entries of each row take part. Entries behind them may be left over
    // from earlier use, and divide skips the same ones.
    double total = 0.0;
    for (const auto& [entries, count] : rows)
        for (int i = 0; i < count && static_cast<size_t>(i) < entries.size(); ++i)
            total += entries[static_cast<size_t>(i)].pathval;
    return scaling_factor(total);
}

void viterbi::divide(std::vector<std::pair<std::vector<mem>, int>>& rows, double divisor) {
    for (auto& [entries, count] : rows)
        for (int i = 0; i < count && static_cast<size_t>(i) < entries.size(); ++i)
            entries[static_cast<size_t>(i)].pathval /= divisor;
}

double viterbi::sum(const std::vector<mem>& row, int count, int stride, int n) {
    // The row is a flat table of count blocks, each stride slots wide, with the first n slots in
    // use. With count = 2, stride = 3 and n = 2 the slots 0, 1, 3 and 4 are added.
    double total = 0.0;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < n; ++j) {
            const size_t at = static_cast<size_t>(stride) * static_cast<size_t>(i) + static_cast<size_t>(j);
            if (at < row.size()) total += row[at].pathval;
        }
    return scaling_factor(total);
}

void viterbi::divide(std::vector<mem>& row, int count, int stride, int n, double divisor) {
    // Must get the same count, stride and n as the sum that gave the divisor, otherwise the scaled
    // slots would not add up to 1.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < n; ++j) {
            const size_t at = static_cast<size_t>(stride) * static_cast<size_t>(i) + static_cast<size_t>(j);
            if (at < row.size()) row[at].pathval /= divisor;
        }
}

// Sorts by score, highest first, over the inclusive range lo to hi. Equal scores may change their
// order. For an empty vector hi becomes -1 and nothing is touched.
void viterbi::quicksort(std::vector<std::pair<int, double>>& v, int lo, int hi) {
    if (lo < 0) lo = 0;
    if (hi >= static_cast<int>(v.size())) hi = static_cast<int>(v.size()) - 1;
    // The smaller side recurses and the larger one loops, so sorted input
    // costs no deep recursion; the result is that of sorting both in turn.
    while (lo < hi) {
        // Copying the pivot out leaves a hole at lo, which is why the scan from the right comes
        // first. For the scores 2, 5, 1 the 1 stays, 5 moves into the hole and 2 drops into the
        // middle, giving 5, 2, 1.
        const std::pair<int, double> pivot = v[static_cast<size_t>(lo)];
        int l = lo;
        int h = hi;
        while (l < h) {
            while (l < h && v[static_cast<size_t>(h)].second <= pivot.second) --h;
            if (l < h) v[static_cast<size_t>(l++)] = v[static_cast<size_t>(h)];
            while (l < h && v[static_cast<size_t>(l)].second >= pivot.second) ++l;
            if (l < h) v[static_cast<size_t>(h--)] = v[static_cast<size_t>(l)];
        }
        v[static_cast<size_t>(l)] = pivot;
        // The side that recurses holds less than half of the range, or exactly the same as the
        // other, so the depth grows only with the logarithm of the length.
        if (l - lo < hi - l) {
            quicksort(v, lo, l - 1);
            lo = l + 1;
        } else {
            quicksort(v, l + 1, hi);
            hi = l - 1;
        }
    }
}
