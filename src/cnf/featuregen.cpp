/*
 * Builds the model's feature list, either from labelled sequences filtered by dictionary counts or
 * from the feature section of a model file, and then hands features out position by position. Both
 * routes fill the same list, string-id map and edge-feature copies, and both leave each state
 * feature's index in the dictionary entry of its context predicate. The position scans follow
 * those dictionary links rather than the list, so the dictionary must be filled before generation
 * or loading, and one of these must run before a scan. A scan is started for a position and then
 * drained by has-next/next pairs, edge features first.
 */
#include "cnf/featuregen.h"

#include "cnf/cformat.h"
#include "cnf/dictionary.h"
#include "cnf/option.h"
#include "common/strtokenizer.h"

#include <algorithm>
#include <cctype>
#include <iostream>

featuregen::featuregen(option* o, dictionary* d, data* dt) : popt(o), pdata(dt), pdict(d) {}

// The array size follows the highest index rather than the list length: index 4 raises it to at
// least 5, and a lower index later leaves it alone.
void featuregen::add_feature(feature& f) {
    f.strid2idx_add(fmap);
    features.push_back(f);
    if (f.idx >= num_weights) num_weights = f.idx + 1;
}

namespace {

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The feature rare threshold of a cp: with multiple thresholds a name led by
// a digit, or by "#" and a digit, carries its own.
int rare_threshold(const option& opt, const std::string* name) {
    // Just one digit is read, so "#3ab" gives 3 and "12ab" gives 1. A name without such a digit,
    // or a null name, falls through to the common threshold.
    if (opt.multiple_f_rare_thresholds && name) {
        if (!name->empty() && is_digit((*name)[0])) return (*name)[0] - '0';
        if (name->size() >= 2 && (*name)[0] == '#' && is_digit((*name)[1])) return (*name)[1] - '0';
    }
    return opt.f_rare_threshold;
}

}  // namespace

void featuregen::gen_features() {
    features.clear();
    fmap.clear();
    sfeatures.clear();
    efeatures.clear();
    num_weights = 0;
    // The old features are already cleared here, so a missing input leaves an empty model rather
    // than a stale one.
    if (!popt || !pdata || !pdata->ptrndata || !pdict) return;
    const option& opt = *popt;

    feature f;
    for (const sequence& seq : *pdata->ptrndata) {
        for (size_t i = 0; i < seq.size(); ++i) {
            const obsr& obs = seq[i];
            if (i > 0) {
                f.efeature1_init(obs.label, seq[i - 1].label);
                // The lookup by string id lets a repeated label pair create its feature once, so
                // features are numbered by first occurrence in the data.
                if (f.strid2idx(fmap) < 0) {
                    add_feature(f);
                    efeatures.push_back(f);
                }
                if (opt.order == 2) {
                    f.efeature2_init(obs.label2order, seq[i - 1].label2order);
                    if (f.strid2idx(fmap) < 0) {
                        add_feature(f);
                        efeatures.push_back(f);
                    }
                }
            }
            for (const auto& [cp, value] : obs.cps) {
                (void)value;  // features count occurrences; values matter only in scans
                const auto entry = pdict->dict.find(cp);
                // A dictionary built from other data has nothing to say about this cp.
                if (entry == pdict->dict.end()) continue;
                element& e = entry->second;
                // Both rarity tests are strict: with a threshold of 1, a cp must have been counted
                // at least twice to pass.
                if (e.count <= opt.cp_rare_threshold) continue;

                const std::string* name = nullptr;
                if (pdata->pcpi2s) {
                    const auto it = pdata->pcpi2s->find(cp);
                    if (it != pdata->pcpi2s->end()) name = &it->second;
                }
                const int threshold = rare_threshold(opt, name);
                const auto label = e.lb_cnt_fidxes.find(obs.label);
                // This also skips the second-order feature: a label too rare with this cp rules
                // out its pair, whatever the pair's own count.
                if (label == e.lb_cnt_fidxes.end() || label->second.first <= threshold) continue;
                const auto pair = e.lb2order_cnt_fidxes.find(obs.label2order);
                bool second = pair != e.lb2order_cnt_fidxes.end() && pair->second.first > threshold;

                f.sfeature1_init(obs.label, cp);
                if (f.strid2idx(fmap) < 0) {
                    add_feature(f);
                    // The scans find a state feature only through this link, so creating the
                    // feature without storing its index here would leave it out of them.
                    label->second.second = f.idx;
                    e.chosen = 1;
                }
                // Second-order state features only for cps named "#...".
                if (name && (name->empty() || (*name)[0] != '#')) second = false;
                if (opt.order == 2 && second) {
                    f.sfeature2_init(obs.label2order, cp);
                    if (f.strid2idx(fmap) < 0) {
                        add_feature(f);
                        pair->second.second = f.idx;
                    }
                }
            }
        }
    }
    popt->num_features = num_weights;
}

void featuregen::write_features(std::ostream& out) const {
    static const mapcpint2str no_cps;
    static const maplbint2str no_labels;
    static const maplb2to1order no_pairs;
    const mapcpint2str& cpi2s = pdata && pdata->pcpi2s ? *pdata->pcpi2s : no_cps;
    const maplbint2str& lbi2s = pdata && pdata->plbi2s ? *pdata->plbi2s : no_labels;
    const maplb2to1order& lb2to1 = pdata && pdata->plb2to1 ? *pdata->plb2to1 : no_pairs;
    // The count comes first because the reader uses it both as the number of records to read and
    // as the bound for every index.
    out << features.size() << "\n";
    // "<kind>_<names> %d %f": string id by names, index, weight to 6 decimals
    for (const feature& f : features) out << f.to_string(cpi2s, lbi2s, lb2to1) << "\n";
    write_separator(out);
}

namespace {

// Every id the feature carries names something in the model's maps; the
// map readers have already held label and pair ids below their counts.
bool resolved(const feature& f) {
    switch (f.ftype) {
    case 1:
    case 2: return f.y >= 0 && f.yp >= 0;
    case 3:
    case 4: return f.y >= 0 && f.cp >= 0;
    default: return false;
    }
}

}  // namespace

void featuregen::read_features(sectionreader& in) {
    features.clear();
    fmap.clear();
    efeatures.clear();
    sfeatures.clear();
    num_weights = 0;

    static const mapcpstr2int no_cps;
    static const maplbstr2int no_labels;
    const mapcpstr2int& cps2i = pdata && pdata->pcps2i ? *pdata->pcps2i : no_cps;
    const maplbstr2int& lbs2i = pdata && pdata->plbs2i ? *pdata->plbs2i : no_labels;
    const maplbstr2int& lb2to1s2i = pdata && pdata->plb2to1s2i ? *pdata->plb2to1s2i : no_labels;

    const int n = in.read_count("feature list");
    std::cerr << "num_features=" << n << "\n" << in.count_line() << "\n";
    std::vector<int> kept;  // indexes of the kept features; a count line may claim any size
    int dropped = 0;
    // Room for the lines the count announces, up to a bound a damaged count cannot pass.
    features.reserve(static_cast<std::size_t>(std::min(std::max(n, 0), 1 << 20)));
    efeatures.reserve(features.capacity());  // no growth copying every string
    for (int i = 0; i < n; ++i) {
        const std::string line = in.read_record();
        // A line without exactly three fields is skipped but still uses up one of the n records,
        // so the separator is found where expected.
        if (strtokenizer::split(line, " ", nullptr, 0) != 3) continue;
        feature f(line, cps2i, lbs2i, lb2to1s2i);
        // The index is tested before the names, so an index out of range ends the load even on a
        // line that would otherwise be dropped.
        if (f.idx < 0 || f.idx >= n)
            in.fail(in.line(), cformat("feature index %d is outside the weight array of %d features", f.idx, n));
        if (!resolved(f)) {
            ++dropped;
            continue;
        }
        if (!fmap.insert({f.strid, f.idx}).second) continue;  // a repeated feature keeps its first line
        kept.push_back(f.idx);
        // The edge copy must be taken before the move below, which may leave f without its string
        // id.
        if (f.ftype <= 2) efeatures.push_back(f);
        features.push_back(std::move(f));
    }
    in.read_separator();
    std::sort(kept.begin(), kept.end());
    // This is the declared count, not features.size(): with 5 declared and one dropped, 4 features
    // remain but index 4 must still have a slot.
    num_weights = n;
    if (popt) popt->num_features = n;

    // The state scans take their features from the dictionary's links, so a
    // link must lead to a kept feature and name a label the potentials hold.
    int unlinked = 0;
    if (pdict) {
        const int num_labels = pdata && pdata->plbs2i ? static_cast<int>(pdata->plbs2i->size()) : 0;
        const int num_pairs = pdata && pdata->plb2to1s2i ? static_cast<int>(pdata->plb2to1s2i->size()) : 0;
        // A negative index means no feature and passes untouched. An index of n or more ends the
        // load, while one in range with an unusable label or no kept feature is reset to -1, which
        // the scans skip.
        auto link = [&](int cp, int label, int bound, std::pair<int, int>& cf) {
            int& fidx = cf.second;
            if (fidx < 0) return;
            if (fidx >= n)
                in.fail(in.section_line(),
                        cformat("the dictionary gives context predicate %d the feature index %d, outside the "
                                "weight array of %d features",
                                cp, fidx, n));
            // The binary search relies on kept having been sorted above.
            if (label < 0 || label >= bound || !std::binary_search(kept.begin(), kept.end(), fidx)) {
                fidx = -1;
                ++unlinked;
            }
        };
        for (auto& [cp, e] : pdict->dict) {
            for (auto& [label, cf] : e.lb_cnt_fidxes) link(cp, label, num_labels, cf);
            for (auto& [pair, cf] : e.lb2order_cnt_fidxes) link(cp, pair, num_pairs, cf);
            // Cached features were built from earlier links, so they are discarded and the flag is
            // reset to have the next scan rebuild them.
            e.cpfeatures.clear();
            e.is_scanned = 0;
        }
    }
    if (dropped || unlinked)
        std::cerr << cformat("%s: warning: dropped %d features whose labels or context predicates the maps "
                             "lack, and %d dictionary links to features the model cannot use\n",
                             in.source().c_str(), dropped, unlinked);
}

// Collects the state features of one position; a position outside the sequence gives an empty
// scan.
void featuregen::start_scan_sfeatures_at(const sequence& seq, int pos) {
    sfeatures.clear();
    sf_idx = 0;
    if (!pdict || pos < 0 || pos >= static_cast<int>(seq.size())) return;
    for (const auto& [cp, value] : seq[static_cast<size_t>(pos)].cps) {
        const auto entry = pdict->dict.find(cp);
        if (entry == pdict->dict.end()) continue;
        element& e = entry->second;
        // The first scan to meet a cp builds its features from the links, and later scans reuse
        // them. Changing a link afterwards has no effect until the flag is reset.
        if (!e.is_scanned) {
            feature f;
            for (const auto& [label, cf] : e.lb_cnt_fidxes)
                if (cf.second >= 0) {
                    f.sfeature1_init(label, cp);
                    f.idx = cf.second;
                    e.cpfeatures.push_back(f);
                }
            for (const auto& [pair, cf] : e.lb2order_cnt_fidxes)
                if (cf.second >= 0) {
                    f.sfeature2_init(pair, cp);
                    f.idx = cf.second;
                    e.cpfeatures.push_back(f);
                }
            // Set even when no link held a feature, so an empty result is cached too.
            e.is_scanned = 1;
        }
        // The pointers lead into the dictionary's cache, which is complete by now and does not
        // grow while the flag is set. Clearing the cache ends their validity.
        for (const feature& f : e.cpfeatures) sfeatures.push_back({&f, static_cast<float>(value)});
    }
}

// Call only while has_next_sfeature() is true, as the index is not checked.
void featuregen::next_sfeature(feature& f) {
    const auto& [cached, value] = sfeatures[static_cast<size_t>(sf_idx++)];
    f = *cached;
    // The value goes into the caller's copy, because the cached feature is shared by every
    // position where the cp occurs.
    f.val = value;
}

void featuregen::start_scan_features_at(const sequence& seq, int pos) {
    start_scan_sfeatures_at(seq, pos);
    start_scan_efeatures();
}

int featuregen::has_next_feature() const { return has_next_efeature() || has_next_sfeature(); }

// When both scans are exhausted f is left unchanged, so callers must test has_next_feature()
// first.
void featuregen::next_feature(feature& f) {
    if (has_next_efeature()) next_efeature(f);
    else if (has_next_sfeature()) next_sfeature(f);
}
