/*
 * Draws label sequences from a linear-chain CRF by summing forward and drawing backward, and
 * scores a sequence against the sum over all paths. A state is a plain label in first order and a
 * pair of neighbouring labels in second order. The potentials come first: transitions go into Mi
 * or sparseMi, the per-position vectors into arrVi, and m_chainLength records how many positions
 * they cover. Draws and scores then read these tables, with memory and scale as scratch rows that
 * the drawing methods share and overwrite. Allowed states are kept as names per position and
 * turned into the mask mtrxAllow when CheckAllowSet next runs.
 */
#include "sampler/viterbi4sampling.h"

#include "cnf/cformat.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "common/FatalError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace {

// At most this many candidates, the heaviest, enter a second-order draw.
constexpr size_t kMaxCandidates = 1000;

// The upper bound is exclusive, so with n at zero or below nothing is in range.
bool in_range(int i, int n) { return i >= 0 && i < n; }

}  // namespace

// ---- allowed states ----

void viterbi4sampling::setSequenceLength(int len) {
    const int S = num_states();
    // With no positions or no states the former length and mask stay as they were.
    if (len < 1 || S < 1) return;
    seq_length = len;
    // One entry per position and state, stored position by position: with S = 5, state 3 at
    // position 2 sits at index 2 * 5 + 3 = 13.
    mtrxAllow.assign(static_cast<size_t>(len) * static_cast<size_t>(S), 0);
    // The lists still hold; the next check writes them into the new mask.
    m_bAllowSetSorted = 0;
}

// Edits the name list of one position: value 1 adds the names that are absent, value 0 removes
// those present, and other values leave the list alone. Names are not looked up here, so an
// unknown one is accepted and simply finds no id when the mask is built. The result is 1 in each
// case, including a negative position, which is ignored.
int viterbi4sampling::setAllowedStatesValue(int pos, const std::vector<std::string>& names, int value) {
    if (pos < 0) return 1;
    // Growing to pos + 1 gives skipped positions empty lists: with two lists held, pos = 4 makes
    // five, and positions 2 and 3 get mask rows of zeros.
    if (m_allowed_labels.size() <= static_cast<size_t>(pos)) m_allowed_labels.resize(static_cast<size_t>(pos) + 1);
    std::vector<std::string> list = m_allowed_labels[static_cast<size_t>(pos)];
    for (const std::string& name : names) {
        const auto it = std::find(list.begin(), list.end(), name);
        if (value == 1) {
            if (it == list.end()) list.push_back(name);
        } else if (value == 0 && it != list.end()) {
            // Adding skips names already listed, so erasing a single match is enough to remove a
            // name.
            list.erase(it);
        }
    }
    m_allowed_labels[static_cast<size_t>(pos)] = std::move(list);
    m_bAllowSetSorted = 0;
    return 1;
}

// Rebuilds the mask only when the flag says the lists or the length have changed, which makes it
// cheap to call at the start of each draw or score.
void viterbi4sampling::CheckAllowSet() {
    if (m_bAllowSetSorted == 1) return;
    m_bAllowSetSorted = 1;
    const int S = num_states();
    if (seq_length < 1 || S < 1) return;
    if (mtrxAllow.empty()) setSequenceLength(seq_length);
    // The mask is cleared in full because the loop below only sets ones; a name taken off a list
    // would otherwise keep its old entry.
    std::fill(mtrxAllow.begin(), mtrxAllow.end(), 0);
    // Names cannot be resolved without the label map, so the mask then stays all zero.
    if (!pdata || !pdata->plbs2i) return;
    const maplbstr2int& lbs2i = *pdata->plbs2i;
    const bool second = popt->order == 2;
    if (second && !pdata->plb2to1s2i) return;

    // Known label ids of a position's list, below S.
    auto ids_of = [&](int idx, std::vector<int>& ids) {
        ids.clear();
        if (idx < 0 || static_cast<size_t>(idx) >= m_allowed_labels.size()) return;
        for (const std::string& name : m_allowed_labels[static_cast<size_t>(idx)]) {
            const auto it = lbs2i.find(name);
            if (it != lbs2i.end() && in_range(it->second, S)) ids.push_back(it->second);
        }
    };
    std::vector<int> current;
    std::vector<int> previous;
    for (int idx = 0; idx < seq_length; ++idx) {
        int* row = &mtrxAllow[static_cast<size_t>(idx) * static_cast<size_t>(S)];
        ids_of(idx, current);
        if (!second) {
            for (int id : current) row[id] = 1;
            continue;
        }
        // Position 0 has no list before it, so label_before_first() stands in as the left label. A
        // negative value means there is none, and row 0 then stays zero in second order.
        if (idx == 0) {
            previous.clear();
            const int first = label_before_first();
            if (first >= 0) previous.push_back(first);
        } else {
            ids_of(idx - 1, previous);
        }
        // A pair state is allowed when its left label is allowed at idx - 1 and its right label at
        // idx. Two left and three right labels give up to six states, fewer if some pairs have no
        // id in plb2to1s2i.
        for (int id : current)
            for (int prev : previous) {
                const auto it = pdata->plb2to1s2i->find(label2order_key(prev, id));
                if (it != pdata->plb2to1s2i->end() && in_range(it->second, S)) row[it->second] = 1;
            }
    }
}

// ---- potentials ----

void viterbi4sampling::apply_each(dataset& ds) {
    std::cerr << "viterbi sampling start to compute the Mi...(" << popt->order << "-" << 1 << ")"
              << popt->num_labels << "\n";
    // Every first-order CRF-path model gets its transitions, whatever its
    // `model` value: without them the matrix would hold nothing defined.
    if (popt->order == 1) computeMi();
    int count = 0;
    for (sequence& seq : ds) {
        if (popt->order == 1) apply_1order4Sampling(seq);
        else if (popt->order == 2) apply_2order4Sampling(seq);
        std::cerr << "sequence: " << ++count << "\n";
    }
}

// Rows are only added, so a shorter sequence reuses those of a longer one, old values included;
// callers must fill a row before reading it. New rows are copies of temp, which must already be
// wide enough for num_states() entries.
void viterbi4sampling::grow_rows(int n) {
    if (scale.size() < static_cast<size_t>(n)) scale.resize(static_cast<size_t>(n), 1.0);
    while (memory.size() < static_cast<size_t>(n)) memory.push_back(temp);
}

void viterbi4sampling::compute_1order_potentials(const sequence& seq) {
    const int n = static_cast<int>(seq.size());
    const int L = popt->num_labels;
    if (scale.size() < static_cast<size_t>(n)) scale.resize(static_cast<size_t>(n), 1.0);
    while (arrVi.size() < static_cast<size_t>(n)) arrVi.push_back(std::make_unique<doublevector>(L));
    for (int i = 0; i < n; ++i) compute_log_Mi_1order(seq, i, Mi.get(), arrVi[static_cast<size_t>(i)].get(), 1);
    // arrVi may be longer than this, since vectors from an earlier, longer sequence are kept.
    // Range checks therefore compare with m_chainLength and not with the size of arrVi.
    m_chainLength = n;
}

void viterbi4sampling::compute_2order_potentials(const sequence& seq) {
    const int n = static_cast<int>(seq.size());
    const int L = popt->num_labels;
    const int P = popt->num_2orderlabels;
    if (scale.size() < static_cast<size_t>(n)) scale.resize(static_cast<size_t>(n), 1.0);
    while (arrVi.size() < static_cast<size_t>(n)) arrVi.push_back(std::make_unique<doublevector>(P));

    sparseMi.empty();
    compute_log_Mi_2order(sparseMi, 1);
    std::cerr << "sparseMi.nnz()=" << sparseMi.nnz() << "\n";
    // A transition must continue its pair: checked once here, so the
    // forward passes need not.
    const sparselib::index_type* I = sparseMi.getI();
    const sparselib::index_type* J = sparseMi.getJ();
    for (sparselib::index_type k = 0; k < sparseMi.nnz(); ++k)
        if (L <= 0 || static_cast<int>(I[k]) % L != static_cast<int>(J[k]) / L)
            throw FatalError(cformat("fatal error: there is an illegal element in sparseMi (%d, %d)!",
                                     static_cast<int>(I[k]), static_cast<int>(J[k])),
                             -1);
    // The same transitions, reachable by column: the backward draw needs the predecessors of one
    // state and finds them between C[h] and C[h + 1] without a scan of all entries. The assignment
    // has to follow the filling of sparseMi.
    m_colMi = sparseMi;

    m_pairLabel.assign(static_cast<size_t>(P > 0 ? P : 0), -1);
    // Identity is the default, so a pair missing from plb2to1 maps to its own id; the loop below
    // replaces the rest with the second label of the pair.
    for (int k = 0; k < P; ++k) m_pairLabel[static_cast<size_t>(k)] = k;
    if (pdata && pdata->plb2to1)
        for (const auto& [pair, labels] : *pdata->plb2to1)
            if (in_range(pair, P)) m_pairLabel[static_cast<size_t>(pair)] = labels.second;

    for (int i = 0; i < n; ++i) compute_log_Vi_2order(seq, i, arrVi[static_cast<size_t>(i)].get(), 1);
    m_chainLength = n;
}

// An id outside the table is returned unchanged, so a table that is still empty passes ids
// straight through.
int viterbi4sampling::label_of_pair(int pair) const {
    return in_range(pair, static_cast<int>(m_pairLabel.size())) ? m_pairLabel[static_cast<size_t>(pair)] : pair;
}

// ---- sampling ----

double viterbi4sampling::scale_row(int i) {
    tablerow& row = memory[static_cast<size_t>(i)];
    // Dividing by the row sum keeps products over a long chain within the range of a double:
    // weights 2 and 6 become 0.25 and 0.75 with a factor of 8. A draw compares weights within one
    // row only, so the common factor does not change its odds.
    const double factor = popt->is_scaling ? sum(row) : 1.0;
    scale[static_cast<size_t>(i)] = factor;
    divide(row, factor);
    return factor;
}

// Accepts a segment only if 0 <= start <= end < n. sample1order_new and sample2order index their
// tables with start and end without testing them, so this check belongs before them. The mask is
// refreshed first because its emptiness is tested below.
bool viterbi4sampling::segment_ok(const sequence4sampling& seq, int start, int end) {
    CheckAllowSet();
    const int n = static_cast<int>(seq.size());
    if (end >= n) {
        std::cerr << "WARNING: In viterbi4sampling::sample, end(" << end << ") is larger than sequence length(" << n
                  << ")\n";
        return false;
    }
    if (start < 0) {
        std::cerr << "WARNING: In viterbi4sampling::sample, start is smaller than 0\n";
        return false;
    }
    if (end < start) {
        std::cerr << "WARNING: In viterbi4sampling::sample, start is larger than end\n";
        return false;
    }
    if (m_bUseAllowSet && mtrxAllow.empty()) {
        std::cerr << "WARNING: In viterbi4sampling::sample, state allow maxtrix is NULL\n";
        return false;
    }
    // A chain longer than the sequence passes; a shorter one would leave the last positions
    // without vectors of their own.
    if (n > m_chainLength) {
        std::cerr << "WARNING: In viterbi4sampling::sample, sequence length(" << n << ") is larger than the chain("
                  << m_chainLength << ")\n";
        return false;
    }
    return true;
}

// Draws the labels of start..end jointly, given the fixed labels just outside the segment. The
// forward pass gives each label the total weight of the allowed paths leading to it from the left,
// and the backward pass draws from end to start, each label given the one drawn to its right.
void viterbi4sampling::sample1order_new(sequence4sampling& seq, int start, int end) {
    const int n = static_cast<int>(seq.size());
    const int L = popt->num_labels;
    int p = -1;
    if (start > 0) {
        p = seq[static_cast<size_t>(start - 1)].model_label;
        if (!in_range(p, L)) {
            std::cerr << "ERROR: prev_state=" << p << "\n";
            return;
        }
    }
    int h = -1;
    // If the segment reaches the chain's end, h stays -1 and is not read before the first draw
    // sets it, because the weight at n - 1 uses no transition.
    if (end < n - 1) {
        h = seq[static_cast<size_t>(end + 1)].model_label;
        if (!in_range(h, L)) {
            std::cerr << "ERROR: next_state=" << h << "\n";
            return;
        }
    }
    grow_rows(n);
    const doublematrix& M = *Mi;
    m_sums.resize(static_cast<size_t>(L));

    for (int i = start; i <= end; ++i) {
        tablerow& row = memory[static_cast<size_t>(i)];
        const doublevector& V = *arrVi[static_cast<size_t>(i)];
        // Transition sums of every state, t_j = sum over the allowed k of
        // prev_k M(k, j), run row by row of M through contiguous memory; each
        // t_j still adds its terms in increasing k, so the draw is unchanged.
        if (i > start) {
            const tablerow& prev = memory[static_cast<size_t>(i - 1)];
            std::fill(m_sums.begin(), m_sums.end(), 0.0);
            double* t = m_sums.data();
            for (int k = 0; k < L; ++k) {
                // The previous row already holds zero for a state that is not allowed, so skipping
                // it saves work without changing the sums.
                if (!allowed(i - 1, k, L)) continue;
                const double pk = prev[static_cast<size_t>(k)].first;
                // Taking this address relies on get returning a reference and on the matrix being
                // stored row by row with no gaps.
                const double* Mk = &M.get(k, 0);
                for (int j = 0; j < L; ++j) t[j] += pk * Mk[j];
            }
        }
        for (int j = 0; j < L; ++j) {
            double value = 0.0;
            if (allowed(i, j, L)) {
                // At position 0 there is no left neighbour and the factor stays 1; at a later
                // start it is the one transition from the fixed label p.
                double t = 1.0;
                if (i == start && i > 0)
                    t = M.get(p, j);
                else if (i > start)
                    t = m_sums[static_cast<size_t>(j)];
                value = V[j] * t;
            }
            row[static_cast<size_t>(j)] = {value, j};
        }
        scale_row(i);
    }

    m_weights.resize(static_cast<size_t>(L));
    for (int i = end; i >= start; --i) {
        // One number is consumed per position. Taking more or fewer would change the results that
        // a given seed produces from here on.
        const double u = drand48();
        const tablerow& row = memory[static_cast<size_t>(i)];
        double total = 0.0;
        for (int j = 0; j < L; ++j) {
            double w = 0.0;
            // The forward value covers everything to the left of i, and M(j, h) ties the label to
            // its right neighbour, which is already settled. Their product is proportional to the
            // probability of j given that neighbour.
            if (allowed(i, j, L)) w = i == n - 1 ? row[static_cast<size_t>(j)].first
                                                 : row[static_cast<size_t>(j)].first * M.get(j, h);
            m_weights[static_cast<size_t>(j)] = w;
            total += w;
        }
        // Scaling u by the total avoids dividing each weight. With weights 1, 0 and 3 and u = 0.5
        // the target is 2: label 0 covers 0 to 1, label 1 is skipped, and label 2 covers 1 to 4,
        // so label 2 is drawn.
        const double target = u * total;
        int drawn = -1;
        int lastPositive = -1;
        double c = 0.0;
        for (int j = 0; j < L; ++j) {
            const double w = m_weights[static_cast<size_t>(j)];
            // Written as a negation so that a NaN weight is skipped as well; the total is then NaN
            // too, and the finite test below rejects the draw.
            if (!(w > 0.0)) continue;
            lastPositive = j;
            if (c <= target && target < c + w) {
                drawn = j;
                break;
            }
            c += w;
        }
        // Rounding can leave the target just past the last interval.
        if (drawn < 0 && total > 0.0 && std::isfinite(total)) drawn = lastPositive;
        if (drawn < 0) {
            // Labels go into seq as they are drawn, so after a failure the segment's positions
            // right of i hold new labels, while i and those before it hold their former ones.
            std::cerr << "WARNING: in viterbi::sample1order(seq, start, end), no new state resampled for position "
                      << i << "\n";
            return;
        }
        seq[static_cast<size_t>(i)].model_label = drawn;
        h = drawn;
    }
}

// Draws over pair states with the same forward and backward scheme as the first-order method, but
// walks only the stored transitions. The caller must have a valid segment and the second-order
// potentials in place.
void viterbi4sampling::sample2order(sequence4sampling& seq, int start, int end) {
    const int n = static_cast<int>(seq.size());
    const int S = num_states();
    // The pair at end + 1 contains the label at end, so that position has to be redrawn with the
    // segment. With n = 10, end = 4 gives a = 5, while end = 9 is the last position and stays 9.
    const int a = end + 1 < n ? end + 1 : n - 1;
    CheckAllowSet();
    grow_rows(n);
    if (m_drawn.size() < static_cast<size_t>(n)) m_drawn.resize(static_cast<size_t>(n));

    const sparselib::index_type* I = sparseMi.getI();
    const sparselib::index_type* J = sparseMi.getJ();
    const double* A = sparseMi.getA();
    const sparselib::index_type nnz = sparseMi.nnz();

    // Forward over start..a, conditioned on the pair before the segment.
    {
        tablerow& row = memory[static_cast<size_t>(start)];
        const doublevector& V = *arrVi[static_cast<size_t>(start)];
        if (start > 0) {
            const int p = seq[static_cast<size_t>(start - 1)].model_label;
            if (p < 0) {
                std::cerr << "ERROR: prev_state=" << p << "\n";
                return;
            }
            if (p >= static_cast<int>(sparseMi.nrows()))
                throw FatalError("****** sparse matrix has fatal error in location for the label of " +
                                 std::to_string(p), 1);
            for (int s = 0; s < S; ++s) row[static_cast<size_t>(s)] = {0.0, s};
            const sparselib::index_type* PR = sparseMi.getPR();
            for (sparselib::index_type k = PR[p]; k < PR[p + 1]; ++k)
                row[J[k]].first = V[static_cast<int>(J[k])] * A[k];
        } else {
            for (int s = 0; s < S; ++s) row[static_cast<size_t>(s)] = {V[s], s};
        }
        scale_row(start);
    }
    for (int i = start + 1; i <= a; ++i) {
        tablerow& row = memory[static_cast<size_t>(i)];
        const tablerow& prev = memory[static_cast<size_t>(i - 1)];
        const doublevector& V = *arrVi[static_cast<size_t>(i)];
        // Zeroed first because several transitions lead into the same state and their products are
        // added up. A pass costs one step per stored transition instead of one per pair of states.
        for (int s = 0; s < S; ++s) row[static_cast<size_t>(s)] = {0.0, s};
        for (sparselib::index_type k = 0; k < nnz; ++k)
            row[J[k]].first += V[static_cast<int>(J[k])] * (prev[I[k]].first * A[k]);
        scale_row(i);
    }

    // The state after the extended segment: fixed, or drawn at the chain's end.
    int h = -1;
    int from = a;
    if (a < n - 1) {
        h = seq[static_cast<size_t>(a + 1)].model_label;
    } else {
        const double u = drand48();
        const tablerow& row = memory[static_cast<size_t>(a)];
        double total = 0.0;
        for (int s = 0; s < S; ++s)
            if (allowed(a, s, S)) total += row[static_cast<size_t>(s)].first;
        if (total > 0.0 && std::isfinite(total)) {
            double c = 0.0;
            for (int s = 0; s < S; ++s) {
                if (!allowed(a, s, S)) continue;
                const double p = row[static_cast<size_t>(s)].first / total;
                if (!(p > 0.0)) continue;
                // h is set for each positive state whose interval starts at or below u, so if
                // rounding leaves the sum just short of u, the last such state stands. With p =
                // 0.25 and 0.75 and u = 0.5, h is first state 0 and then state 1, where the loop
                // stops.
                if (c <= u) h = s;
                if (u < c + p) break;
                c += p;
            }
        }
        if (h < 0) {
            std::cerr << "WARNING: in viterbi4sampling::sample2order(seq, start, end), no available state for "
                         "position seq_len -1 or end+1\n";
            return;
        }
        m_drawn[static_cast<size_t>(a)] = h;
        // Position a is settled here, so the backward loop starts one earlier; if the segment is
        // just that position, the loop does not run.
        from = a - 1;
    }

    const sparselib::index_type* C = m_colMi.getC();
    const sparselib::index_type* CI = m_colMi.getI();
    const double* CA = m_colMi.getA();
    for (int i = from; i >= start; --i) {
        drand48();  // the draw takes the second of two numbers
        const double u = drand48();
        if (h < 0 || h >= static_cast<int>(m_colMi.ncols()))
            throw FatalError("****** sparse matrix has fatal error in location for the label(J) of " +
                             std::to_string(h), 1);
        const tablerow& row = memory[static_cast<size_t>(i)];
        m_candidates.clear();
        // Only states with a stored transition into h are visited, each weighted by its forward
        // value times that transition.
        for (sparselib::index_type k = C[h]; k < C[h + 1]; ++k) {
            const int r = static_cast<int>(CI[k]);
            if (!allowed(i, r, S)) continue;
            const double w = row[static_cast<size_t>(r)].first * CA[k];
            if (w > 0.0) m_candidates.push_back({r, w});
        }
        // Heaviest first, equal weights by ascending state: the order of a
        // stable sort of the column's ascending rows, without its buffer.
        std::sort(m_candidates.begin(), m_candidates.end(),
                  [](const std::pair<int, double>& x, const std::pair<int, double>& y) {
                      return x.second > y.second || (x.second == y.second && x.first < y.first);
                  });
        if (m_candidates.size() > kMaxCandidates) m_candidates.resize(kMaxCandidates);
        // Summed after the cut, so the probabilities of the kept candidates add up to 1. Of 1500
        // candidates the 500 lightest are gone and cannot be drawn.
        double total = 0.0;
        for (const auto& cand : m_candidates) total += cand.second;
        int drawn = -1;
        if (total > 0.0 && std::isfinite(total)) {
            double c = 0.0;
            for (const auto& [state, w] : m_candidates) {
                const double p = w / total;
                if (c <= u) drawn = state;
                if (u < c + p) break;
                c += p;
            }
        }
        if (drawn < 0) {
            report_failed_draw(seq, start, a, i, total, h);
            return;
        }
        m_drawn[static_cast<size_t>(i)] = drawn;
        h = drawn;
    }

    // Labels are copied only once all positions are drawn, so a failed draw above leaves seq as it
    // was. The draws themselves need the pair states, which is why these are held in m_drawn until
    // now.
    for (int i = start; i <= a; ++i)
        seq[static_cast<size_t>(i)].model_label = label_of_pair(m_drawn[static_cast<size_t>(i)]);
}

// Writes diagnostics only and changes nothing. The caller must have checked h against the column
// count, since C[h] and C[h + 1] are read. The label shown for i - 1 dates from before the call,
// as the new draws are not yet in seq, and the value shown for i + 1 is the state h, not a plain
// label.
void viterbi4sampling::report_failed_draw(const sequence4sampling& seq, int start, int a, int i, double total,
                                          int h) {
    const sparselib::index_type* C = m_colMi.getC();
    const sparselib::index_type* CI = m_colMi.getI();
    const double* CA = m_colMi.getA();
    std::cerr << "WARNING: viterbi4sampling::sample2order(seq, " << start << ", " << a
              << "), no new state resampled for position " << i << "; scale=" << total << "; h=" << h
              << ";idx_start=" << C[h] << ";idx_end=" << C[h + 1] << "\n";
    std::cerr << "i-1 label: ";
    if (i > 0) std::cerr << seq[static_cast<size_t>(i - 1)].model_label;
    else std::cerr << "none";
    std::cerr << "    i+1 label: " << h << "\n";
    const tablerow& row = memory[static_cast<size_t>(i)];
    for (size_t s = 0; s < row.size(); ++s)
        if (row[s].first > 0.0) std::cerr << s << ":" << row[s].first << " ";
    std::cerr << "\n";
    for (sparselib::index_type k = C[h]; k < C[h + 1]; ++k) std::cerr << CI[k] << ":" << CA[k] << "; ";
    std::cerr << "\n";
}

void viterbi4sampling::sample_max(sequence4sampling& seq, int start, int end) {
    // The range, mask and chain checks of segment_ok are made here as well, so this method can be
    // called without it.
    CheckAllowSet();
    const int n = static_cast<int>(seq.size());
    if (end >= n) {
        std::cerr << "WARNING: In viterbi4sampling::sample_max, end is larger than sequence length\n";
        return;
    }
    if (start < 0 || end < start) {
        std::cerr << "WARNING: In viterbi4sampling::sample_max, start is out of range\n";
        return;
    }
    if (m_bUseAllowSet && mtrxAllow.empty()) {
        std::cerr << "WARNING: In viterbi4sampling::sample_max, state allow maxtrix is NULL\n";
        return;
    }
    if (n > m_chainLength) {
        std::cerr << "WARNING: In viterbi4sampling::sample_max, sequence length(" << n
                  << ") is larger than the chain(" << m_chainLength << ")\n";
        return;
    }
    const int S = num_states();
    const bool second = popt->order == 2;
    grow_rows(n);

    {
        tablerow& row = memory[0];
        const doublevector& V = *arrVi[0];
        for (int s = 0; s < S; ++s) row[static_cast<size_t>(s)] = {V[s], s};
        scale_row(0);
    }
    // Max-product from the chain's start every time, so no row depends on
    // what an earlier call left in the table.
    const int last = std::min(end + 1, n - 1);
    for (int i = 1; i <= last; ++i) {
        tablerow& row = memory[static_cast<size_t>(i)];
        const tablerow& prev = memory[static_cast<size_t>(i - 1)];
        const doublevector& V = *arrVi[static_cast<size_t>(i)];
        for (int s = 0; s < S; ++s) row[static_cast<size_t>(s)] = {0.0, 0};
        if (second) {
            const sparselib::index_type* I = sparseMi.getI();
            const sparselib::index_type* J = sparseMi.getJ();
            const double* A = sparseMi.getA();
            for (sparselib::index_type k = 0; k < sparseMi.nnz(); ++k) {
                const double x = V[static_cast<int>(J[k])] * (prev[I[k]].first * A[k]);
                // The strict comparison keeps the first predecessor met when products are equal; a
                // state that no positive product reaches keeps weight 0 and predecessor 0.
                if (x > row[J[k]].first) row[J[k]] = {x, static_cast<int>(I[k])};
            }
        } else {
            for (int s = 0; s < S; ++s)
                for (int k = 0; k < S; ++k) {
                    const double x = V[s] * (prev[static_cast<size_t>(k)].first * Mi->get(k, s));
                    if (x > row[static_cast<size_t>(s)].first) row[static_cast<size_t>(s)] = {x, k};
                }
        }
        // One factor divides the whole row, so it does not alter which predecessor wins in the
        // next one.
        scale_row(i);
    }

    drand48();  // one number is taken before the draws
    for (int i = start; i <= end; ++i) {
        const double u = drand48();
        const tablerow& row = memory[static_cast<size_t>(i)];
        double total = 0.0;
        for (int s = 0; s < S; ++s)
            if (allowed(i, s, S)) total += row[static_cast<size_t>(s)].first;
        const double target = u * total;
        double c = 0.0;
        for (int s = 0; s < S; ++s) {
            if (!allowed(i, s, S)) continue;
            const double w = row[static_cast<size_t>(s)].first;
            if (!(w > 0.0)) continue;
            if (c <= target && target < c + w) {
                seq[static_cast<size_t>(i)].model_label = row[static_cast<size_t>(s)].second;
                break;
            }
            c += w;
        }
    }
    if (second)
        for (int i = start; i <= end; ++i)
            seq[static_cast<size_t>(i)].model_label = label_of_pair(seq[static_cast<size_t>(i)].model_label);
}

// ---- sequence scores ----

void viterbi4sampling::calc_ReferenceLSP(int m) {
    CheckAllowSet();
    if (m < 1 || m > m_chainLength)
        throw FatalError(cformat("viterbi4sampling::calc_ReferenceLSP: length %d outside the chain of %d positions",
                                 m, m_chainLength));
    const int S = num_states();
    const bool second = popt->order == 2;
    m_alpha.resize(static_cast<size_t>(S));
    m_nextAlpha.resize(static_cast<size_t>(S));

    // Scaled forward sums; the log of every row's total adds up to log Z,
    // so no product of factors over the chain is ever formed.
    double logZ = 0.0;
    // Divides the row by its total and adds the logarithm to logZ: totals of 4 and then 0.5 give
    // ln 4 + ln 0.5 = ln 2, the log of their product. A total that is zero or NaN sets logZ to
    // minus infinity, and the false result ends the forward loop.
    auto normalise = [&logZ](std::vector<double>& row) {
        double total = 0.0;
        for (double v : row) total += v;
        if (!(total > 0.0)) {
            logZ = -std::numeric_limits<double>::infinity();
            return false;
        }
        for (double& v : row) v /= total;
        logZ += std::log(total);
        return true;
    };
    const doublevector& V0 = *arrVi[0];
    for (int s = 0; s < S; ++s) m_alpha[static_cast<size_t>(s)] = V0[s];
    bool alive = normalise(m_alpha);
    for (int i = 1; i < m && alive; ++i) {
        const doublevector& V = *arrVi[static_cast<size_t>(i)];
        std::fill(m_nextAlpha.begin(), m_nextAlpha.end(), 0.0);
        if (second) {
            const sparselib::index_type* I = sparseMi.getI();
            const sparselib::index_type* J = sparseMi.getJ();
            const double* A = sparseMi.getA();
            for (sparselib::index_type k = 0; k < sparseMi.nnz(); ++k)
                m_nextAlpha[J[k]] += V[static_cast<int>(J[k])] * (m_alpha[I[k]] * A[k]);
        } else {
            for (int k = 0; k < S; ++k) {
                const double from = m_alpha[static_cast<size_t>(k)];
                // A state with no weight adds nothing, so its whole row of transitions is skipped.
                if (from == 0.0) continue;
                for (int s = 0; s < S; ++s) m_nextAlpha[static_cast<size_t>(s)] += from * Mi->get(k, s);
            }
            // V[s] does not depend on the predecessor, so it is applied once after the sum, with S
            // multiplications instead of S * S.
            for (int s = 0; s < S; ++s) m_nextAlpha[static_cast<size_t>(s)] *= V[s];
        }
        // The swap trades buffers without copying; the old row becomes the scratch row, which is
        // zeroed before its next use.
        m_alpha.swap(m_nextAlpha);
        alive = normalise(m_alpha);
    }
    log_RefLSP = logZ;
    ref_length = m;
}

// Returns the log probability of the labels: the logs of their vector entries and transitions,
// less the log of the sum over all paths. With entries 2 and 3, a transition of 0.5 and a sum of
// 12, that is ln 3 - ln 12 = ln 0.25.
double viterbi4sampling::calc_LSP(const sequence4sampling& seq) {
    CheckAllowSet();
    const int n = static_cast<int>(seq.size());
    if (n < 1 || n > m_chainLength)
        throw FatalError(cformat("viterbi4sampling::calc_LSP: a sequence of %d states on a chain of %d positions",
                                 n, m_chainLength));
    // The sum over all paths depends on the potentials and the length but not on the labels, so
    // sequences of one length can share it.
    if (ref_length != n) calc_ReferenceLSP(n);

    const double minusInf = -std::numeric_limits<double>::infinity();
    const int S = num_states();
    const bool second = popt->order == 2;
    double logp = 0.0;
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        const int y = seq[static_cast<size_t>(i)].model_label;
        if (!in_range(y, S)) return minusInf;
        double factor = (*arrVi[static_cast<size_t>(i)])[y];
        if (i > 0) {
            const double t =
                second ? sparseMi.getA()[sparseMi.position(static_cast<sparselib::index_type>(previous),
                                                           static_cast<sparselib::index_type>(y))]
                       : Mi->get(previous, y);
            // A zero transition makes the path impossible, and the result is minus infinity
            // without taking a logarithm; the negated test treats NaN the same way.
            if (!(t > 0.0)) return minusInf;
            logp += std::log(t);
        }
        if (!(factor > 0.0)) return minusInf;
        logp += std::log(factor);
        previous = y;
    }
    return logp - log_RefLSP;
}
