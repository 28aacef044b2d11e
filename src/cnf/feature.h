// feature: one weighted feature of a CNF/CRF model (first- or second-order
// edge, first- or second-order state), with its line of the model file.
#pragma once

#include "cnf/data.h"

#include <map>
#include <string>

// In-memory string id -> feature index.
typedef std::map<std::string, int> mapstr2int;

class feature {
public:
    int ftype = 0;     // 1 edge, 2 second-order edge, 3 state, 4 second-order state
    int idx = -1;      // position of the weight in the model's weight array
    std::string strid; // "e1_%d_%d", "e2_%d_%d", "s1_%d_%d", "s2_%d_%d" of the ids
    int y = -1;        // label (kinds 1, 3) or pair (kinds 2, 4) at this position
    int yp = -1;       // label (1) or pair (2) at the previous position
    int cp = -1;       // context predicate (kinds 3, 4)
    float val = 1.0f;
    double wgt = 0.0;

    feature() = default;
    // Parses a feature line "strid index weight", naming labels, pair keys
    // and cps that the maps turn into ids (-1 for a name a map lacks).
    feature(const std::string& line, const mapcpstr2int& cps2i, const maplbstr2int& lbs2i,
            const maplbstr2int& lb2to1s2i);
    // The same, then strid2idx_add with fmap.
    feature(const std::string& line, const mapcpstr2int& cps2i, const maplbstr2int& lbs2i,
            const maplbstr2int& lb2to1s2i, mapstr2int& fmap);

    void efeature1_init(int y, int yp);
    void efeature2_init(int y, int yp);
    void sfeature1_init(int y, int cp);
    void sfeature2_init(int y, int cp);

    // idx := the mapped index when strid is in fmap; returns idx.
    int strid2idx(const mapstr2int& fmap);
    // strid2idx, and a feature still without index gets the next one and
    // enters fmap; returns idx.
    int strid2idx_add(mapstr2int& fmap);

    // The feature's line of the model file, without line end: the names in
    // place of the ids, then " %d %f" of idx and wgt.
    std::string to_string(const mapcpint2str& cpi2s, const maplbint2str& lbi2s,
                          const maplb2to1order& lb2to1) const;

private:
    void init(int kind, const char* tag, int y, int yp, int cp);
};
