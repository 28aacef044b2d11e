// Tagged training, test and unlabelled data files: sequence splitting, id
// assignment, second-order pairs, unseen names, unknown test labels, the
// writers of decoded data and cp pruning.
#include "CnfTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cnftest::Model;

void read_train(Model& m, const std::string& text) {
    std::istringstream in(text);
    m.dt.read_trndata(in, "train.tagged");
}

std::vector<std::vector<int>> labels_of(const dataset& ds) {
    std::vector<std::vector<int>> out;
    for (const sequence& seq : ds) {
        out.emplace_back();
        for (const obsr& o : seq) out.back().push_back(o.label);
    }
    return out;
}

}  // namespace

TEST(TaggedData, TrainingSequencesIdsAndValues) {
    // Blank lines before the first observation and two in a row make no
    // empty sequence; a CRLF line reads like an LF one; the last sequence
    // needs no closing empty line.
    const std::string text =
        "\n  \t\n"
        "a b+0.5 X\n"
        "c+ +2 Y\r\n"
        "\n\n"
        "Z\n"
        "b a X";
    for (const std::string& variant : {text, text + "\n", text + "\n\n"}) {
        Model m;
        read_train(m, variant);
        ASSERT_EQ(m.dt.ptrndata->size(), 2u);
        EXPECT_EQ(labels_of(*m.dt.ptrndata), (std::vector<std::vector<int>>{{0, 1}, {2, 0}}));
        EXPECT_EQ(*m.dt.plbs2i, (maplbstr2int{{"X", 0}, {"Y", 1}, {"Z", 2}}));
        // cps by first appearance; "c+" has value 0, "+2" an empty name.
        EXPECT_EQ(*m.dt.pcps2i, (mapcpstr2int{{"a", 0}, {"b", 1}, {"c", 2}, {"", 3}}));
        const sequence& first = m.dt.ptrndata->front();
        EXPECT_EQ(first[0].cps, (std::vector<std::pair<int, double>>{{0, 1.0}, {1, 0.5}}));
        EXPECT_EQ(first[1].cps, (std::vector<std::pair<int, double>>{{2, 0.0}, {3, 2.0}}));
        EXPECT_TRUE(m.dt.ptrndata->back()[0].cps.empty());  // a one-token line is a label alone
        EXPECT_EQ(m.opt.num_labels, 3);
        EXPECT_EQ(m.opt.num_cps, 4);
        EXPECT_EQ(m.opt.num_trnseqs, 2);
        EXPECT_EQ(first[0].label2order, -1);  // first order: no pairs
        EXPECT_FALSE(m.dt.plb2to1s2i->size());
    }
}

TEST(TaggedData, SecondOrderPairsWithAndWithoutFirstLabel) {
    const std::string text = "a X\nb Y\nc X\n\nb Y\n";
    {
        Model m;
        m.opt.order = 2;
        read_train(m, text);
        // L = 3 with the pseudo-label last; 9 pairs numbered a x 3 + b.
        EXPECT_EQ(m.dt.plbs2i->at("#FOL#"), 2);
        EXPECT_EQ(m.opt.num_labels, 3);
        EXPECT_EQ(m.opt.num_2orderlabels, 9);
        EXPECT_EQ(m.opt.lfo, -1);
        EXPECT_EQ(m.dt.plb2to1s2i->at("2-1"), 7);
        EXPECT_EQ(m.dt.plb2to1->at(5), (std::pair<int, int>{1, 2}));
        const sequence& s = m.dt.ptrndata->front();
        EXPECT_EQ(s[0].label2order, 2 * 3 + 0);  // (#FOL#, X)
        EXPECT_EQ(s[1].label2order, 0 * 3 + 1);  // (X, Y)
        EXPECT_EQ(s[2].label2order, 1 * 3 + 0);  // (Y, X)
        EXPECT_EQ(m.dt.ptrndata->back()[0].label2order, 2 * 3 + 1);
    }
    {
        Model m;
        m.opt.order = 2;
        m.opt.lfostr = "Y";
        m.opt.lfo = 0;  // left over from an earlier set: found again, not kept
        read_train(m, text);
        EXPECT_EQ(m.dt.plbs2i->count("#FOL#"), 0u);
        EXPECT_EQ(m.opt.lfo, 1);
        EXPECT_EQ(m.opt.num_2orderlabels, 4);
        EXPECT_EQ(m.dt.ptrndata->front()[0].label2order, 1 * 2 + 0);  // (Y, X)
    }
}

TEST(TaggedData, TestDataUnseenCpsAndUnknownLabels) {
    Model m;
    read_train(m, "a X\nb Y\n");
    const std::string test =
        "a q X\n"
        "r b W\n"  // W: a label the model does not know
        "q Y\n"
        "\n"
        "b V\n";
    std::istringstream in(test);
    cnftest::StderrCapture err;
    m.dt.read_tstdata(in, "test.tagged");
    ASSERT_EQ(m.dt.ptstdata->size(), 2u);
    // The observation with the unknown label keeps its place between its neighbours.
    EXPECT_EQ(labels_of(*m.dt.ptstdata), (std::vector<std::vector<int>>{{0, -1, 1}, {-1}}));
    const sequence& s = m.dt.ptstdata->front();
    EXPECT_EQ(s[0].cps[1].first, 40000002);  // q: two cps known before it
    EXPECT_EQ(s[1].cps[0].first, 40000003);  // r
    EXPECT_EQ(s[2].cps[0].first, 40000002);  // q again
    EXPECT_EQ(s[1].cps[1].first, 1);         // b, known
    EXPECT_EQ(m.dt.tst_unknown_labels, 2);
    EXPECT_EQ(m.opt.num_tstseqs, 2);
    EXPECT_NE(err.text().find("test.tagged:2: warning: 2 test observations carry a label the model does not know"),
              std::string::npos)
        << err.text();
    // The training maps are untouched apart from the unseen cps.
    EXPECT_EQ(m.dt.plbs2i->size(), 2u);
    EXPECT_EQ(m.dt.pcps2i->size(), 4u);
}

TEST(TaggedData, UnlabelledDataAndWriters) {
    Model m;
    read_train(m, "a b X\nb Y\n");
    std::istringstream in("a b\nz\n\n\nb\n");
    cnftest::StdoutCapture out;
    m.dt.read_ulbdata(in, "data.untagged");
    EXPECT_EQ(out.text(),
              "finishing reading the current sequence with 2 observations.\n"
              "finishing reading the current sequence with 1 observations.\n");
    ASSERT_EQ(m.dt.pulbdata->size(), 2u);
    EXPECT_EQ(m.dt.pulbdata->front()[1].cps[0].first, 40000002);
    EXPECT_EQ(m.opt.num_ulbseqs, 2);

    m.dt.pulbdata->front()[0].model_label = 1;
    m.dt.pulbdata->back()[0].model_label = 0;
    std::ostringstream ulb;
    m.dt.write_ulbdata(ulb);
    EXPECT_EQ(ulb.str(), "a b Y\nz \n\nb X\n\n");

    std::istringstream tin("a b X\nb W\n");
    cnftest::StderrCapture quiet;
    m.dt.read_tstdata(tin, "test.tagged");
    sequence& s = m.dt.ptstdata->front();
    s[0].model_label = 1;
    s[1].model_label = 0;
    std::ostringstream tst;
    m.dt.write_tstdata(tst);
    // cps, label, blank, model label; an unknown label is not written.
    EXPECT_EQ(tst.str(), "a b X Y\nb X\n\n");

    // With n-best information: the first path value of the sequence and
    // each position's entropy.
    for (obsr& o : s) o.pnbestinfo = std::make_unique<nbestinfo>();
    s[0].pnbestinfo->pathvals = {0.75, 0.25};
    s[1].pnbestinfo->entropyval = 0.5;
    std::ostringstream nbest;
    m.dt.write_tstdata(nbest);
    EXPECT_EQ(nbest.str(), "a b 0.750000 0.000000 X Y\nb 0.750000 0.500000 X\n\n");

    std::ostringstream trn;
    m.dt.ptrndata->front()[0].display_trnobsr(*m.dt.pcpi2s, *m.dt.plbi2s, trn);
    EXPECT_EQ(trn.str(), "a b X");
}

TEST(TaggedData, CpPruneKeepsChosenEntriesOnly) {
    Model m;
    read_train(m, "a b c X\nc d Y\n");  // a 0, b 1, c 2, d 3
    m.dict.add_cp(0, 0, -1, 1);
    m.dict.add_cp(1, 0, -1, 1);
    m.dict.add_cp(2, 0, -1, 2);
    m.dict.dict[0].chosen = 1;
    m.dict.dict[2].chosen = 1;
    // b (1) is not chosen and leaves the dictionary; d (3) has no entry.
    m.dt.cp_prune(&m.dict);
    const sequence& s = m.dt.ptrndata->front();
    EXPECT_EQ(s[0].cps, (std::vector<std::pair<int, double>>{{0, 1.0}, {2, 1.0}}));
    EXPECT_EQ(s[1].cps, (std::vector<std::pair<int, double>>{{2, 1.0}}));
    EXPECT_EQ(m.dict.dict.size(), 2u);
    EXPECT_EQ(m.dict.dict.count(1), 0u);
    EXPECT_EQ(m.opt.num_cps, 2);
    EXPECT_EQ(m.dt.pcps2i->size(), 4u);  // names stay
}
