// Exact distribution of one gated CNF segment draw, computed from a fixture
// model by enumeration: the forward weight of every state is summed over all
// label paths of the segment (no recursion, no sparse views), then the
// backward draw's candidate rules are followed through every branch.
#pragma once

#include "SamplerTestUtil.h"

#include <map>
#include <vector>

namespace samplertest {

struct SegmentDraw {
    const ModelSpec* spec = nullptr;
    std::vector<int> context;  // label index per position; -1 for an empty name
    int start = 0;
    int end = 0;
    bool useMask = false;
    // Allowed labels per position, as the search sets them.
    std::vector<std::vector<int>> allowedLabels;
};

// The labels of start..end after one draw -> probability. The empty key is
// the probability that nothing is drawn (the names stay as they were).
std::map<std::vector<int>, double> referenceDistribution(const SegmentDraw& draw);

// Product of the forward step weights of the context's own labels over
// start..end (0 when the draw could never produce them).
double contextWeight(const SegmentDraw& draw);

// Order 1 only: the conditional distribution of the segment given the labels
// around it, straight from the product of factors.
std::map<std::vector<int>, double> firstOrderConditional(const SegmentDraw& draw);

}  // namespace samplertest
