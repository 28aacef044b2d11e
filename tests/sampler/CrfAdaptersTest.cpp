// Sampling adapters of the CNF core: feature lines read as unlabelled
// observations, labels read back as names, and the sampling model object.
#include "CrfTestModels.h"

#include "sampler/data4sampling.h"

#include <gtest/gtest.h>

using cnftest::StderrCapture;

namespace {

// Predicate maps holding `size` names p0 .. p{size-1} with ids 0 .. size-1.
void predicate_maps(data& dt, int size) {
    dt.pcps2i = std::make_unique<mapcpstr2int>();
    dt.pcpi2s = std::make_unique<mapcpint2str>();
    for (int i = 0; i < size; ++i) {
        (*dt.pcps2i)["p" + std::to_string(i)] = i;
        (*dt.pcpi2s)[i] = "p" + std::to_string(i);
    }
}

std::vector<std::pair<int, double>> cps_of(const sequence& seq, int pos) {
    return seq[static_cast<size_t>(pos)].cps;
}

TEST(data4sampling, FeatureLinesBecomeSequences) {
    option opt;
    data4sampling dt(&opt);
    predicate_maps(dt, 10);
    (*dt.pcps2i)["a"] = 3;  // a second name for id 3: the name map now holds 11
    StderrCapture err;
    dt.read_ulbdata({"a b+0.5", "", "", "c", "", "\t "});
    EXPECT_EQ(err.text(),
              "finishing reading the current sequence with 1 observations.\n"
              "finishing reading the current sequence with 1 observations.\n");
    ASSERT_EQ(dt.pulbdata->size(), 2u);
    EXPECT_EQ(opt.num_ulbseqs, 2);
    const sequence& first = dt.pulbdata->front();
    const sequence& second = dt.pulbdata->back();
    // One id per unseen predicate, the same in both maps, even though the
    // two maps differ in size.
    EXPECT_EQ(cps_of(first, 0), (std::vector<std::pair<int, double>>{{3, 1.0}, {40000011, 0.5}}));
    EXPECT_EQ(cps_of(second, 0), (std::vector<std::pair<int, double>>{{40000012, 1.0}}));
    EXPECT_EQ(dt.pcps2i->at("b"), 40000011);
    EXPECT_EQ(dt.pcpi2s->at(40000011), "b");
    EXPECT_EQ(dt.pcpi2s->at(40000012), "c");
    EXPECT_EQ(first[0].label, -1);
    EXPECT_EQ(first[0].model_label, -1);

    // A later chain keeps the ids; the data set is replaced.
    dt.read_ulbdata({"c +2.5 p4+ x+abc"});
    ASSERT_EQ(dt.pulbdata->size(), 1u);
    EXPECT_EQ(cps_of(dt.pulbdata->front(), 0),
              (std::vector<std::pair<int, double>>{{40000012, 1.0}, {40000013, 2.5}, {4, 0.0}, {40000014, 0.0}}));
    EXPECT_EQ(dt.pcpi2s->at(40000013), "");
    EXPECT_EQ(dt.getSampleSequenceLength(0), 1);
    EXPECT_EQ(dt.getSampleSequenceLength(1), -1);
}

TEST(data4sampling, UnseenIdSkipsOneTheReverseMapHolds) {
    option opt;
    data4sampling dt(&opt);
    predicate_maps(dt, 2);
    (*dt.pcpi2s)[40000002] = "old";
    StderrCapture quiet;
    dt.read_ulbdata({"new"});
    EXPECT_EQ(dt.pcps2i->at("new"), 40000003);
    EXPECT_EQ(dt.pcpi2s->at(40000003), "new");
    EXPECT_EQ(dt.pcpi2s->at(40000002), "old");
}

TEST(data4sampling, SequenceLengthWithoutData) {
    option opt;
    data4sampling dt(&opt);
    EXPECT_EQ(dt.getSampleSequenceLength(0), -1);
    StderrCapture quiet;
    dt.read_ulbdata({"a", "b", "", "c"});
    EXPECT_EQ(dt.getSampleSequenceLength(0), 2);
    EXPECT_EQ(dt.getSampleSequenceLength(1), 1);
    EXPECT_EQ(dt.getSampleSequenceLength(-1), -1);
}

TEST(data4sampling, LabelsReadBackAsNames) {
    option opt;
    data4sampling dt(&opt);
    dt.plbi2s = std::make_unique<maplbint2str>(maplbint2str{{0, "f0"}, {1, "f1"}, {2, "d0"}});
    sequence4sampling seq(4);
    seq[0].model_label = 2;
    seq[1].model_label = 5;   // not in the map
    seq[2].model_label = -1;  // none
    seq[3].model_label = 1;
    std::vector<std::string> names = {"x", "x", "x", "x", "x"};
    dt.get_label(names, seq, 1, 3);
    EXPECT_EQ(names, (std::vector<std::string>{"x", " ", " ", "f1", "x"}));
    dt.get_label(names, seq, 0, 9);  // clipped to both vectors
    EXPECT_EQ(names[0], "d0");
    EXPECT_EQ(seq[0].get_label(*dt.plbi2s), "d0");
}

TEST(model4sampling, LoadsWeightsOnceAndComputesThePotentials) {
    crftest::Chain c;
    crftest::first_order_model(c.m, 3, 2, 5, -1.0, 1.0);
    c.setup(crftest::chain_observations(4, 2));
    EXPECT_EQ(c.chain.chain_length(), 4);
    ASSERT_EQ(c.chain.arrVi.size(), 4u);
    // The potentials are those of the weights the features carry.
    const feature& f = c.m.fgen.features.front();  // edge l0 after l0
    ASSERT_EQ(f.ftype, 1);
    EXPECT_DOUBLE_EQ(c.chain.Mi->get(0, 0), std::exp(f.wgt));

    // A model whose weight array exists does not reload it from the features.
    viterbi4sampling other;
    StderrCapture quiet;
    model4sampling mdl(&c.m.opt, &c.m.dt, &c.m.dict, &c.m.fgen, nullptr, &other, nullptr);
    mdl.lambda.assign(static_cast<size_t>(c.m.fgen.num_features()), 0.0);
    mdl.apply4Sampling();
    EXPECT_DOUBLE_EQ(other.Mi->get(0, 0), 1.0);
    EXPECT_DOUBLE_EQ((*other.arrVi[0])[1], 1.0);

    // Without unlabelled data nothing happens.
    cnftest::Model empty;
    empty.opt.order = 1;
    viterbi4sampling idle;
    model4sampling none(&empty.opt, &empty.dt, &empty.dict, &empty.fgen, nullptr, &idle, nullptr);
    none.apply4Sampling();
    EXPECT_TRUE(none.lambda.empty());
    EXPECT_TRUE(idle.arrVi.empty());
}

}  // namespace
