// Gated CNF sampler, second build: the segment draw. Every draw reseeds the
// generators first; orders 2 and 4 draw over pair states by forward
// filtering in probability space (rows normalised) and backward drawing.
#include "sampler/bCNFSampler.h"
#include "sampler/RouletteDraw.h"

#include "common/FatalError.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

void bCNFSampler::sample(std::vector<std::string>& names, int start, int end) {
    SetSeed();
    if (!pairStates()) return;  // the loader serves orders 2 and 4 only
    CheckAllowSet();
    sample2order_new(names, start, end);
}

int bCNFSampler::sample2order_new(std::vector<std::string>& names, int start, int end) {
    // The masks apply to the backward draw, whatever UseAllowedSet said.
    if (!prepareSegment(names, start, end, true)) return 0;
    const int n = static_cast<int>(names.size());
    const int L = num_labels;
    auto st = [&](int i) -> int& { return states[static_cast<std::size_t>(i)]; };
    auto lab = [&](int i) { return labels[static_cast<std::size_t>(i)]; };

    st(0) = lab(0);
    for (int i = 1; i < n; ++i) st(i) = (lab(i - 1) + 1) * L + lab(i);

    // Forward filter over the states reached from the previous position
    // (list m0, new list m, marks mm); the masks play no part here.
    m_bUseAllowSet = 0;
    int previousCount = 0;
    for (int q = start; q <= end; ++q) {
        memory.clearRow(q);
        int count = 0;
        auto reach = [&](int j) {
            if (mm[static_cast<std::size_t>(j)]) return;
            mm[static_cast<std::size_t>(j)] = 1;
            m[static_cast<std::size_t>(count++)] = j;
        };
        if (q == 0) {
            // The chain begins with the boundary label, the last one.
            memory(0, L - 1) = arrVi(0, L - 1);
            reach(L - 1);
        } else if (q == start) {
            const int fixed = st(start - 1);
            for (sparselib::index_type e = rowR[fixed]; e < rowR[fixed + 1]; ++e) {
                const int j = static_cast<int>(rowJ[e]);
                memory(q, j) = arrVi(q, j) * rowA[e];
                reach(j);
            }
        } else {
            for (int i = 0; i < previousCount; ++i) {
                const int k = m0[static_cast<std::size_t>(i)];
                const double w = memory(q - 1, k);
                if (w == 0)
                    std::cerr << "##" << q << "-(" << (k / L - 1) << "," << (k % L) << "); range:" << rowR[k] << "-"
                              << rowR[k + 1] << "; prob_l=" << w << std::endl;
                for (sparselib::index_type e = rowR[k]; e < rowR[k + 1]; ++e) {
                    const int j = static_cast<int>(rowJ[e]);
                    if (arrVi(q, j) == 0) std::cerr << "$$$##" << e << " j=" << j << "; k=" << k << std::endl;
                    memory(q, j) += arrVi(q, j) * rowA[e] * w;
                    reach(j);
                }
            }
        }
        for (int i = 0; i < count; ++i) mm[static_cast<std::size_t>(m[static_cast<std::size_t>(i)])] = 0;
        std::swap(m, m0);
        previousCount = count;
        scale[static_cast<std::size_t>(q)] = memory.row_normalize(q);
    }
    m_bUseAllowSet = 1;

    // The state after the segment holds the segment's last label, so an
    // inner segment keeps it; next to the chain's end the right neighbour
    // is not consulted.
    int h = end < n - 1 ? st(end + 1) : -1;
    for (int s = end; s >= start; --s) {
        const double u = drand48();
        if (h >= static_cast<int>(ccol.ncols())) {
            std::ostringstream msg;
            msg << ccol.ncols() << "*** sparse matrix has fatal error in location for the label(" << s << ") of " << h;
            throw FatalError(msg.str(), 1);
        }
        auto candidates = [&](auto&& visit) {
            if (s < n - 2) {
                for (sparselib::index_type e = colC[h]; e < colC[h + 1]; ++e) {
                    const int k = static_cast<int>(colI[e]);
                    if (allowed(s, k)) visit(k, memory(s, k) * colA[e]);
                }
            } else {
                const double* row = memory.rowData(s);
                for (int k = 0; k < num_states; ++k)
                    if (row[k] != 0 && allowed(s, k)) visit(k, row[k]);
            }
        };
        double total = 0;
        const int drawn = rouletteDraw(candidates, u, total);
        if (drawn < 0) {
            std::cerr << "WARNING:CNF::sample2order(" << start << "," << end << "),no state for position " << s
                      << ";scale=" << total << ";h=" << h << std::endl;
            return 0;
        }
        st(s) = drawn;
        h = drawn;
    }
    for (int i = start; i <= end; ++i) labels[static_cast<std::size_t>(i)] = st(i) % L;
    writeSegment(names, start, end);
    return 1;
}
