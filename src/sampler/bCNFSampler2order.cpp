// Gated CNF sampler, first build: the order-2 segment draw over pair states
// (previous label + 1) x L + label, masked by the allowed-state table.
// tessarin2 draws order 2 with its own sampler instead.
#include "sampler/bCNFSampler.h"
#include "sampler/RouletteDraw.h"

#include "common/FatalError.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

void bCNFSampler::sample2order(std::vector<std::string>& names, int start, int end) {
    if (!prepareSegment(names, start, end, m_bUseAllowSet != 0)) return;
    const int n = static_cast<int>(names.size());
    const int L = num_labels;
    auto st = [&](int i) -> int& { return states[static_cast<std::size_t>(i)]; };

    st(0) = labels[0];
    for (int i = 1; i < n; ++i) st(i) = (labels[static_cast<std::size_t>(i - 1)] + 1) * L + labels[static_cast<std::size_t>(i)];

    const int entries = static_cast<int>(d_sparseMi.nnz());
    for (int q = start; q <= end; ++q) {
        memory.clearRow(q);
        if (q == 0) {
            // Position 0 is always the start pair of the boundary label.
            memory(0, col(L - 1)) = arrVi(0, col(L - 1));
        } else if (q == start) {
            const int row = st(start - 1);
            for (sparselib::index_type e = rowR[row]; e < rowR[row + 1]; ++e) {
                const int s = static_cast<int>(rowJ[e]);
                if (allowed(q, s)) memory(q, col(s)) = arrVi(q, col(s)) * rowA[e];
            }
        } else {
            for (int e = 0; e < entries; ++e) {
                const int k = static_cast<int>(d_I[e]);
                const int s = static_cast<int>(d_J[e]);
                if (m_bUseAllowSet != 0 && !(allowed(q, s) && allowed(q - 1, k))) continue;
                const double before = memory(q - 1, col(k));
                if (before != 0) memory(q, col(s)) += arrVi(q, col(s)) * (before * d_A[e]);
            }
        }
        scale[static_cast<std::size_t>(q)] = memory.row_normalize(q);
    }

    // Kept as the model was used: the state after the segment holds the
    // segment's last label, so an inner segment's last label is not redrawn.
    int h = end < n - 1 ? st(end + 1) : -1;
    const int valid = validStateCount();
    for (int s = end; s >= start; --s) {
        const double u = drand48();
        if (h >= 0 && h >= static_cast<int>(ccol.ncols())) {
            std::ostringstream msg;
            msg << ccol.ncols() << "*** sparse matrix has fatal error in location for the label(" << s << ") of " << h;
            throw FatalError(msg.str(), 1);
        }
        // Calls visit(state, weight) for every candidate of position s.
        auto candidates = [&](auto&& visit) {
            if (s < n - 2 && h >= 0) {
                for (sparselib::index_type e = colC[h]; e < colC[h + 1]; ++e) {
                    const int k = static_cast<int>(colI[e]);
                    if (allowed(s, k)) visit(k, memory(s, col(k)) * colA[e]);
                }
            } else {
                // Next to the chain's end the draw uses the forward weights alone.
                for (int l = 0; l < valid; ++l) {
                    const int k = A1[l];
                    const double w = memory(s, l);
                    if (w != 0 && allowed(s, k)) visit(k, w);
                }
            }
        };
        double total = 0;
        const int drawn = rouletteDraw(candidates, u, total);
        if (drawn < 0) {
            std::cerr << "WARNING:bCNFSampler::sample2order(" << start << "," << end
                      << "),no new state resampled for position " << s << ";scale=" << total << ";h=" << h << std::endl;
            return;
        }
        st(s) = drawn;
        h = drawn;
    }
    for (int i = start; i <= end; ++i) labels[static_cast<std::size_t>(i)] = st(i) % L;
    writeSegment(names, start, end);
}
