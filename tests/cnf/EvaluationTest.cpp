// Evaluation reports: a whole label and chunk report against a hand-computed
// fixture, and the start and end rules of the four chunk encodings.
#include "cnf/evaluation.h"

#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using cnftest::Model;

// One test sequence from its manual and model label ids.
sequence labelled(const std::vector<int>& manual, const std::vector<int>& decoded = {}) {
    sequence seq;
    for (size_t i = 0; i < manual.size(); ++i) {
        obsr o;
        o.label = manual[i];
        o.model_label = i < decoded.size() ? decoded[i] : -1;
        seq.push_back(o);
    }
    return seq;
}

std::vector<int> where(const std::function<int(int)>& rule, int n) {
    std::vector<int> hits;
    for (int pos = 0; pos < n; ++pos)
        if (rule(pos)) hits.push_back(pos);
    return hits;
}

}  // namespace

TEST(Evaluation, ReportsMatchHandComputedFixture) {
    Model m;
    cnftest::set_maps(m, {"B", "I", "O"}, {});
    m.opt.chunk_evaluate_during_training = 1;
    m.opt.chunktype = 2;
    // As the model object leaves them: label ids as text, -1 for an unknown label.
    m.opt.chunks = {{"0", "1", "NP"}, {"-1", "1", "VP"}};
    m.dt.ptstdata = std::make_unique<dataset>();
    const int B = 0, I = 1, O = 2;
    m.dt.ptstdata->push_back(labelled({B, I, O, B, I, I, O}, {B, I, O, B, I, O, O}));
    // The last position's manual label is one the model does not know: it
    // is decoded but left out of every count.
    m.dt.ptstdata->push_back(labelled({O, B, B, I, -1}, {O, B, I, I, O}));

    evaluation ev;
    ev.init(&m.opt, &m.dt);
    std::ostringstream log;
    cnftest::StdoutCapture out;
    const double score = ev.evaluate(&log);
    const std::string expected = cnftest::read_fixture("cnf/train/evaluation_report.txt");
    EXPECT_EQ(out.text(), expected);
    EXPECT_EQ(log.str(), expected);
    EXPECT_NEAR(score, 100.0 * 2.0 / 7.0, 1e-12);  // chunk micro F1: P 1/3, R 1/4
    EXPECT_EQ(ev.manual_counts, (std::vector<int>{4, 4, 3}));
    EXPECT_EQ(ev.model_counts, (std::vector<int>{3, 4, 4}));
    EXPECT_EQ(ev.match_counts, (std::vector<int>{3, 3, 3}));

    // Without chunk evaluation the result is the label report's micro F1;
    // without logging the log stays empty.
    m.opt.chunk_evaluate_during_training = 0;
    m.opt.is_logging = 0;
    std::ostringstream quiet_log;
    EXPECT_NEAR(ev.evaluate(&quiet_log), 100.0 * 9.0 / 11.0, 1e-12);
    EXPECT_TRUE(quiet_log.str().empty());
}

TEST(Evaluation, SecondOrderLeavesOutThePseudoLabelAndEmptySetsScoreZero) {
    Model m;
    m.opt.order = 2;
    cnftest::set_maps(m, {"x", "y", "#FOL#"}, {});
    m.dt.plbi2s->erase(1);  // a label without a name prints its id
    m.dt.ptstdata = std::make_unique<dataset>();
    m.dt.ptstdata->push_back(labelled({0, 1, 1}, {0, 0, 1}));
    evaluation ev;
    ev.init(&m.opt, &m.dt);
    cnftest::StdoutCapture out;
    ev.evaluate(nullptr);
    EXPECT_NE(out.text().find("\t\tx\t1\t2\t1\t 50.00\t100.00\t 66.67\n"), std::string::npos) << out.text();
    EXPECT_NE(out.text().find("\t\t1\t2\t1\t1\t100.00\t 50.00\t 66.67\n"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("#FOL#"), std::string::npos);
    EXPECT_EQ(ev.manual_counts.size(), 2u);

    // An empty test list: no Avg1 line, everything 0.
    m.dt.ptstdata->clear();
    cnftest::StdoutCapture empty;
    EXPECT_EQ(ev.evaluate(nullptr), 0.0);
    EXPECT_EQ(empty.text().find("Avg1."), std::string::npos);
    EXPECT_NE(empty.text().find("\t\tAvg2.\t0\t0\t0\t  0.00\t  0.00\t  0.00\n"), std::string::npos);

    // No test data set at all: nothing printed.
    m.dt.ptstdata.reset();
    cnftest::StdoutCapture none;
    EXPECT_EQ(ev.evaluate(nullptr), 0.0);
    EXPECT_TRUE(none.text().empty());
}

TEST(Evaluation, ChunkStartAndEndRulesOfEachEncoding) {
    evaluation ev;
    struct Case {
        const char* what;
        std::vector<int> labels;
        std::vector<int> starts, ends;
    };
    // Label 0 is the first chunk label, 1 the second, 2 outside.
    const Case iob2{"IOB2: adjacent begins are two chunks", {0, 0, 1, 2}, {0, 1}, {0, 2}};
    const Case iob1{"IOB1: an inside after outside starts a chunk", {2, 1, 1, 0, 1, 2, 0}, {1, 3, 6}, {2, 4, 6}};
    const Case ioe2{"IOE2: an end after an end is a chunk", {0, 1, 1, 2, 0, 0}, {0, 2, 4}, {1, 2}};
    const Case ioe1{"IOE1: an inside before outside ends a chunk", {0, 0, 2, 0, 1, 0, 1}, {0, 3, 5}, {1, 4, 6}};
    const std::string a = "0", b = "1";
    auto check = [&](const Case& c, auto start, auto end) {
        const sequence seq = labelled(c.labels);
        const int n = static_cast<int>(seq.size());
        EXPECT_EQ(where([&](int p) { return (ev.*start)(1, p, seq, a, b); }, n), c.starts) << c.what;
        EXPECT_EQ(where([&](int p) { return (ev.*end)(1, p, seq, a, b); }, n), c.ends) << c.what;
        // Model labels are all unset here, and which 3 reads nothing.
        EXPECT_TRUE(where([&](int p) { return (ev.*start)(2, p, seq, a, b); }, n).empty()) << c.what;
        EXPECT_TRUE(where([&](int p) { return (ev.*start)(3, p, seq, a, b); }, n).empty()) << c.what;
    };
    check(iob2, &evaluation::is_start_of_chunk_iob2, &evaluation::is_end_of_chunk_iob2);
    check(iob1, &evaluation::is_start_of_chunk_iob1, &evaluation::is_end_of_chunk_iob1);
    check(ioe2, &evaluation::is_start_of_chunk_ioe2, &evaluation::is_end_of_chunk_ioe2);
    check(ioe1, &evaluation::is_start_of_chunk_ioe1, &evaluation::is_end_of_chunk_ioe1);
    // IOB1 at position 0: an inside label starts a chunk.
    EXPECT_EQ(ev.is_start_of_chunk_iob1(1, 0, labelled({1}), a, b), 1);
}

TEST(Evaluation, MatchingChunksEndTogether) {
    Model m;
    cnftest::set_maps(m, {"A", "B", "O"}, {});
    m.dt.ptstdata = std::make_unique<dataset>();
    evaluation ev;
    ev.init(&m.opt, &m.dt);

    // IOB2: the model chunk runs one position longer: no match, still one chunk.
    m.dt.ptstdata->push_back(labelled({0, 1, 2}, {0, 1, 1}));
    EXPECT_EQ(ev.count_chunks_iob2(1, "0", "1"), 1);
    EXPECT_EQ(ev.count_chunks_iob2(2, "0", "1"), 1);
    EXPECT_EQ(ev.count_matching_chunks_iob2("0", "1"), 0);
    EXPECT_EQ(ev.is_matching_chunk_iob2(0, m.dt.ptstdata->front(), "0", "1"), 0);

    // IOE2: the chunk at 0 ends at 1 in both; the manual chunk at 2 has no
    // end, so it runs to the sequence length while the model's ends at 3.
    m.dt.ptstdata->clear();
    m.dt.ptstdata->push_back(labelled({0, 1, 0, 0}, {0, 1, 0, 1}));
    const sequence& seq = m.dt.ptstdata->front();
    EXPECT_EQ(ev.is_matching_chunk_ioe2(0, seq, "0", "1"), 1);
    EXPECT_EQ(ev.is_matching_chunk_ioe2(2, seq, "0", "1"), 0);
    EXPECT_EQ(ev.count_matching_chunks_ioe2("0", "1"), 1);
    // Both without an end: the two run to the sequence length together.
    m.dt.ptstdata->clear();
    m.dt.ptstdata->push_back(labelled({2, 0, 0}, {2, 0, 0}));
    EXPECT_EQ(ev.count_matching_chunks_ioe2("0", "1"), 1);
    // A chunk type naming an unknown label counts nothing, also against
    // positions whose own label is unknown.
    m.dt.ptstdata->push_back(labelled({-1, -1}, {-1, -1}));
    EXPECT_EQ(ev.count_chunks_iob2(1, "-1", "1"), 0);
    EXPECT_EQ(ev.count_chunks_ioe1(1, "-1", "-1"), 0);
}
