/*
 * Tests how the dictionary gathers counts per context predicate and label, and how its text
 * section is written and read back. Counts come in either one call at a time through add_cp or
 * from the training data through dict_gen, and both end in the same map of elements. Generating
 * and reading also set opt.num_cps, which the tests check beside the map. The reading tests
 * capture stderr, since progress and complaints go there.
 */
#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace cnftest;

namespace {

const std::string kSep = std::string(50, '#') + "\n";
// Maps a label id, or a label pair id, to its count and feature index; an index of -1 means no
// feature has been assigned.
typedef std::map<int, std::pair<int, int>> Links;

TEST(dictionary, AddCp) {
    struct Case {
        std::vector<std::tuple<int, int, int, int>> calls;  // cp, label, label2, n
        int count;
        Links first;
        Links second;
    };
    // A label2 of -1 leaves the second map alone. In the last case the two calls differ in label
    // but share label2 3, so the first map splits into 5 and 2 while the second holds 5 + 2 = 7.
    const std::vector<Case> cases = {
        {{{7, 2, -1, 1}, {7, 5, -1, 1}}, 2, {{2, {1, -1}}, {5, {1, -1}}}, {}},
        {{{4, 1, 9, 1}, {4, 1, 9, 1}}, 2, {{1, {2, -1}}}, {{9, {2, -1}}}},
        {{{4, 1, 9, 1}, {4, 1, 9, 1}, {4, 1, -1, 1}}, 3, {{1, {3, -1}}}, {{9, {2, -1}}}},
        {{{4, 0, 3, 5}, {4, 2, 3, 2}}, 7, {{0, {5, -1}}, {2, {2, -1}}}, {{3, {7, -1}}}},
    };
    for (const Case& c : cases) {
        Model m;
        int cp = 0;
        for (const auto& [id, label, label2, n] : c.calls) {
            m.dict.add_cp(id, label, label2, n);
            cp = id;
        }
        ASSERT_EQ(m.dict.dict.size(), 1u);
        const element& e = m.dict.dict.at(cp);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.lb_cnt_fidxes, c.first);
        EXPECT_EQ(e.lb2order_cnt_fidxes, c.second);
        EXPECT_EQ(e.chosen, 0);
    }
}

TEST(dictionary, AddCpKeepsFeatureIndexes) {
    Model m;
    m.dict.add_cp(7, 2, 4, 1);
    m.dict.dict[7].lb_cnt_fidxes[2].second = 11;
    m.dict.dict[7].lb2order_cnt_fidxes[4].second = 12;
    // Counting again after indexes are assigned must change only the count, here 1 + 3 = 4.
    // Resetting the index would cut the link to the feature.
    m.dict.add_cp(7, 2, 4, 3);
    EXPECT_EQ(m.dict.dict[7].lb_cnt_fidxes[2], std::make_pair(4, 11));
    EXPECT_EQ(m.dict.dict[7].lb2order_cnt_fidxes[4], std::make_pair(4, 12));
}

TEST(dictionary, DictGenCountsOccurrencesNotValues) {
    Model m;
    m.dt.ptrndata = std::make_unique<dataset>();
    obsr o = observation(2, {});
    o.cps = {{7, 1.0}, {3, 0.5}};
    m.dt.ptrndata->push_back({o});
    m.dict.dict_gen();
    EXPECT_EQ(m.opt.num_cps, 2);
    std::ostringstream out;
    m.dict.write_dict(out);
    // Entries come out in ascending cp order, although 7 was listed first. The head is cp:count,
    // and the part after it is kind:label:count:index. The values 1.0 and 0.5 leave no trace, as
    // each listing counts as one.
    EXPECT_EQ(out.str(), "2\n3:1 1:2:1:-1\n7:1 1:2:1:-1\n" + kSep);

    // Not cleared: a second run counts the data again.
    m.dict.dict_gen();
    EXPECT_EQ(m.dict.dict.at(7).count, 2);
    EXPECT_EQ(m.dict.dict.at(7).lb_cnt_fidxes.at(2).first, 2);
}

TEST(dictionary, DictGenByOrder) {
    for (int order : {1, 2, 3}) {
        Model m;
        m.opt.order = order;
        m.dt.ptrndata = std::make_unique<dataset>();
        // cp 4 occurs at both positions, under labels 0 and 1 and pairs 6 and 1. Pairs are counted
        // only for order 2, and order 3 counts nothing at all.
        m.dt.ptrndata->push_back({observation(0, {4}, 6), observation(1, {4, 5}, 1)});
        m.dict.dict_gen();
        if (order == 3) {
            EXPECT_TRUE(m.dict.dict.empty());
            EXPECT_EQ(m.opt.num_cps, 0);
            continue;
        }
        EXPECT_EQ(m.opt.num_cps, 2);
        const element& e = m.dict.dict.at(4);
        EXPECT_EQ(e.count, 2);
        EXPECT_EQ(e.lb_cnt_fidxes, (Links{{0, {1, -1}}, {1, {1, -1}}}));
        EXPECT_EQ(e.lb2order_cnt_fidxes, order == 2 ? (Links{{1, {1, -1}}, {6, {1, -1}}}) : Links{});
    }
}

TEST(dictionary, ReadLines) {
    struct Case {
        std::string line;
        int cp;
        int count;
        Links first;
        Links second;
    };
    const std::vector<Case> cases = {
        {"12:40 1:0:25:17 2:3:10:88 1:1:15:-1", 12, 40, {{0, {25, 17}}, {1, {15, -1}}}, {{3, {10, 88}}}},
        {"12:40 5:1:2:3 1:4", 12, 40, {{4, {0, 0}}}, {}},         // kind 5 ignored; missing parts read 0
        {"12:40 1:4:1:2 1:4:9:9", 12, 40, {{4, {1, 2}}}, {}},     // a repeated label keeps its first entry
        {"12 1:0:1:-1", 12, 0, {{0, {1, -1}}}, {}},               // no ":" in the head: count 0
        {"\t12:3  1:0:1:-1\t", 12, 3, {{0, {1, -1}}}, {}},
    };
    for (const Case& c : cases) {
        StderrCapture capture;
        Model m;
        // A section is the number of entries, the entries themselves, and a closing line of 50
        // hash signs.
        std::istringstream in("1\n" + c.line + "\n" + kSep);
        sectionreader reader(in, "model.txt");
        m.dict.read_dict(reader);
        EXPECT_EQ(capture.text(), "dict size = 1\n1\n");
        ASSERT_EQ(m.dict.dict.count(c.cp), 1u) << c.line;
        const element& e = m.dict.dict.at(c.cp);
        EXPECT_EQ(e.count, c.count) << c.line;
        EXPECT_EQ(e.lb_cnt_fidxes, c.first) << c.line;
        EXPECT_EQ(e.lb2order_cnt_fidxes, c.second) << c.line;
        EXPECT_EQ(e.chosen + e.is_scanned, 0);
        EXPECT_EQ(m.opt.num_cps, 1);
    }
}

// A part that is there but not wholly a number ends the load at its line,
// as other damage to the model file does: "nan" in place of a feature index
// -1 read 0, the index of a real weight.
TEST(dictionary, APartThatIsNotAWholeNumberEndsTheLoad) {
    // The bad part may sit in the head or in any field of a link. 99999999999 is all digits but
    // too large for a 32-bit int, so it is refused like the others.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"12:40 1:0:4:nan", "nan"},
        {"12:4x 1:0:1:-1", "4x"},
        {"12:40 1:0:1,5:-1", "1,5"},
        {"12:40 1:0:1:99999999999", "99999999999"},
        {"12:40 1:0:1:-1.0", "-1.0"},
    };
    for (const auto& c : cases) {
        StderrCapture capture;
        Model m;
        std::istringstream in(std::string("1\n") + c.line + "\n" + kSep);
        sectionreader reader(in, "model.txt");
        try {
            m.dict.read_dict(reader);
            ADD_FAILURE() << c.line << ": read";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("model.txt:2: the dictionary entry holds \"") + c.shown + "\", not a whole number");
            EXPECT_EQ(e.status(), 1);
        }
    }
}

TEST(dictionary, ReadSkipsShortLinesAndRepeatedCps) {
    StderrCapture capture;
    Model m;
    // An entry with a head but no links is reported and skipped, while the repeated cp 5 is
    // dropped without a message and its first count, 1, stands. num_cps becomes the 1 entry kept,
    // not the 3 announced.
    std::istringstream in("3\n12:40\n5:1 1:0:1:-1\n5:9 1:1:9:-1\n" + kSep + "after\n");
    sectionreader reader(in, "model.txt");
    m.dict.read_dict(reader);
    EXPECT_EQ(capture.text(), "dict size = 3\n3\ninvalid line:12:40\n");
    ASSERT_EQ(m.dict.dict.size(), 1u);
    EXPECT_EQ(m.dict.dict.at(5).count, 1);
    EXPECT_EQ(m.opt.num_cps, 1);
    std::string rest;
    std::getline(in, rest);
    // The stream must stand just past the separator, because the next section is read from the
    // same stream.
    EXPECT_EQ(rest, "after");
}

TEST(dictionary, EmptySection) {
    StderrCapture capture;
    Model m;
    m.opt.num_cps = 4;
    std::ostringstream out;
    m.dict.write_dict(out);
    EXPECT_EQ(out.str(), "0\n" + kSep);
    // The written text is fed straight back in, so the separator must be consumed even when there
    // are no entries to read.
    std::istringstream in(out.str() + "next section\n");
    sectionreader reader(in, "model.txt");
    m.dict.read_dict(reader);
    EXPECT_TRUE(m.dict.dict.empty());
    EXPECT_EQ(m.opt.num_cps, 4);  // a count of 0 sets nothing
    EXPECT_EQ(capture.text(), "");
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next section");
}

}  // namespace
