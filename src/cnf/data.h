// data: the CNF core's observations (obsr, nbestinfo), its data sets and the
// name/id maps of context predicates and labels, with the readers and writers
// of the CRF model file's four map sections.
#pragma once

#include "cnf/sectionreader.h"

#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class option;
class dictionary;

// Result of n-best decoding at one position.
class nbestinfo {
public:
    std::vector<int> model_labels;  // the label each of the n best sequences gives here
    double entropyval = 0.0;
    std::vector<double> pathvals;   // normalised path values, at a sequence's first position
};

// One sequence position.
class obsr {
public:
    int label = -1;        // true label id
    int label2order = -1;  // second-order id of (previous label, label)
    int model_label = -1;  // decoded, fixed or drawn label
    std::vector<std::pair<int, double>> cps;  // (cp id, value) in reading order
    std::unique_ptr<nbestinfo> pnbestinfo;    // owned; copies get their own

    obsr() = default;
    obsr(const obsr& other);
    obsr& operator=(const obsr& other);
    obsr(obsr&&) noexcept = default;
    obsr& operator=(obsr&&) noexcept = default;
    ~obsr() = default;
};

typedef std::vector<obsr> sequence;
typedef std::list<sequence> dataset;
typedef std::map<std::string, int> mapcpstr2int;
typedef std::map<int, std::string> mapcpint2str;
typedef std::map<std::string, int> maplbstr2int;
typedef std::map<int, std::string> maplbint2str;
typedef std::map<int, std::pair<int, int>> maplb2to1order;  // pair id -> (previous, current)

// Key of a second-order label in the second-order map: "previous-current".
std::string label2order_key(int previous, int current);

class data {
public:
    std::unique_ptr<dataset> ptrndata;
    std::unique_ptr<dataset> ptstdata;
    std::unique_ptr<dataset> pulbdata;
    std::unique_ptr<mapcpstr2int> pcps2i;
    std::unique_ptr<mapcpint2str> pcpi2s;
    std::unique_ptr<maplbstr2int> plbs2i;
    std::unique_ptr<maplbint2str> plbi2s;
    std::unique_ptr<maplbstr2int> plb2to1s2i;  // "%d-%d" of (previous, current) -> pair id
    std::unique_ptr<maplb2to1order> plb2to1;
    option* popt = nullptr;  // not owned

    explicit data(option* popt);
    ~data() = default;
    data(const data&) = delete;
    data& operator=(const data&) = delete;

    // Model-file map sections, in file order; the last two only for order 2.
    // Each reads exactly its section and fails on a truncated or broken frame.
    // Label ids index the potentials, so each must lie below the number of
    // labels L, and the pair (a, b) must carry the id a x L + b.
    void read_cp_map(sectionreader& in);
    void read_lb_map(sectionreader& in);
    void read_2order_lb_map(sectionreader& in);
    void read_2to1_lb_map(sectionreader& in);

    // Writes only the cps that have a dictionary entry.
    void write_cp_map(std::ostream& out, const dictionary* pdict) const;
    void write_lb_map(std::ostream& out) const;
    void write_2order_lb_map(std::ostream& out) const;
    void write_2to1_lb_map(std::ostream& out) const;
};
