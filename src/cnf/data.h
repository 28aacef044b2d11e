// data: the CNF core's observations (obsr, nbestinfo), its data sets and the
// name/id maps of context predicates and labels, with the readers and writers
// of the CRF model file's four map sections.
#pragma once

#include "cnf/sectionreader.h"

#include <istream>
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

    // The observation as a line of a tagged file, without line end: the
    // names of its cps that the map holds ("%s " each; values are not
    // written), then the label's name when the label map has it.
    void display_trnobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                         std::ostream& out) const;
    // The cp names; with n-best information "%f %f " of pathval and the
    // entropy; the manual label's name and a blank; the model label's name.
    void display_tstobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                         std::ostream& out, double pathval) const;
    // The cp names, then the model label's name.
    void display_ulbobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                         std::ostream& out) const;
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

    // Tagged data files: one observation per line, its cps ("name" or
    // "name+value") and, in training and test files, its label last; a line
    // without tokens ends a sequence. The training reader rebuilds every map
    // (ids in order of first appearance; for order 2 the L x L pairs, with the
    // pseudo-label "#FOL#" when no first-observation label is set) and sets
    // the counts. The test and unlabelled readers map names through the
    // existing maps and enter unseen cps with ids from 40000000 up.
    void read_trndata(std::istream& in, const std::string& source);
    // A test observation whose label the model does not know stays in its
    // sequence with label -1, so its neighbours keep their places; such
    // observations are counted in tst_unknown_labels and reported in one
    // warning line, and evaluation leaves them out.
    void read_tstdata(std::istream& in, const std::string& source);
    void read_ulbdata(std::istream& in, const std::string& source);
    // One line per observation, an empty line after each sequence.
    void write_tstdata(std::ostream& out) const;
    void write_ulbdata(std::ostream& out) const;
    // Keeps in the training data only the cps whose dictionary entry is
    // chosen; entries not chosen leave the dictionary.
    void cp_prune(dictionary* pdict);

    int tst_unknown_labels = 0;  // test observations read with an unknown label
};
