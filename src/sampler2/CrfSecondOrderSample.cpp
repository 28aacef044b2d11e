// CRF-path chain, second build: the potential set-up with this build's
// printouts, the draw dispatch, and the second-order draw sample2order_new
// (forward filtering over pair ids, backward drawing with drand48).
#include "sampler/viterbi4sampling.h"

#include "cnf/option.h"
#include "common/FatalError.h"
#include "sampler/RouletteDraw.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

// Set-up computes the potentials and, for second order, also picks the start pair and sizes the
// forward table and its lists; a draw reads all of these, so set-up must come first. A
// second-order draw fills the table from left to right over the segment, then picks pairs from
// right to left, and writes labels into the sequence only after each position has a pair. The
// table, lists and marks are members reused by each draw, so two draws on one object must not
// overlap.
void viterbi4sampling::apply4Sampling(dataset& ds) {
    apply_each(ds);
    // back() needs a non-empty set; an empty one keeps the earlier length.
    if (!ds.empty()) seq_length = static_cast<int>(ds.back().size());
}

void viterbi4sampling::apply_1order4Sampling(const sequence& seq) {
    const int n = static_cast<int>(seq.size());
    if (n == 0) return;
    std::cerr << "viterbi4sampling::apply_1order4Sampling::seq.size = " << n << "\n";
    std::cerr << "compute Mi and Vi for the first position in the sequence...\n";
    compute_1order_potentials(seq);

    // Labels by the theta/tau names: "f<j>", the last one "d0". A model
    // without one of these names prints "-" for it.
    const int L = popt->num_labels;
    auto nameOf = [L](int j) { return j < L - 1 ? "f" + std::to_string(j) : std::string("d0"); };
    // -1 marks a name that the map lacks or whose id falls outside 0..L-1, and it must never be
    // used as an index below.
    std::vector<int> ids(static_cast<size_t>(L), -1);
    if (pdata && pdata->plbs2i)
        for (int j = 0; j < L; ++j) {
            const auto it = pdata->plbs2i->find(nameOf(j));
            if (it != pdata->plbs2i->end() && it->second >= 0 && it->second < L) ids[static_cast<size_t>(j)] = it->second;
        }
    auto print = [](double value, bool known) {
        if (known) std::cerr << value << " ";
        else std::cerr << "- ";
    };
    std::cerr << "CRF's Transition matrix:\n";
    for (int j = 0; j < L; ++j) {
        std::cerr << "$$$" << nameOf(j) << ": ";
        const int a = ids[static_cast<size_t>(j)];
        for (int k = 0; k < L; ++k) {
            const int b = ids[static_cast<size_t>(k)];
            print(a >= 0 && b >= 0 ? Mi->get(a, b) : 0.0, a >= 0 && b >= 0);
        }
        std::cerr << "\n";
    }
    std::cerr << "CRF's state matrix:\n";
    for (int q = 0; q < n; ++q) {
        std::cerr << "%%%" << q << ": ";
        const doublevector& V = *arrVi[static_cast<size_t>(q)];
        for (int j = 0; j < L; ++j) {
            const int a = ids[static_cast<size_t>(j)];
            print(a >= 0 ? V[a] : 0.0, a >= 0);
        }
        std::cerr << "\n";
    }
    std::cerr << "finished computing Mi and Vi for the first position in the sequence...Vi.size=" << arrVi.size()
              << "\n";
}

void viterbi4sampling::apply_2order4Sampling(const sequence& seq) {
    const int n = static_cast<int>(seq.size());
    if (n == 0) return;
    compute_2order_potentials(seq);
    // The potentials stay in arrVi (one vector per position), which the
    // draw reads in place of a copy.
    std::cerr << "Copy Vi\n";
    // The row count set here is the longest sequence that sample2order_new accepts.
    prepare_2order_draws(n);
}

void viterbi4sampling::prepare_2order_draws(int n) {
    const int P = num_states();
    const int L = popt->num_labels;
    const int first = label_before_first();
    // The start pair the draws have always begun with, when this model has
    // it as a start pair; otherwise the model's own start pairs (those
    // after the label before the chain) begin a draw from position 0.
    m_startPair = -1;
    if (kStartPairId < P && pdata && pdata->plb2to1) {
        const auto it = pdata->plb2to1->find(kStartPairId);
        if (it != pdata->plb2to1->end() && it->second.first == first) m_startPair = kStartPairId;
    }
    if (m_startPair < 0) {
        int starts = 0;
        // Dividing a pair id by L gives its previous label: with L = 3 and first = 2, pairs 6, 7
        // and 8 count as starts.
        for (int k = 0; k < P; ++k)
            if (L > 0 && k / L == first) ++starts;
        if (starts == 0)
            throw FatalError(popt->model_dir + popt->model_file +
                             ": no pair starts a chain (no pair id 10302 and no pair after the label before the "
                             "first position)");
        std::cerr << "no start pair " << kStartPairId << " in this model: a draw from position 0 starts from its "
                  << starts << " pairs after label " << first << "\n";
    }
    memoryN.resize(n, P > 0 ? P : 1);
    // The marks let a pair enter a list once per position, so P slots are enough.
    m.assign(static_cast<size_t>(P), 0);
    m0.assign(static_cast<size_t>(P), 0);
    mm.assign(static_cast<size_t>(P), 0);
    if (m_drawn.size() < static_cast<size_t>(n)) m_drawn.resize(static_cast<size_t>(n));
}

// The result of the second-order draw is dropped, so a caller learns of a failed draw only from
// the warning and the unchanged states.
void viterbi4sampling::sample(sequence4sampling& seq, int start, int end) {
    if (!segment_ok(seq, start, end)) return;
    if (popt->order == 2) sample2order_new(seq, start, end);
    else sample1order_new(seq, start, end);
}

// The neighbours at start - 1 and end + 1 must hold pair ids, because they index the rows and
// columns of the transition matrix.
int viterbi4sampling::sample2order_new(sequence4sampling& seq, int start, int end) {
    m_bUseAllowSet = 0;
    CheckAllowSet();
    const int n = static_cast<int>(seq.size());
    const int P = num_states();
    const int L = popt->num_labels;
    if (n > memoryN.rows) {
        std::cerr << "WARNING: In viterbi4sampling::sample2order_new, sequence length(" << n
                  << ") is larger than the chain(" << memoryN.rows << ")\n";
        return 0;
    }
    const sparselib::index_type* PR = sparseMi.getPR();
    const sparselib::index_type* J = sparseMi.getJ();
    const double* A = sparseMi.getA();

    int previousCount = 0;
    for (int q = start; q <= end; ++q) {
        // Weights are added up below and the last two positions scan the whole row, so values left
        // by an earlier draw would distort this one.
        memoryN.clearRow(q);
        const doublevector& V = *arrVi[static_cast<size_t>(q)];
        int count = 0;
        // Without the marks, a pair reached from two predecessors would be listed twice and its
        // weight passed on twice at the next position.
        auto reach = [&](int j) {
            if (mm[static_cast<size_t>(j)]) return;
            mm[static_cast<size_t>(j)] = 1;
            m[static_cast<size_t>(count++)] = j;
        };
        if (q == 0) {
            const int first = label_before_first();
            for (int k = 0; k < P; ++k) {
                const bool starts = m_startPair >= 0 ? k == m_startPair : k / L == first;
                if (!starts || V[k] == 0) continue;
                memoryN(0, k) = V[k];
                reach(k);
            }
        } else if (q == start) {
            const int p = seq[static_cast<size_t>(start - 1)].model_label;
            // No mark is set yet at this point, so returning leaves mm all zero for the next draw.
            if (p < 0 || p >= P) {
                std::cerr << "ERROR: prev_state=" << p << "\n";
                return 0;
            }
            for (sparselib::index_type e = PR[p]; e < PR[p + 1]; ++e) {
                const int j = static_cast<int>(J[e]);
                memoryN(q, j) = V[j] * A[e];
                reach(j);
            }
        } else {
            for (int i = 0; i < previousCount; ++i) {
                const int k = m0[static_cast<size_t>(i)];
                const double w = memoryN(q - 1, k);
                if (w == 0) continue;
                for (sparselib::index_type e = PR[k]; e < PR[k + 1]; ++e) {
                    const int j = static_cast<int>(J[e]);
                    // Sums over the predecessors: with V[j] = 0.5, weights 0.25 and 0.75 and
                    // transitions 2 and 4, the entry becomes 0.25 + 1.5 = 1.75.
                    memoryN(q, j) += V[j] * A[e] * w;
                    reach(j);
                }
            }
        }
        // Clears just the marks that were set, and must run before the swap while m still holds
        // this position's list.
        for (int i = 0; i < count; ++i) mm[static_cast<size_t>(m[static_cast<size_t>(i)])] = 0;
        std::swap(m, m0);
        previousCount = count;
        // Scaling keeps long products from overflowing or vanishing; a factor common to the row
        // does not change the odds of the backward draw.
        memoryN.row_normalize(q);
    }

    // The pair after the segment holds the segment's last label; next to
    // the chain's end the right neighbour is not consulted.
    const sparselib::index_type* C = m_colMi.getC();
    const sparselib::index_type* CI = m_colMi.getI();
    const double* CA = m_colMi.getA();
    const int columns = static_cast<int>(m_colMi.ncols());
    int h = end < n - 1 ? seq[static_cast<size_t>(end + 1)].model_label : -1;
    for (int s = end; s >= start; --s) {
        const double u = drand48();
        // With n = 10, positions 8 and 9 use their own row and positions up to 7 use the pair to
        // their right, so h = -1 is acceptable only for the last two.
        const bool usesNeighbour = s < n - 2;
        if (h >= columns || (usesNeighbour && h < 0)) {
            std::ostringstream msg;
            msg << columns << "*** sparse matrix has fatal error in location for the label(" << s << ") of " << h;
            throw FatalError(msg.str(), 1);
        }
        auto candidates = [&](auto&& visit) {
            if (usesNeighbour) {
                // Column h lists the pairs that can precede h. Forward weights 0.2 and 0.6 with
                // transitions 3 and 1 both give 0.6, so those two pairs are equally likely.
                for (sparselib::index_type e = C[h]; e < C[h + 1]; ++e) {
                    const int k = static_cast<int>(CI[e]);
                    visit(k, memoryN(s, k) * CA[e]);
                }
            } else {
                const double* row = memoryN.rowData(s);
                for (int k = 0; k < P; ++k)
                    if (row[k] != 0) visit(k, row[k]);
            }
        };
        double total = 0;
        const int drawn = rouletteDraw(candidates, u, total);
        if (drawn < 0) {
            // The observations stay as they were: the facade would read
            // half-written pair ids as label ids.
            std::cerr << "WARNING:CNF::sample2order(" << start << "," << end << "),no state for position " << s
                      << ";scale=" << total << ";h=" << h << "\n";
            return 0;
        }
        m_drawn[static_cast<size_t>(s)] = drawn;
        // The pair just drawn becomes the right neighbour of the next position, which ties
        // consecutive pairs together through the transition matrix.
        h = drawn;
    }
    // Inside the segment the states are now label ids, so they must be turned back into pair ids
    // before a later draw uses one of them as a neighbour.
    for (int i = start; i <= end; ++i)
        seq[static_cast<size_t>(i)].model_label = label_of_pair(m_drawn[static_cast<size_t>(i)]);
    return 1;
}
