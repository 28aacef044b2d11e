// Gated CNF sampler: the allowed labels of each position and the
// allowed-state table (orders 1 and 2) that masks the segment draws.
#include "sampler/bCNFSampler.h"

#include <algorithm>
#include <iostream>

void bCNFSampler::setSequenceLength(int len) {
    std::cerr << "bCNFSampler::setSequenceLength(" << len << ")" << std::endl;
    if (len < 1 || num_states < 1) return;
    mtrxAllow.clear();
    seq_length = len;
    // Order 3 applies fixed rules instead of a table.
    if (nModel != 3)
        mtrxAllow.assign(static_cast<std::size_t>(len), std::vector<int>(static_cast<std::size_t>(num_states), 0));
    // The fresh table is empty: the next draw must rebuild it from the lists.
    m_bAllowSetSorted = 0;
    std::cerr << "bCNFSampler::setSequenceLength( done )" << std::endl;
}

int bCNFSampler::setAllowedStatesValue(int idx, const std::vector<std::string>& names, int value) {
    if (idx < 0) return 1;
    if (m_allowed_labels.size() <= static_cast<std::size_t>(idx)) m_allowed_labels.resize(static_cast<std::size_t>(idx) + 1);
    std::vector<std::string> list = m_allowed_labels[static_cast<std::size_t>(idx)];
    for (const std::string& name : names) {
        const auto it = std::find(list.begin(), list.end(), name);
        if (it != list.end()) {
            if (value == 0) list.erase(it);
        } else if (value == 1) {
            list.push_back(name);
        }
    }
    m_allowed_labels[static_cast<std::size_t>(idx)] = std::move(list);
    m_bAllowSetSorted = 0;
    return 1;
}

void bCNFSampler::CheckAllowSet() {
    if (m_bAllowSetSorted == 1) return;
    m_bAllowSetSorted = 1;
    if (seq_length < 1 || num_states < 1) return;
    if (mtrxAllow.empty()) setSequenceLength(seq_length);
    // setSequenceLength marks the fresh table for a rebuild: this is it.
    m_bAllowSetSorted = 1;
    for (std::vector<int>& row : mtrxAllow) std::fill(row.begin(), row.end(), 0);
    if (mtrxAllow.empty()) return;  // order 3 keeps no table

    const int L = num_labels;
    static const std::vector<std::string> kNone;
    // A position without a list allows nothing.
    auto listAt = [&](int idx) -> const std::vector<std::string>& {
        return static_cast<std::size_t>(idx) < m_allowed_labels.size() ? m_allowed_labels[static_cast<std::size_t>(idx)] : kNone;
    };
    const int rows = static_cast<int>(mtrxAllow.size());
    for (int idx = 0; idx < rows; ++idx) {
        std::vector<int>& row = mtrxAllow[static_cast<std::size_t>(idx)];
        const std::vector<std::string>& list = listAt(idx);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const int l = getLabelIndex(list[i]);
            if (l < 0 || l >= L) continue;
            if (nModel == 1) {
                row[static_cast<std::size_t>(l)] = 1;
                // Kept as the model was trained and used: beyond position 0
                // the 101st name of a list is not allowed.
                if (idx > 0 && i == 100) row[static_cast<std::size_t>(l)] = 0;
            } else if (idx == 0) {
                row[static_cast<std::size_t>(l)] = 1;
            } else {
                for (const std::string& previous : listAt(idx - 1)) {
                    const int pl = getLabelIndex(previous);
                    if (pl >= 0 && pl < L) row[static_cast<std::size_t>((pl + 1) * L + l)] = 1;
                }
            }
        }
    }
}
