/*
 * Builds CRF features from ids or from a line of model text, and turns them back into such a line.
 * Kinds 1 and 2 are transitions using y and yp; kinds 3 and 4 tie y to a context predicate cp. In
 * kinds 2 and 4 the label ids stand for pairs of labels. The key strid is made of numeric ids and
 * finds or assigns an index in the caller's map, whereas the line form uses names and so needs the
 * label and predicate maps.
 */
#include "cnf/feature.h"

#include "cnf/cformat.h"
#include "common/NumberText.h"
#include "common/strtokenizer.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <vector>

void feature::init(int kind, const char* tag, int y_, int yp_, int cp_) {
    ftype = kind;
    y = y_;
    yp = yp_;
    cp = cp_;
    idx = -1;
    val = 1.0f;
    wgt = 0.0;
    // "%s_%d_%d", written out: a model holds thousands of features.
    strid.assign(tag);
    strid += '_';
    strid += std::to_string(y_);
    strid += '_';
    // Transitions put yp last and state features cp: efeature1_init(3, 1) gives "e1_3_1",
    // sfeature1_init(3, 42) gives "s1_3_42".
    strid += std::to_string(kind <= 2 ? yp_ : cp_);
}

void feature::efeature1_init(int y_, int yp_) { init(1, "e1", y_, yp_, -1); }
void feature::efeature2_init(int y_, int yp_) { init(2, "e2", y_, yp_, -1); }
void feature::sfeature1_init(int y_, int cp_) { init(3, "s1", y_, -1, cp_); }
void feature::sfeature2_init(int y_, int cp_) { init(4, "s2", y_, -1, cp_); }

int feature::strid2idx(const mapstr2int& fmap) {
    const auto it = fmap.find(strid);
    // An unknown key leaves idx as it was, which right after init is -1.
    if (it != fmap.end()) idx = it->second;
    return idx;
}

int feature::strid2idx_add(mapstr2int& fmap) {
    strid2idx(fmap);
    if (idx < 0) {
        // The size is read before the insert, so with 3 keys stored the new one gets index 3.
        idx = static_cast<int>(fmap.size());
        fmap.insert({strid, idx});
    }
    return idx;
}

namespace {

int lookup(const std::map<std::string, int>& map, const std::string& name) {
    const auto it = map.find(name);
    // An unknown name becomes -1, so a line that mentions one still yields a feature, with -1 in
    // that place.
    return it == map.end() ? -1 : it->second;
}

// The leading number of a token read in place; from_chars reads the same
// value of a plain decimal number faster.
double atof_view(std::string_view s) {
    double v = 0.0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The fast result counts only if it used up the whole token. Otherwise leadingDouble decides,
    // as for "+0.5", since from_chars accepts no plus sign.
    if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return v;
    return leadingDouble(s);
}

// The key takes the previous label first, while the text lines name the current label first, so
// callers swap the two.
int pair_id(const maplbstr2int& lb2to1s2i, int previous, int current) {
    return lookup(lb2to1s2i, label2order_key(previous, current));
}

}  // namespace

feature::feature(const std::string& line, const mapcpstr2int& cps2i, const maplbstr2int& lbs2i,
                 const maplbstr2int& lb2to1s2i) {
    // The tokens strtokenizer gives, read in place: "tag_a_b[_c] index weight".
    std::string_view tok[3];
    const std::size_t fields = strtokenizer::split(line, " \t\r\n", tok, 3);
    std::string_view parts[4];
    const std::size_t nParts = fields > 0 ? strtokenizer::split(tok[0], "_", parts, 4) : 0;
    auto part = [&](std::size_t i) { return i < nParts ? std::string(parts[i]) : std::string(); };
    auto label = [&](std::size_t i) { return lookup(lbs2i, part(i)); };
    const std::string_view tag = nParts > 0 ? parts[0] : std::string_view();
    if (tag == "e1") {
        efeature1_init(label(1), label(2));
    } else if (tag == "e2") {
        const int l0 = label(1), l1 = label(2), l2 = label(3);
        // "e2_C_B_A" means C now, B before it and A before that: y becomes the pair (B, C) and yp
        // the pair (A, B), sharing B.
        efeature2_init(pair_id(lb2to1s2i, l1, l0), pair_id(lb2to1s2i, l2, l1));
    } else if (tag == "s1") {
        sfeature1_init(label(1), lookup(cps2i, part(2)));
    } else if (tag == "s2") {
        const int l0 = label(1), l1 = label(2);
        sfeature2_init(pair_id(lb2to1s2i, l1, l0), lookup(cps2i, part(3)));
    }
    // This must follow the init calls above, which reset idx to -1 and wgt to 0. A missing index
    // reads as 0.
    idx = fields > 1 ? static_cast<int>(leadingLong(tok[1])) : 0;
    val = 1.0f;
    wgt = fields > 2 ? atof_view(tok[2]) : 0.0;
}

feature::feature(const std::string& line, const mapcpstr2int& cps2i, const maplbstr2int& lbs2i,
                 const maplbstr2int& lb2to1s2i, mapstr2int& fmap)
    : feature(line, cps2i, lbs2i, lb2to1s2i) {
    strid2idx_add(fmap);
}

std::string feature::to_string(const mapcpint2str& cpi2s, const maplbint2str& lbi2s,
                               const maplb2to1order& lb2to1) const {
    typedef std::optional<std::string> name;
    auto find = [](const std::map<int, std::string>& map, int id) -> name {
        const auto it = map.find(id);
        return it == map.end() ? name() : name(it->second);
    };
    auto pair_of = [&](int id) -> const std::pair<int, int>* {
        const auto it = lb2to1.find(id);
        return it == lb2to1.end() ? nullptr : &it->second;
    };

    std::string text;
    std::vector<name> names;
    switch (ftype) {
    case 1:
        text = "e1_";
        names = {find(lbi2s, y), find(lbi2s, yp)};
        break;
    case 2: {
        text = "e2_";
        const auto* now = pair_of(y);    // (t-1, t)
        const auto* before = pair_of(yp);  // (t-2, t-1), whose t-1 is preferred
        name t, t1, t2;
        // With y = (B, C) and yp = (A, B) the names come out as C, B, A, the order the line
        // constructor expects.
        if (now) t = find(lbi2s, now->second);
        if (before) t1 = find(lbi2s, before->second);
        else if (now) t1 = find(lbi2s, now->first);
        if (before) t2 = find(lbi2s, before->first);
        names = {t, t1, t2};
        break;
    }
    case 3:
        text = "s1_";
        names = {find(lbi2s, y), find(cpi2s, cp)};
        break;
    case 4: {
        text = "s2_";
        const auto* now = pair_of(y);
        names = {now ? find(lbi2s, now->second) : name(), now ? find(lbi2s, now->first) : name(),
                 find(cpi2s, cp)};
        break;
    }
    default:
        break;
    }
    // Each name but the last carries its "_"; a missing name drops out with it.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i]) text += *names[i] + (i + 1 < names.size() ? "_" : "");
    // %f keeps six decimals, so a weight of 0.12345678 is written as 0.123457.
    return text + cformat(" %d %f", idx, wgt);
}
