// featuregen: every feature of a CNF/CRF model: generation from training
// data and the dictionary, the feature section of the model file, and the
// per-position scans (all edge features, then the state features of the
// position's context predicates) that inference and training walk.
#pragma once

#include "cnf/data.h"
#include "cnf/feature.h"
#include "cnf/sectionreader.h"

#include <ostream>
#include <utility>
#include <vector>

class option;
class dictionary;

class featuregen {
public:
    std::vector<feature> features;  // creation or file order
    mapstr2int fmap;                // in-memory string id -> feature index
    option* popt = nullptr;         // not owned
    data* pdata = nullptr;          // not owned
    dictionary* pdict = nullptr;    // not owned; holds the state-feature caches
    // State features of the last scanned position: a cached feature and the
    // value of the cp listing that produced it, so a cp listed twice at one
    // position carries each listing's own value.
    std::vector<std::pair<const feature*, float>> sfeatures;
    int sf_idx = 0;
    std::vector<feature> efeatures;  // copies of the edge features, in feature order
    int ef_idx = 0;

    featuregen(option* popt, dictionary* pdict, data* pdata);

    // Gives f its index through fmap and appends a copy; the weight array
    // grows to hold the index.
    void add_feature(feature& f);
    void gen_features();
    // Size of the weight array that feature indexes address: every index of
    // a feature or of a dictionary link lies below it. It is the number of
    // features, or after a load the count the feature section declares (a
    // dropped line leaves its slot unused).
    int num_features() const { return num_weights; }

    void write_features(std::ostream& out) const;
    // Reads the feature section and links the dictionary read before it to
    // the features. A feature index outside the section's count ends the
    // load; a feature (or a dictionary link) whose labels or cp do not
    // resolve is dropped, with one warning for all of them.
    void read_features(sectionreader& in);

    void start_scan_features_at(const sequence& seq, int pos);
    int has_next_feature() const;
    void next_feature(feature& f);
    void start_scan_sfeatures_at(const sequence& seq, int pos);
    int has_next_sfeature() const { return sf_idx < static_cast<int>(sfeatures.size()); }
    void next_sfeature(feature& f);
    void start_scan_efeatures() { ef_idx = 0; }
    int has_next_efeature() const { return ef_idx < static_cast<int>(efeatures.size()); }
    void next_efeature(feature& f) { f = efeatures[static_cast<size_t>(ef_idx++)]; }

private:
    int num_weights = 0;
};
