// dictionary: per context predicate, how often it occurs, with which labels,
// and the index of each (cp, label) state feature; the dictionary section of
// the CRF model file.
#pragma once

#include "cnf/feature.h"
#include "cnf/sectionreader.h"

#include <map>
#include <ostream>
#include <utility>
#include <vector>

class data;
class option;

class element {
public:
    int count = 0;   // occurrences of the cp
    int chosen = 0;  // 1 once a first-order state feature exists for it
    std::map<int, std::pair<int, int>> lb_cnt_fidxes;        // label -> (count, feature index or -1)
    std::map<int, std::pair<int, int>> lb2order_cnt_fidxes;  // pair -> (count, feature index or -1)
    std::vector<feature> cpfeatures;  // state features of the cp, built by the first scan
    int is_scanned = 0;               // 1 once cpfeatures is built
};

class dictionary {
public:
    std::map<int, element> dict;  // cp id -> entry
    data* pdata = nullptr;        // not owned
    option* popt = nullptr;       // not owned; may be null

    dictionary(data* pdata, option* popt);

    // Adds n to the cp's count and to its label's (and, when label2 is not
    // negative, its pair's) count; never touches a feature index.
    void add_cp(int cp, int label, int label2, int n);
    // Counts every cp occurrence of the training data set (not cleared first).
    void dict_gen();
    void write_dict(std::ostream& out) const;
    // Feature indexes are checked against the feature list by
    // featuregen::read_features, which follows this section.
    void read_dict(sectionreader& in);
};
