// Gated CNF sampler: segment draws of orders 1 and 3 and the input checks all
// segment draws share. A draw is forward filtering in probability space over
// the segment (each row normalised to sum 1), then backward sampling with
// drand48, conditioned on the labels just outside the segment.
#include "sampler/bCNFSampler.h"
#include "sampler/RouletteDraw.h"

#include "common/FatalError.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

bool bCNFSampler::prepareSegment(const std::vector<std::string>& names, int start, int end, bool needsTable) {
    const int n = static_cast<int>(names.size());
    const int rows = seq4sampling.length_seq;
    if (n > rows)
        failInput(m_strDataFile, "the protein has " + std::to_string(n) + " positions but the pretag file holds " +
                                     std::to_string(rows) + " rows");
    if (start < 0 || end < start || end >= n) {
        std::cerr << "WARNING: bCNFSampler::sample(" << start << "," << end << "), the segment lies outside the " << n
                  << " labels" << std::endl;
        return false;
    }
    if (needsTable && mtrxAllow.size() < static_cast<std::size_t>(n))
        throw FatalError("bCNFSampler::sample: " + std::to_string(n) + " labels, but the allowed-label table covers " +
                             std::to_string(mtrxAllow.size()) + " positions",
                         1);

    for (int i = 0; i < n; ++i) labels[static_cast<std::size_t>(i)] = getLabelIndex(names[static_cast<std::size_t>(i)]);

    // The labels the draw conditions on must be known; those inside the
    // segment are redrawn and may be anything (empty on the first move).
    auto need = [&](int p) {
        if (p < 0 || p >= n || (p >= start && p <= end) || labels[static_cast<std::size_t>(p)] >= 0) return;
        failInput(m_strLabelFile, "no label named \"" + names[static_cast<std::size_t>(p)] + "\" (position " +
                                      std::to_string(p) + ", next to the segment " + std::to_string(start) + "-" +
                                      std::to_string(end) + ")");
    };
    // The draw reads the labels that make up the state before the segment
    // and the state after it: one for order 1, two for the pair states,
    // three for order 3 (which fixes positions 0 and 1 itself, so a segment
    // from 1 reads nothing on its left).
    const bool readsLeft = nModel == 3 ? start >= 2 : start > 0;
    const int history = pairStates() ? 2 : nModel;
    for (int back = 1; back <= history; ++back) {
        if (readsLeft) need(start - back);
        if (end < n - 1) need(end + 2 - back);
    }
    return true;
}

void bCNFSampler::writeSegment(std::vector<std::string>& names, int start, int end) const {
    for (int i = start; i <= end; ++i)
        names[static_cast<std::size_t>(i)] = labelMapI2S[static_cast<std::size_t>(labels[static_cast<std::size_t>(i)])];
}

void bCNFSampler::sample1order(std::vector<std::string>& names, int start, int end) {
    if (!prepareSegment(names, start, end, m_bUseAllowSet != 0)) return;
    const int n = static_cast<int>(names.size());
    const int L = num_labels;

    for (int p = start; p <= end; ++p) {
        for (int j = 0; j < L; ++j) {
            memory(p, col(j)) = 0;
            if (!allowed(p, j)) continue;
            double incoming = 0;
            if (p == 0) {
                incoming = 1;
            } else if (p == start) {
                incoming = Mi(labels[static_cast<std::size_t>(start - 1)], j);
            } else {
                for (int k = 0; k < L; ++k)
                    if (allowed(p - 1, k)) incoming += memory(p - 1, col(k)) * Mi(k, j);
            }
            memory(p, col(j)) = arrVi(p, col(j)) * incoming;
        }
        scale[static_cast<std::size_t>(p)] = memory.row_normalize(p);
    }

    int h = end < n - 1 ? labels[static_cast<std::size_t>(end + 1)] : -1;
    for (int p = end; p >= start; --p) {
        double u = drand48();
        auto weight = [&](int j) { return (p == n - 1 || h < 0) ? memory(p, col(j)) : memory(p, col(j)) * Mi(j, h); };
        double total = 0;
        for (int j = 0; j < L; ++j)
            if (allowed(p, j)) total += weight(j);
        u *= total;
        double S = 0;
        int drawn = -1;
        for (int j = 0; j < L && drawn < 0; ++j) {
            if (!allowed(p, j)) continue;
            const double w = weight(j);
            if (S <= u && u < S + w) drawn = j;
            S += w;
        }
        if (drawn < 0) {
            std::cerr << "WARNING: in viterbi::sample1order(seq, start, end), no new state resampled for position " << p
                      << std::endl;
            return;
        }
        labels[static_cast<std::size_t>(p)] = drawn;
        h = drawn;
    }
    writeSegment(names, start, end);
}

void bCNFSampler::sample3order(std::vector<std::string>& names, int start, int end) {
    if (!prepareSegment(names, start, end, false)) return;
    const int n = static_cast<int>(names.size());
    const int L = num_labels;
    const int O = (L + 1) * L;
    auto lab = [&](int i) { return labels[static_cast<std::size_t>(i)]; };
    auto st = [&](int i) -> int& { return states[static_cast<std::size_t>(i)]; };

    st(0) = lab(0);
    if (n > 1) st(1) = (lab(0) + 1) * L + lab(1);
    for (int i = 2; i < n; ++i) st(i) = ((lab(i - 2) + 1) * L + lab(i - 1) + 1) * L + lab(i);

    // Forward filter over the states reached at the previous position only.
    int previousCount = 0;
    for (int p = start; p <= end; ++p) {
        scale[static_cast<std::size_t>(p)] = 0;
        memory.clearRow(p);
        std::fill(mm.begin(), mm.end(), 0);
        int count = 0;
        auto reach = [&](int s) {
            if (mm[static_cast<std::size_t>(s)]) return;
            mm[static_cast<std::size_t>(s)] = 1;
            m[static_cast<std::size_t>(count++)] = s;
        };
        if (p == 0) {
            memory(0, col(L - 1)) = arrVi(0, col(L - 1));
            reach(L - 1);
        } else if (p == 1) {
            // The first two positions carry the boundary label.
            memory(1, col(O - 1)) = arrVi(1, col(O - 1));
            reach(O - 1);
        } else if (p == start) {
            const int row = st(start - 1);
            for (sparselib::index_type e = rowR[row]; e < rowR[row + 1]; ++e) {
                const int s = static_cast<int>(rowJ[e]);
                if (s < O) continue;
                memory(p, col(s)) = arrVi(p, col(s)) * rowA[e];
                reach(s);
            }
        } else {
            for (int i = 0; i < previousCount; ++i) {
                const int k = m0[static_cast<std::size_t>(i)];
                const double b = memory(p - 1, col(k));
                const bool fitsBefore = p == 2 ? (k >= L && k < O) : k >= O;
                if (b == 0 || !fitsBefore) continue;
                for (sparselib::index_type e = rowR[k]; e < rowR[k + 1]; ++e) {
                    const int s = static_cast<int>(rowJ[e]);
                    // Inside the chain (not at its last position) the boundary
                    // label is not allowed.
                    const bool fits = s >= O && (p == 2 || p >= n - 1 || s % L != L - 1);
                    if (!fits) continue;
                    memory(p, col(s)) += arrVi(p, col(s)) * (rowA[e] * b);
                    reach(s);
                }
            }
        }
        std::swap(m, m0);
        previousCount = count;
        scale[static_cast<std::size_t>(p)] = memory.row_normalize(p);
    }

    // Kept as the model was used: the state after the segment holds the
    // segment's last two labels, so an inner segment's last two labels are
    // not redrawn.
    int h = end < n - 1 ? st(end + 1) : -1;
    const int valid = validStateCount();
    for (int q = end; q >= start; --q) {
        const double u = drand48();
        if (h >= 0 && h >= static_cast<int>(ccol.ncols())) {
            std::ostringstream msg;
            msg << ccol.ncols() << "*** sparse matrix has fatal error in location for the label(" << q << ") of " << h;
            throw FatalError(msg.str(), 1);
        }
        auto fitsHere = [&](int k) { return q == 0 ? k < L : q == 1 ? (k >= L && k < O) : k >= O; };
        // Calls visit(state, weight) for every candidate of position q.
        auto candidates = [&](auto&& visit) {
            if (q < n - 2 && h >= 0) {
                for (sparselib::index_type e = colC[h]; e < colC[h + 1]; ++e) {
                    const int k = static_cast<int>(colI[e]);
                    if (fitsHere(k)) visit(k, memory(q, col(k)) * colA[e]);
                }
            } else {
                // Next to the chain's end the draw uses the forward weights alone.
                for (int l = 0; l < valid; ++l) {
                    const int k = A1[l];
                    const double w = memory(q, l);
                    if (w == 0 || !fitsHere(k)) continue;
                    if (q >= 2 && q < n - 1 && k % L == L - 1) continue;
                    visit(k, w);
                }
            }
        };
        double total = 0;
        const int drawn = rouletteDraw(candidates, u, total);
        if (drawn < 0) {
            std::cerr << "WARNING: bCNFSampler::sample2order(" << start << "," << end << "), bad state at position " << q
                      << ";scale=" << total << ";h=" << h << std::endl;
            return;
        }
        st(q) = drawn;
        h = drawn;
    }
    for (int i = start; i <= end; ++i) labels[static_cast<std::size_t>(i)] = st(i) % L;
    writeSegment(names, start, end);
}
