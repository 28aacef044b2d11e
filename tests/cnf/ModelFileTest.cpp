/*
 * Checks that a model written as text loads back the same, and that damaged text is refused with a
 * message naming the place. The models are either built in memory from a small data set or read
 * from fixture files of first and second order. The good cases pass text through read_model_text
 * and compare what write_model returns, while the damage cases cut or replace lines and inspect
 * the outcome of read_failure. The order must be known before the text is read, since second-order
 * files carry two extra sections.
 */
#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace cnftest;

namespace {

// A file that cannot be opened is recorded as a failure, yet the function still returns, with
// empty text. The ASSERT macros return no value, so they would not compile here.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(TESSARIN_TEST_DATA) + "/cnf/" + name);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline drops the line feed, so text that ends in one gives no extra empty line and join
// restores it exactly.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Every feature the scans hand out at every training position, as text.
std::vector<std::string> scans(Model& m) {
    std::vector<std::string> seen;
    for (const sequence& seq : *m.dt.ptrndata)
        for (int pos = 0; pos < static_cast<int>(seq.size()); ++pos) {
            // The generator itself holds the scan position, so each scan is drained before the
            // next one starts. The list keeps the order in which features come out.
            m.fgen.start_scan_features_at(seq, pos);
            feature f;
            while (m.fgen.has_next_feature()) {
                m.fgen.next_feature(f);
                seen.push_back(f.strid + " " + std::to_string(f.idx) + " " + std::to_string(f.val));
            }
        }
    return seen;
}

void expect_same_model(const Model& a, const Model& b) {
    EXPECT_EQ(*a.dt.pcps2i, *b.dt.pcps2i);
    EXPECT_EQ(*a.dt.pcpi2s, *b.dt.pcpi2s);
    EXPECT_EQ(*a.dt.plbs2i, *b.dt.plbs2i);
    EXPECT_EQ(*a.dt.plbi2s, *b.dt.plbi2s);
    EXPECT_EQ(a.opt.num_cps, b.opt.num_cps);
    EXPECT_EQ(a.opt.num_labels, b.opt.num_labels);
    EXPECT_EQ(a.opt.num_features, b.opt.num_features);
    EXPECT_EQ(a.fgen.num_features(), b.fgen.num_features());
    if (a.opt.order == 2) {
        EXPECT_EQ(*a.dt.plb2to1s2i, *b.dt.plb2to1s2i);
        EXPECT_EQ(*a.dt.plb2to1, *b.dt.plb2to1);
        EXPECT_EQ(a.opt.num_2orderlabels, b.opt.num_2orderlabels);
    }
    // With equal sizes, finding each key of a in b proves the key sets equal. A key absent from b
    // makes at() throw, which fails the test.
    ASSERT_EQ(a.dict.dict.size(), b.dict.dict.size());
    for (const auto& [cp, e] : a.dict.dict) {
        const element& r = b.dict.dict.at(cp);
        EXPECT_EQ(e.count, r.count) << cp;
        EXPECT_EQ(e.lb_cnt_fidxes, r.lb_cnt_fidxes) << cp;
        EXPECT_EQ(e.lb2order_cnt_fidxes, r.lb2order_cnt_fidxes) << cp;
    }
    ASSERT_EQ(a.fgen.features.size(), b.fgen.features.size());
    for (size_t i = 0; i < a.fgen.features.size(); ++i) {
        const feature& f = a.fgen.features[i];
        const feature& g = b.fgen.features[i];
        EXPECT_EQ(f.strid, g.strid);
        EXPECT_EQ(std::make_tuple(f.ftype, f.idx, f.y, f.yp, f.cp), std::make_tuple(g.ftype, g.idx, g.y, g.yp, g.cp));
        // Half a unit of the sixth decimal, the most that rounding to six decimals can change:
        // 0.1234564 is stored as 0.123456 and differs by 4e-7.
        EXPECT_LE(std::fabs(f.wgt - g.wgt), 5e-7) << f.strid;
    }
    EXPECT_EQ(a.fgen.fmap, b.fgen.fmap);
    EXPECT_EQ(a.fgen.efeatures.size(), b.fgen.efeatures.size());
}

// A trained-looking model: maps, dictionary and features from a small
// training set, weights with more decimals than the file keeps.
void build(Model& m, int order) {
    m.opt.order = order;
    m.opt.cp_rare_threshold = 0;
    m.opt.f_rare_threshold = 0;
    const std::vector<std::string> labels = order == 2 ? std::vector<std::string>{"f0", "f1", "d0", "#FOL#"}
                                                       : std::vector<std::string>{"f0", "f1", "d0"};
    set_maps(m, labels, {"#1AA=A", "#2SS=H", "w=A", "w=G", "x:y"});
    const int L = static_cast<int>(labels.size());
    const std::vector<std::vector<std::pair<int, std::vector<int>>>> seqs = {
        {{2, {0, 2}}, {0, {0, 1}}, {0, {1, 3}}, {1, {4}}, {2, {0, 2, 3}}},
        {{2, {2}}, {1, {0, 3}}, {0, {0, 1, 4}}, {2, {1}}},
        {{0, {0}}, {0, {0}}, {1, {3, 4}}}};
    m.dt.ptrndata = std::make_unique<dataset>();
    for (const auto& s : seqs) {
        sequence seq;
        for (size_t i = 0; i < s.size(); ++i) {
            // The label before a sequence start is the last one, which is #FOL# in second order.
            // Pair ids are previous * L + current: with L = 4, a sequence starting with label 2
            // gets 3 * 4 + 2 = 14, and a following label 0 gets 2 * 4 + 0 = 8. First-order
            // observations carry -1 instead.
            const int previous = i == 0 ? L - 1 : s[i - 1].first;
            obsr o = observation(s[i].first, s[i].second, order == 2 ? previous * L + s[i].first : -1);
            // Each predicate gets its own value, such as 3.5 for id 3, so a value handed out for
            // the wrong predicate shows up in the scan text.
            for (auto& cp : o.cps) cp.second = 0.5 + cp.first;
            seq.push_back(o);
        }
        m.dt.ptrndata->push_back(seq);
    }
    m.dict.dict_gen();
    m.fgen.gen_features();
    for (feature& f : m.fgen.features) f.wgt = 3.123456789 * std::sin(1.7 * f.idx + 0.3);
}

TEST(modelfile, GeneratedModelsReadBackEqual) {
    for (int order : {1, 2}) {
        StderrCapture quiet;
        Model trained;
        build(trained, order);
        ASSERT_GT(trained.fgen.features.size(), 15u);
        const std::string text = write_model(trained);

        Model loaded;
        loaded.opt.order = order;
        read_model_text(loaded, text);
        expect_same_model(trained, loaded);
        // Stricter than the tolerance above: rounded weights must print to the same digits again,
        // and records must keep their order.
        EXPECT_EQ(write_model(loaded), text) << "order " << order;

        // The loaded model scans the training positions exactly as the trained one.
        loaded.dt.ptrndata = std::make_unique<dataset>(*trained.dt.ptrndata);
        EXPECT_EQ(scans(loaded), scans(trained)) << "order " << order;
        if (order == 2) {
            // Slot 0 is there only so that ftype can index directly. A kind missing from the
            // second-order model would leave its part of the format untried.
            int kinds[5] = {0, 0, 0, 0, 0};
            for (const feature& f : loaded.fgen.features) ++kinds[f.ftype];
            for (int k = 1; k <= 4; ++k) EXPECT_GT(kinds[k], 0) << "kind " << k;
        }
    }
}

TEST(modelfile, FixturesReadAndWriteBackByteForByte) {
    for (const auto& [name, order] : std::vector<std::pair<std::string, int>>{{"model1.txt", 1}, {"model2.txt", 2}}) {
        StderrCapture quiet;
        const std::string text = fixture(name);
        Model m;
        m.opt.order = order;
        read_model_text(m, text, name);
        EXPECT_EQ(write_model(m), text) << name;
        EXPECT_EQ(m.fgen.num_features(), 7);
        EXPECT_EQ(m.opt.num_labels, 3);
        EXPECT_EQ(m.opt.lfo, -1);
        EXPECT_TRUE(quiet.text().find("warning") == std::string::npos) << quiet.text();
    }
}

TEST(modelfile, SecondOrderFixtureValues) {
    StderrCapture quiet;
    Model m;
    m.opt.order = 2;
    // Set before the load, which turns the label text into its id: b is label 1, hence lfo 1
    // below.
    m.opt.lfostr = "b";
    read_model_text(m, fixture("model2.txt"));
    EXPECT_EQ(m.opt.lfo, 1);
    EXPECT_EQ(m.opt.num_2orderlabels, 9);
    EXPECT_EQ(m.opt.num_cps, 2);
    const feature& e2 = m.fgen.features.back();
    // The last feature is e2_b_a_#FOL#. Its y is b, id 1, and yp is the pair of #FOL#, id 2,
    // followed by a, id 0: 2 * 3 + 0 = 6.
    EXPECT_EQ(std::make_tuple(e2.ftype, e2.y, e2.yp, e2.idx), std::make_tuple(2, 1, 6, 6));
    EXPECT_NEAR(e2.wgt, 0.7, 1e-12);
    const feature& s2 = m.fgen.features[1];
    EXPECT_EQ(std::make_tuple(s2.ftype, s2.y, s2.cp), std::make_tuple(4, 6, 0));
    EXPECT_EQ(m.dict.dict.at(0).lb2order_cnt_fidxes.at(6), std::make_pair(1, 1));
}

struct Truncation {
    int keep;  // lines kept
    std::string message;
};

TEST(modelfile, TruncatedFilesNameTheSectionAndLine) {
    const std::vector<std::string> lines = lines_of(fixture("model2.txt"));
    ASSERT_EQ(lines.size(), 44u);
    const std::string t = "truncated model file: end of file ";
    const std::vector<Truncation> cases = {
        {0, "model.txt:1: " + t + "before the context predicate map"},
        {2, "model.txt:3: " + t + "after 1 of the 2 records of the context predicate map"},
        {3, "model.txt:4: " + t + "before the separator line of the context predicate map"},
        {4, "model.txt:5: " + t + "before the label map"},
        {7, "model.txt:8: " + t + "after 2 of the 3 records of the label map"},
        {9, "model.txt:10: " + t + "before the second-order label map"},
        {15, "model.txt:16: " + t + "after 5 of the 9 records of the second-order label map"},
        {21, "model.txt:22: " + t + "after 0 of the 9 records of the second-order to first-order label map"},
        {30, "model.txt:31: " + t + "before the separator line of the second-order to first-order label map"},
        {31, "model.txt:32: " + t + "before the dictionary"},
        {33, "model.txt:34: " + t + "after 1 of the 2 records of the dictionary"},
        {35, "model.txt:36: " + t + "before the feature list"},
        {42, "model.txt:43: " + t + "after 6 of the 7 records of the feature list"},
        {43, "model.txt:44: " + t + "before the separator line of the feature list"},
    };
    for (const Truncation& c : cases) {
        const Failure f = read_failure(join({lines.begin(), lines.begin() + c.keep}), 2);
        EXPECT_EQ(f.message, c.message) << "keep " << c.keep;
        EXPECT_EQ(f.status, 1);
    }
    // The first-order file has no pair sections: its dictionary follows the labels.
    const std::vector<std::string> first = lines_of(fixture("model1.txt"));
    EXPECT_EQ(read_failure(join({first.begin(), first.begin() + 10}), 1).message,
              "model.txt:11: " + t + "before the dictionary");
}

TEST(modelfile, EveryCutEndsTheLoadInOneLine) {
    for (const auto& [name, order] : std::vector<std::pair<std::string, int>>{{"model1.txt", 1}, {"model2.txt", 2}}) {
        const std::string text = fixture(name);
        // Only a cut inside the closing separator, which leaves a line of "#", reads as whole.
        const size_t last_separator = text.rfind('\n', text.size() - 2) + 1;
        // last_separator is the offset where the final line starts; its search begins at size - 2
        // to step over the closing line feed. A cut exactly there leaves nothing of that line and
        // must fail, while one byte more leaves a single # and loads.
        for (size_t cut = 0; cut < text.size(); ++cut) {
            const Failure f = read_failure(text.substr(0, cut), order);
            if (cut > last_separator) {
                EXPECT_EQ(f.message, "") << name << " cut at " << cut;
                continue;
            }
            EXPECT_EQ(f.status, 1) << name << " cut at " << cut;
            EXPECT_EQ(f.message.rfind("model.txt:", 0), 0u) << name << " cut at " << cut << ": " << f.message;
            EXPECT_EQ(f.message.find('\n'), std::string::npos) << f.message;
        }
    }
}

TEST(modelfile, CorruptedFiles) {
    struct Corruption {
        int line;  // 1-based line of model2.txt replaced
        std::string text;
        std::string message;
    };
    const std::vector<Corruption> cases = {
        {1, "two", "model.txt:1: the count line of the context predicate map is not a count: \"two\""},
        {5, "-3", "model.txt:5: the count line of the label map is not a count: \"-3\""},
        {32, "1 2", "model.txt:32: the count line of the dictionary is not a count: \"1 2\""},
        {32, "1", "model.txt:34: expected the separator line of the dictionary after its 1 record"},
        {36, "8", "model.txt:44: the feature list ends after 7 of its 8 records"},
        {36, "2000000000", "model.txt:44: the feature list ends after 7 of its 2000000000 records"},
        {9, "a 5", "model.txt:9: expected the separator line of the label map after its 3 records"},
        {8, "b 4", "model.txt:8: label \"b\" has the id 4, outside the 3 labels of the label map"},
        {12, "0-1 2", "model.txt:12: second-order label 0-1 has the id 2, not 1"},
        {34, "1:3 1:0:2:3 1:1:1:9",
         "model.txt:36: the dictionary gives context predicate 1 the feature index 9, outside the weight array of 7 "
         "features"},
        {43, "e2_b_a_#FOL# 7 0.700000", "model.txt:43: feature index 7 is outside the weight array of 7 features"},
    };
    const std::vector<std::string> lines = lines_of(fixture("model2.txt"));
    for (const Corruption& c : cases) {
        std::vector<std::string> broken = lines;
        broken[static_cast<size_t>(c.line - 1)] = c.text;
        const Failure f = read_failure(join(broken), 2);
        EXPECT_EQ(f.message, c.message) << "line " << c.line << " = " << c.text;
        EXPECT_EQ(f.status, 1);
    }
}

TEST(modelfile, CarriageReturnsReadLikeLineFeeds) {
    StderrCapture quiet;
    std::string text = fixture("model2.txt");
    std::string crlf;
    // The expected output is the text with plain line feeds, so a carriage return kept in a label
    // or predicate name would show up as a difference.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Model m;
    m.opt.order = 2;
    read_model_text(m, crlf);
    EXPECT_EQ(write_model(m), text);
}

}  // namespace
