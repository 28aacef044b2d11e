/*
 * Tests single features, their generation from training data, the scans that hand them out and the
 * reading of the feature section. A feature has one of four kinds: edges of first and second
 * order, then state features of first and second order. Generation relies on the dictionary, so
 * counting has to come first; it then writes the new feature indexes back into the dictionary's
 * links. The scans follow those links at a sequence position, and reading checks them against the
 * features loaded. Most tests therefore set up or inspect the generator and the dictionary
 * together.
 */
#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace cnftest;

namespace {

const std::string kSep = std::string(50, '#') + "\n";

std::vector<std::string> strids(const featuregen& g) {
    std::vector<std::string> ids;
    for (const feature& f : g.features) ids.push_back(f.strid);
    return ids;
}

TEST(feature, InitKinds) {
    struct Case {
        int kind;
        int a, b;
        std::string strid;
        int y, yp, cp;
    };
    const std::vector<Case> cases = {
        {1, 5, 2, "e1_5_2", 5, 2, -1},
        {2, 7, 3, "e2_7_3", 7, 3, -1},
        {3, 2, 9, "s1_2_9", 2, -1, 9},
        {4, 8, 40000001, "s2_8_40000001", 8, -1, 40000001},
    };
    for (const Case& c : cases) {
        feature f;
        // The fields start with values no init should leave behind, so the checks below prove that
        // an init resets index, value and weight rather than relying on a fresh object.
        f.idx = 4;
        f.val = 0.5f;
        f.wgt = 3.0;
        if (c.kind == 1) f.efeature1_init(c.a, c.b);
        if (c.kind == 2) f.efeature2_init(c.a, c.b);
        if (c.kind == 3) f.sfeature1_init(c.a, c.b);
        if (c.kind == 4) f.sfeature2_init(c.a, c.b);
        EXPECT_EQ(f.ftype, c.kind);
        EXPECT_EQ(f.strid, c.strid);
        EXPECT_EQ(std::make_tuple(f.y, f.yp, f.cp), std::make_tuple(c.y, c.yp, c.cp));
        EXPECT_EQ(f.idx, -1);
        EXPECT_EQ(f.val, 1.0f);
        EXPECT_EQ(f.wgt, 0.0);
    }
}

// strid2idx only looks up and answers -1 for an unknown string id, while strid2idx_add also enters
// it. The new index is the size of the map, not one past the largest index: with a single entry of
// index 4 the next is 1. Asking again finds that entry and adds nothing.
TEST(feature, StridIndexes) {
    mapstr2int fmap{{"e1_1_0", 4}};
    feature known;
    known.efeature1_init(1, 0);
    EXPECT_EQ(known.strid2idx(fmap), 4);
    feature fresh;
    fresh.efeature1_init(0, 1);
    EXPECT_EQ(fresh.strid2idx(fmap), -1);
    EXPECT_EQ(fresh.strid2idx_add(fmap), 1);  // the map's size
    EXPECT_EQ(fmap.at("e1_0_1"), 1);
    EXPECT_EQ(fresh.strid2idx_add(fmap), 1);
}

// A second-order model of the labels a, b, "#FOL#" (L = 3) and two cps.
void second_order_maps(Model& m) {
    m.opt.order = 2;
    set_maps(m, {"a", "b", "#FOL#"}, {"#1h", "w=A"});
}

TEST(feature, LinesBothWays) {
    Model m;
    second_order_maps(m);
    struct Case {
        std::string line;  // as written
        int kind, y, yp, cp, idx;
        double wgt;
    };
    // Names run from the current label backwards, whereas a pair id is previous * 3 + current. So
    // e2_b_a_#FOL# has y = pair (a, b) = 0*3 + 1 = 1 and yp = pair (#FOL#, a) = 2*3 + 0 = 6.
    const std::vector<Case> cases = {
        {"e1_b_a 5 0.600000", 1, 1, 0, -1, 5, 0.6},
        {"e2_b_a_#FOL# 6 -0.700000", 2, 0 * 3 + 1, 2 * 3 + 0, -1, 6, -0.7},
        {"s1_a_w=A 3 0.123457", 3, 0, -1, 1, 3, 0.123457},
        {"s2_a_#FOL#_#1h 1 1200.000000", 4, 2 * 3 + 0, -1, 0, 1, 1200.0},
    };
    for (const Case& c : cases) {
        const feature f(c.line, *m.dt.pcps2i, *m.dt.plbs2i, *m.dt.plb2to1s2i);
        EXPECT_EQ(std::make_tuple(f.ftype, f.y, f.yp, f.cp, f.idx), std::make_tuple(c.kind, c.y, c.yp, c.cp, c.idx))
            << c.line;
        EXPECT_EQ(f.wgt, c.wgt);
        EXPECT_EQ(f.val, 1.0f);
        EXPECT_EQ(f.to_string(*m.dt.pcpi2s, *m.dt.plbi2s, *m.dt.plb2to1), c.line);
    }
    feature f;
    f.sfeature1_init(1, 0);
    f.idx = 2;
    // Weights are written with six decimals, so 0.1234567 is rounded and would not come back
    // exactly.
    f.wgt = 0.1234567;
    EXPECT_EQ(f.to_string(*m.dt.pcpi2s, *m.dt.plbi2s, *m.dt.plb2to1), "s1_b_#1h 2 0.123457");
}

TEST(feature, NamesTheMapsLack) {
    Model m;
    second_order_maps(m);
    const maplb2to1order& pairs = *m.dt.plb2to1;
    struct Case {
        int kind, y, yp_or_cp;
        std::string text;
    };
    // There are 3 labels, 9 pairs and 2 cps, so 9 and 99 name nothing. A missing name leaves a gap
    // instead of an error. An e2 feature can take the middle label from either pair, which is why
    // y = 99 with yp = 6 still prints a_#FOL#.
    const std::vector<Case> cases = {
        {3, 1, 9, "s1_b_ -1 0.000000"},   // unknown cp: the label keeps its "_"
        {3, 9, 0, "s1_#1h -1 0.000000"},  // unknown label
        {1, 9, 9, "e1_ -1 0.000000"},
        {2, 1, 99, "e2_b_a_ -1 0.000000"},  // no previous pair: t-1 from the current pair
        {2, 99, 6, "e2_a_#FOL# -1 0.000000"},
        {4, 99, 1, "s2_w=A -1 0.000000"},
    };
    for (const Case& c : cases) {
        feature f;
        if (c.kind == 1) f.efeature1_init(c.y, c.yp_or_cp);
        if (c.kind == 2) f.efeature2_init(c.y, c.yp_or_cp);
        if (c.kind == 3) f.sfeature1_init(c.y, c.yp_or_cp);
        if (c.kind == 4) f.sfeature2_init(c.y, c.yp_or_cp);
        EXPECT_EQ(f.to_string(*m.dt.pcpi2s, *m.dt.plbi2s, pairs), c.text);
    }
}

TEST(feature, UnderscoreInANameDoesNotReadBack) {
    Model m;
    set_maps(m, {"x_1", "x", "1"}, {"c"});
    feature f;
    f.sfeature1_init(0, 0);  // label "x_1"
    const std::string line = f.to_string(*m.dt.pcpi2s, *m.dt.plbi2s, maplb2to1order());
    EXPECT_EQ(line, "s1_x_1_c -1 0.000000");
    // An empty pair map will do here, since an s1 feature refers to a single label and not to a
    // pair.
    const feature back(line, *m.dt.pcps2i, *m.dt.plbs2i, maplbstr2int());
    // The pieces line up with other names: label "x", cp "1" (absent).
    EXPECT_EQ(back.y, 1);
    EXPECT_EQ(back.cp, -1);
}

TEST(feature, FiveArgumentParseAssignsIndexes) {
    Model m;
    second_order_maps(m);
    mapstr2int fmap{{"e1_1_0", 7}};
    struct Case {
        std::string line;
        int idx;
        bool entered;
    };
    // The string map overrides the index written in the line when it knows the id: 3 becomes 7. It
    // lives across the cases, and the first one adds nothing, so its size is still 1 when the
    // second case takes its index from it.
    const std::vector<Case> cases = {
        {"e1_b_a 3 0.5", 7, true},    // known string id: the map's index
        {"e1_a_b -1 0.5", 1, true},   // new, negative index: the next free one
        {"s1_a_w=A 12 0.5", 12, false},  // new, own index: kept, not entered
    };
    for (const Case& c : cases) {
        const feature f(c.line, *m.dt.pcps2i, *m.dt.plbs2i, *m.dt.plb2to1s2i, fmap);
        EXPECT_EQ(f.idx, c.idx) << c.line;
        EXPECT_EQ(fmap.count(f.strid) == 1, c.entered) << c.line;
    }
}

// --- generation ---

struct Training {
    std::vector<std::vector<std::pair<int, std::vector<int>>>> seqs;  // (label, cps) per position
};

void set_training(Model& m, const Training& t) {
    m.dt.ptrndata = std::make_unique<dataset>();
    // The pair ids depend on the number of labels, so the label maps must be set before the
    // training data is built.
    const int L = m.opt.num_labels;
    for (const auto& s : t.seqs) {
        sequence seq;
        for (size_t i = 0; i < s.size(); ++i) {
            // Pairs as the training reader numbers them; the first position
            // pairs with the last label, the pseudo-label.
            const int previous = i == 0 ? L - 1 : s[i - 1].first;
            seq.push_back(observation(s[i].first, s[i].second, m.opt.order == 2 ? previous * L + s[i].first : -1));
        }
        m.dt.ptrndata->push_back(seq);
    }
}

void generate(Model& m, const Training& t) {
    set_training(m, t);
    // Generation compares dictionary counts with the rare thresholds, so dict_gen has to run
    // first. Without it the cps would be unknown and only edge features would appear.
    m.dict.dict_gen();
    m.fgen.gen_features();
}

TEST(featuregen, GeneratesTheWorkedExample) {
    Model m;
    set_maps(m, {"l0", "l1", "l2", "l3", "l4", "l5"}, {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"});
    m.opt.cp_rare_threshold = 0;
    m.opt.f_rare_threshold = 0;
    // Labels 2, 5, 2 all carry cp 7. Position 0 has no previous label and gives only s1_2_7.
    // Position 1 gives the edge e1_5_2 before s1_5_7, and position 2 adds just e1_2_5, because
    // s1_2_7 exists already. The indexes follow that order of first appearance.
    generate(m, {{{{2, {7}}, {5, {7}}, {2, {7}}}}});
    const std::vector<std::tuple<std::string, int, int>> expected = {
        {"s1_2_7", 0, 3}, {"e1_5_2", 1, 1}, {"s1_5_7", 2, 3}, {"e1_2_5", 3, 1}};
    ASSERT_EQ(m.fgen.features.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const feature& f = m.fgen.features[i];
        EXPECT_EQ(std::make_tuple(f.strid, f.idx, f.ftype), expected[i]);
        EXPECT_EQ(m.fgen.fmap.at(f.strid), f.idx);
    }
    EXPECT_EQ(strids(m.fgen).size(), 4u);
    ASSERT_EQ(m.fgen.efeatures.size(), 2u);
    EXPECT_EQ(m.fgen.efeatures[0].strid, "e1_5_2");
    EXPECT_EQ(m.fgen.efeatures[1].idx, 3);
    const element& e = m.dict.dict.at(7);
    // The links hold both the count and the index: label 2 was seen twice and owns feature 0,
    // label 5 was seen once and owns feature 2.
    EXPECT_EQ(e.lb_cnt_fidxes, (std::map<int, std::pair<int, int>>{{2, {2, 0}}, {5, {1, 2}}}));
    EXPECT_EQ(e.chosen, 1);
    EXPECT_EQ(m.opt.num_features, 4);
    EXPECT_EQ(m.fgen.num_features(), 4);
}

TEST(featuregen, RareThresholds) {
    struct Case {
        std::string what;
        int cp_rare, f_rare;
        Training data;
        std::set<std::string> states;  // state features expected
    };
    // A count must exceed its threshold, and the cp's total and the (cp, label) count are tested
    // separately. In the third case the pair count 2 passes f_rare 1, but the cp total 2 fails
    // cp_rare 2, so no state feature is made.
    const std::vector<Case> cases = {
        {"a cp seen once is rare", 1, 0, {{{{0, {1}}, {0, {2}}, {1, {2}}}}}, {"s1_0_2", "s1_1_2"}},
        {"a pair seen once is rare", 0, 1, {{{{0, {1}}, {0, {1}}, {1, {1}}}}}, {"s1_0_1"}},
        {"thresholds are strict", 2, 1, {{{{0, {1}}, {0, {1}}}}}, {}},
        {"edge features ignore thresholds", 9, 9, {{{{0, {1}}, {1, {1}}}}}, {}},
    };
    for (const Case& c : cases) {
        Model m;
        set_maps(m, {"l0", "l1"}, {"c0", "c1", "c2"});
        m.opt.cp_rare_threshold = c.cp_rare;
        m.opt.f_rare_threshold = c.f_rare;
        generate(m, c.data);
        std::set<std::string> states;
        for (const feature& f : m.fgen.features)
            if (f.ftype == 3) states.insert(f.strid);
            else EXPECT_EQ(f.ftype, 1);
        EXPECT_EQ(states, c.states) << c.what;
        EXPECT_EQ(m.fgen.efeatures.size(), m.fgen.features.size() - states.size());
    }
}

TEST(featuregen, MultipleRareThresholdsByName) {
    struct Case {
        std::string name;
        int multiple;
        int seen;  // occurrences of the (cp, label) pair
        bool created;
    };
    // With the option on, a digit at the start of the name, or right after a leading "#", replaces
    // the general threshold of 1. So "3abc" needs 4 occurrences, "#2x" needs 3 and "0x" needs only
    // 1. Names without a digit there, such as "a3" or "#a", keep the general threshold, as does
    // "3abc" with the option off.
    const std::vector<Case> cases = {
        {"3abc", 1, 3, false}, {"3abc", 1, 4, true}, {"3abc", 0, 2, true},
        {"#2x", 1, 2, false},  {"#2x", 1, 3, true},  {"#", 1, 2, true},
        {"#a", 1, 2, true},    {"a3", 1, 2, true},   {"0x", 1, 1, true},
    };
    for (const Case& c : cases) {
        Model m;
        set_maps(m, {"l0"}, {c.name});
        m.opt.cp_rare_threshold = 0;
        m.opt.f_rare_threshold = 1;
        m.opt.multiple_f_rare_thresholds = c.multiple;
        Training t;
        t.seqs.push_back({});
        // One label and one cp at every position make the pair count equal to c.seen, and the cp
        // threshold of 0 leaves the feature threshold to decide alone.
        for (int i = 0; i < c.seen; ++i) t.seqs[0].push_back({0, {0}});
        generate(m, t);
        EXPECT_EQ(m.fgen.fmap.count("s1_0_0") == 1, c.created) << c.name << " seen " << c.seen;
    }
}

TEST(featuregen, SecondOrderStateFeaturesOnlyForHashNames) {
    Model m;
    m.opt.order = 2;
    set_maps(m, {"a", "b", "#FOL#"}, {"w", "#1"});
    m.opt.cp_rare_threshold = 0;
    m.opt.f_rare_threshold = 0;
    // Labels a b a b: pairs 6 (#FOL#, a), 1 (a, b), 3 (b, a), 1.
    generate(m, {{{{0, {0, 1}}, {1, {0, 1}}, {0, {0, 1}}, {1, {0, 1}}}}});
    // The second-order edge needs a previous pair, and position 1 already has one because position
    // 0 pairs with the pseudo-label: e2_1_6 is pair 1 after pair 6. Position 3 repeats the labels
    // and cps of position 1, so only its edge from pair 3 is new.
    const std::vector<std::string> expected = {
        "s1_0_0", "s1_0_1", "s2_6_1",                    // position 0
        "e1_1_0", "e2_1_6", "s1_1_0", "s1_1_1", "s2_1_1",  // position 1
        "e1_0_1", "e2_3_1", "s2_3_1",                    // position 2
        "e2_1_3"};                                       // position 3
    EXPECT_EQ(strids(m.fgen), expected);
    for (size_t i = 0; i < m.fgen.features.size(); ++i) EXPECT_EQ(m.fgen.features[i].idx, static_cast<int>(i));
    const element& hash = m.dict.dict.at(1);
    // Pair 1 occurs at positions 1 and 3, hence the count 2, and points to index 7, the place of
    // s2_1_1 in the list above.
    EXPECT_EQ(hash.lb2order_cnt_fidxes,
              (std::map<int, std::pair<int, int>>{{1, {2, 7}}, {3, {1, 10}}, {6, {1, 2}}}));
    // The pairs of cp "w" are counted all the same, but their links stay at -1 because the name
    // does not begin with "#".
    for (const auto& [pair, cf] : m.dict.dict.at(0).lb2order_cnt_fidxes) EXPECT_EQ(cf.second, -1) << pair;
    EXPECT_EQ(m.fgen.efeatures.size(), 5u);
}

TEST(featuregen, CpsOutsideTheDictionaryMakeNoFeatures) {
    Model m;
    set_maps(m, {"l0", "l1"}, {"c0", "c1"});
    m.opt.cp_rare_threshold = 0;
    m.opt.f_rare_threshold = 0;
    set_training(m, {{{{0, {0}}, {1, {1}}}}});
    // The dictionary is filled by hand in place of dict_gen, so that it disagrees with the
    // training data.
    m.dict.add_cp(0, 1, -1, 5);  // cp 0 never counted with label 0; cp 1 absent
    m.fgen.gen_features();
    // The edge feature survives because it depends on the labels alone. chosen stays 0 for a cp
    // that produced no feature.
    EXPECT_EQ(strids(m.fgen), std::vector<std::string>{"e1_1_0"});
    EXPECT_EQ(m.dict.dict.at(0).chosen, 0);
}

// --- scans ---

// Edge features e1 (0 after 1) and e1 (2 after 0); state links given by hand.
void scan_model(Model& m) {
    set_maps(m, {"l0", "l1", "l2", "l3", "l4"}, {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7"});
    feature f;
    f.efeature1_init(0, 1);
    m.fgen.add_feature(f);
    // The copy is pushed after add_feature, which gives f its index. The init leaves -1 there, and
    // a copy taken earlier would carry that into the scans.
    m.fgen.efeatures.push_back(f);
    f.efeature1_init(2, 0);
    m.fgen.add_feature(f);
    m.fgen.efeatures.push_back(f);
    // These links name indexes 10 to 12, for which no feature is in the generator's list. The
    // state scans have to build their features from the dictionary alone.
    m.dict.dict[7].lb_cnt_fidxes = {{4, {3, 11}}, {1, {3, 10}}, {2, {1, -1}}};
    m.dict.dict[3].lb_cnt_fidxes = {{0, {2, 12}}};
    m.dict.dict[5].lb_cnt_fidxes = {{0, {2, -1}}};
}

// Runs one scan in the order the generator requires: start at a position, then ask
// has_next_feature before each next_feature. The position lives in the generator, so starting
// another scan ends the current one. The same feature object is refilled each time, so its fields
// are copied out at once.
std::vector<std::tuple<int, int, int, float>> scan_all(featuregen& g, const sequence& seq, int pos) {
    std::vector<std::tuple<int, int, int, float>> seen;  // ftype, y, idx, val
    g.start_scan_features_at(seq, pos);
    feature f;
    while (g.has_next_feature()) {
        g.next_feature(f);
        seen.push_back({f.ftype, f.y, f.idx, f.val});
    }
    return seen;
}

TEST(featuregen, CombinedScan) {
    Model m;
    scan_model(m);
    obsr o;
    o.cps = {{7, 0.5}, {3, 1.0}};
    const sequence seq{observation(0, {}), o};
    typedef std::vector<std::tuple<int, int, int, float>> Seen;
    // Edge features come first, with value 1. State features follow in the order the observation
    // lists its cps, 7 before 3, and by ascending label within a cp. They take the cp's own value,
    // and label 2 is left out because its link is -1.
    EXPECT_EQ(scan_all(m.fgen, seq, 1),
              (Seen{{1, 0, 0, 1.0f}, {1, 2, 1, 1.0f}, {3, 1, 10, 0.5f}, {3, 4, 11, 0.5f}, {3, 0, 12, 1.0f}}));
    // Position 0 has no cps; an unknown cp, or one whose labels have no
    // feature, adds nothing; neither does a position outside the sequence.
    EXPECT_EQ(scan_all(m.fgen, seq, 0), (Seen{{1, 0, 0, 1.0f}, {1, 2, 1, 1.0f}}));
    const sequence other{observation(0, {5, 40000003})};
    EXPECT_EQ(scan_all(m.fgen, other, 0).size(), 2u);
    EXPECT_EQ(scan_all(m.fgen, other, 3).size(), 2u);
    // The caches were built once.
    EXPECT_EQ(m.dict.dict.at(7).is_scanned, 1);
    EXPECT_EQ(m.dict.dict.at(7).cpfeatures.size(), 2u);
    EXPECT_EQ(m.dict.dict.at(5).cpfeatures.size(), 0u);
    // Scanning builds features in the caches only; the generator's count still covers just the two
    // edges that were added.
    EXPECT_EQ(m.fgen.num_features(), 2);
}

TEST(featuregen, StateScanKeepsEachListingsValue) {
    Model m;
    scan_model(m);
    obsr o;
    // The same cp is listed twice with different values. Its cached feature is shared, so the
    // value has to be set from the listing on each step; keeping it in the cache would give both
    // listings the same one.
    o.cps = {{3, 0.25}, {3, 2.0}};
    const sequence seq{o};
    m.fgen.start_scan_sfeatures_at(seq, 0);
    std::vector<float> values;
    feature f;
    while (m.fgen.has_next_sfeature()) {
        m.fgen.next_sfeature(f);
        EXPECT_EQ(f.idx, 12);
        values.push_back(f.val);
    }
    EXPECT_EQ(values, (std::vector<float>{0.25f, 2.0f}));
}

TEST(featuregen, SecondOrderCacheOrder) {
    Model m;
    m.opt.order = 2;
    set_maps(m, {"a", "b", "#FOL#"}, {"#1"});
    m.dict.dict[0].lb_cnt_fidxes = {{1, {1, 3}}, {0, {1, 2}}};
    m.dict.dict[0].lb2order_cnt_fidxes = {{7, {1, 5}}, {1, {1, 4}}, {2, {1, -1}}};
    const sequence seq{observation(0, {0})};
    m.fgen.start_scan_sfeatures_at(seq, 0);
    std::vector<std::pair<int, int>> seen;  // ftype, y
    feature f;
    while (m.fgen.has_next_sfeature()) {
        m.fgen.next_sfeature(f);
        seen.push_back({f.ftype, f.y});
    }
    // First-order state features come before second-order ones, each group in ascending label or
    // pair order. Pair 2 has no feature index and is skipped.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 0}, {3, 1}, {4, 1}, {4, 7}}));
}

// --- the feature section ---

TEST(featuregen, ReadKeepsTheFirstOfRepeatedLinesAndSkipsBadOnes) {
    StderrCapture capture;
    Model m;
    second_order_maps(m);
    // Of the five lines two are kept. The third repeats e1_b_a, and its weight 9.0 must not
    // replace 0.5. The fourth has one part too many and the last one too few.
    std::istringstream in("5\ne1_b_a 0 0.5\ns1_a_w=A 1 1.0\ne1_b_a 2 9.0\ne1_a_b 3 1.0 x\ne1_a_b 4\n" + kSep);
    sectionreader reader(in, "model.txt");
    m.fgen.read_features(reader);
    EXPECT_EQ(capture.text(), "num_features=5\n5\n");
    ASSERT_EQ(m.fgen.features.size(), 2u);
    EXPECT_EQ(m.fgen.features[0].idx, 0);
    EXPECT_EQ(m.fgen.features[0].wgt, 0.5);
    EXPECT_EQ(m.fgen.efeatures.size(), 1u);
    EXPECT_EQ(m.fgen.fmap, (mapstr2int{{"e1_1_0", 0}, {"s1_0_1", 1}}));
    // The file's indexes address the weight array directly, so its size stays at the announced 5
    // although only 2 features were kept. Shrinking it could put a later kept index out of range.
    EXPECT_EQ(m.fgen.num_features(), 5);  // the slots of the skipped lines stay
    EXPECT_EQ(m.opt.num_features, 5);
}

TEST(featuregen, ReadEmptySection) {
    StderrCapture quiet;
    Model m;
    second_order_maps(m);
    feature f;
    f.efeature1_init(0, 1);
    // A feature is present beforehand, so that the checks prove that reading starts by clearing
    // the list, the string map and the edge list.
    m.fgen.add_feature(f);
    std::istringstream in("0\n" + kSep + "after\n");
    sectionreader reader(in, "model.txt");
    m.fgen.read_features(reader);
    EXPECT_TRUE(m.fgen.features.empty() && m.fgen.fmap.empty() && m.fgen.efeatures.empty());
    EXPECT_EQ(m.fgen.num_features(), 0);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "after");
}

TEST(featuregen, ReadDropsWhatDoesNotResolve) {
    StderrCapture capture;
    Model m;
    second_order_maps(m);
    // cp 1 links label 0 to the kept feature 1, label 1 to the dropped
    // feature 2, and label 5 (no such label) to feature 1.
    m.dict.dict[1].lb_cnt_fidxes = {{0, {1, 1}}, {1, {1, 2}}, {5, {1, 1}}};
    // Indexes 2 to 5 are dropped: an unknown cp, an unknown label, an unknown label inside a
    // second-order edge, and an unknown kind.
    std::istringstream in("6\ne1_b_a 0 0.5\ns1_a_w=A 1 1.0\ns1_b_nocp 2 1.0\ns1_x_y 3 1.0\n"
                          "e2_a_a_zz 4 1.0\nq1_a_b 5 1.0\n" + kSep);
    sectionreader reader(in, "model.txt");
    m.fgen.read_features(reader);
    EXPECT_EQ(strids(m.fgen), (std::vector<std::string>{"e1_1_0", "s1_0_1"}));
    // Only the index of a bad link is cut to -1; its count and the entry itself remain. Label 5
    // loses its link even though feature 1 was kept, since a scan would otherwise hand out a label
    // that does not exist.
    EXPECT_EQ(m.dict.dict[1].lb_cnt_fidxes, (std::map<int, std::pair<int, int>>{{0, {1, 1}}, {1, {1, -1}}, {5, {1, -1}}}));
    EXPECT_EQ(capture.text(), "num_features=6\n6\nmodel.txt: warning: dropped 4 features whose labels or context "
                              "predicates the maps lack, and 2 dictionary links to features the model cannot use\n");
    // Nothing the scans hand out names an unknown label or a dropped feature.
    obsr o;
    o.cps = {{1, 1.0}};
    const sequence seq{o};
    for (const auto& [kind, y, idx, val] : scan_all(m.fgen, seq, 0)) {
        (void)val;
        EXPECT_TRUE(kind == 1 || (y == 0 && idx == 1)) << kind << " " << y << " " << idx;
    }
}

TEST(featuregen, IndexesOutsideTheWeightArrayEndTheLoad) {
    struct Case {
        std::string section;
        std::map<int, std::pair<int, int>> links;  // of cp 1
        std::string message;
    };
    const std::vector<Case> cases = {
        {"2\ne1_b_a 0 0.5\ns1_a_w=A 2 1.0\n", {},
         "model.txt:3: feature index 2 is outside the weight array of 2 features"},
        {"2\ne1_b_a -1 0.5\ns1_a_w=A 1 1.0\n", {},
         "model.txt:2: feature index -1 is outside the weight array of 2 features"},
        {"2\ns1_x_y 7 0.5\ns1_a_w=A 1 1.0\n", {},  // unresolved and out of range
         "model.txt:2: feature index 7 is outside"},
        {"2\ne1_b_a 0 0.5\ns1_a_w=A 1 1.0\n", {{0, {1, 2}}},
         "model.txt:1: the dictionary gives context predicate 1 the feature index 2, outside the weight array of 2 "
         "features"},
    };
    for (const Case& c : cases) {
        StderrCapture quiet;
        Model m;
    second_order_maps(m);
        m.dict.dict[1].lb_cnt_fidxes = c.links;
        std::istringstream in(c.section + kSep);
        sectionreader reader(in, "model.txt");
        try {
            m.fgen.read_features(reader);
            ADD_FAILURE() << "accepted: " << c.section;
        } catch (const FatalError& e) {
            // Only the start of the message is compared, because the third case gives just the
            // first part of its text.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
    }
}

}  // namespace
