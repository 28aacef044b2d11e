// Sampling adapters of the CNF core's data: an observation whose label id
// reads back as a label name, and a data object that takes one chain's
// feature lines from memory and copies drawn labels into a name vector.
#pragma once

#include "cnf/data.h"

#include <string>
#include <vector>

class option;

class obsr4sampling : public obsr {
public:
    // The name of model_label, or a single blank when it has none.
    std::string get_label(const maplbint2str& lbi2s) const;
};

typedef std::vector<obsr4sampling> sequence4sampling;

// Predicates first met in sampling data get ids from here upward; no
// dictionary entry has such an id, so they contribute no feature.
constexpr int kUnseenPredicateBase = 40000000;

class data4sampling : public data {
public:
    explicit data4sampling(option* popt) : data(popt) {}

    // Replaces the unlabelled data set with the feature lines of one chain:
    // one line of predicates ("name" or "name+value") per position, an
    // empty line after each sequence. A predicate the maps lack enters both
    // maps under one new id, which later chains and proteins keep.
    void read_ulbdata(const std::vector<std::string>& lines);
    // names[i] := the label name of seq[i] for i in [start, end] (positions
    // outside both vectors are skipped); other names stay.
    void get_label(std::vector<std::string>& names, const sequence4sampling& seq, int start, int end) const;
    // Positions of unlabelled sequence idx; -1 without it.
    int getSampleSequenceLength(int idx) const;
};
