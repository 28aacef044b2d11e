// Assembles small CRF-path models in code: edge features, and state
// features linked through the dictionary the way a loaded model links them.
#pragma once

#include "cnf/CnfTestUtil.h"

namespace cnftest {

// An edge feature: kind 1 (labels y after yp) or kind 2 (pair y after pair yp).
inline void add_edge(Model& m, int kind, int y, int yp, double weight) {
    feature f;
    if (kind == 1) f.efeature1_init(y, yp);
    else f.efeature2_init(y, yp);
    f.wgt = weight;
    m.fgen.add_feature(f);
    m.fgen.efeatures.push_back(f);
}

// A state feature: kind 3 (label y) or kind 4 (pair y) of predicate cp.
inline void add_state(Model& m, int kind, int y, int cp, double weight) {
    feature f;
    if (kind == 3) f.sfeature1_init(y, cp);
    else f.sfeature2_init(y, cp);
    f.wgt = weight;
    m.fgen.add_feature(f);
    element& e = m.dict.dict[cp];
    (kind == 3 ? e.lb_cnt_fidxes : e.lb2order_cnt_fidxes)[y] = {1, f.idx};
}

// A sequence of observations, each with the given predicates (value 1.0).
inline sequence observations(const std::vector<std::vector<int>>& cps) {
    sequence seq;
    for (const auto& list : cps) seq.push_back(observation(-1, list));
    return seq;
}

}  // namespace cnftest
