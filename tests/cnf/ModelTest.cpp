/*
 * Checks what a model object does to its weight array, features and chunk options when it is
 * constructed, applied and trained, mostly with null for the parts that would train or decode.
 * Weights move from the features into lambda by feature index, and update_features moves them back
 * the same way. Stderr is captured before each construction because the constructor prints.
 */
#include "CnfModelBuilder.h"
#include "CnfTestUtil.h"
#include "cnf/model.h"
#include "cnf/viterbi.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace cnftest;

namespace {

// Three features whose indexes run 0, 2, 1 in list order.
void three_features(Model& m) {
    m.opt.order = 1;
    set_maps(m, {"a", "b"}, {"p"});
    const double weights[3] = {0.5, -1.0, 2.0};
    for (int i = 0; i < 3; ++i) {
        feature f;
        f.sfeature1_init(i % 2, i);
        f.wgt = weights[i];
        m.fgen.add_feature(f);
    }
    // Position and index now disagree, so filling by position would give 0.5, -1, 2 where filling
    // by index gives 0.5, 2, -1.
    m.fgen.features[1].idx = 2;
    m.fgen.features[2].idx = 1;
}

TEST(model, ConstructionWithoutPartsPrintsTwoLines) {
    Model m;
    StderrCapture err;
    model mdl(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    EXPECT_EQ(err.text(), std::string(53, '@') + "\nmap chunk information 0\n");
    EXPECT_TRUE(mdl.lambda.empty());
    EXPECT_EQ(mdl.pvtb, nullptr);
}

TEST(model, WeightsFilledByFeatureIndex) {
    Model m;
    three_features(m);
    ASSERT_EQ(m.fgen.num_features(), 3);
    StderrCapture quiet;
    model mdl(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    EXPECT_TRUE(mdl.init_lambda_from_features());
    EXPECT_EQ(mdl.lambda, (std::vector<double>{0.5, 2.0, -1.0}));
    // An existing array (after training) is kept.
    mdl.lambda[0] = 7.0;
    EXPECT_FALSE(mdl.init_lambda_from_features());
    EXPECT_EQ(mdl.lambda[0], 7.0);
    mdl.update_features();
    EXPECT_EQ(m.fgen.features[0].wgt, 7.0);
    EXPECT_EQ(m.fgen.features[1].wgt, -1.0);
}

TEST(model, ApplyWithoutSetOrInferenceChangesNothing) {
    Model m;
    three_features(m);
    StderrCapture quiet;
    model bare(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    dataset ds{observations({{0}})};
    bare.apply(&ds);
    bare.apply(&ds, 3);
    bare.apply_tstdata();
    bare.apply_ulbdata(2);
    EXPECT_TRUE(bare.lambda.empty());
    EXPECT_EQ(ds.front()[0].model_label, -1);

    viterbi vtb;
    // Construction also links the inference object back to this model, so vtb is declared first
    // and outlives it.
    model bound(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, &vtb, nullptr);
    EXPECT_EQ(vtb.pmodel, &bound);
    bound.apply(nullptr);
    bound.apply_tstdata();  // no test data set
    EXPECT_TRUE(bound.lambda.empty());
}

TEST(model, TrainWithoutTrainerOnlyAllocates) {
    Model m;
    three_features(m);
    StderrCapture quiet;
    model mdl(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    std::ostringstream log;
    mdl.train(log);
    // The array is sized to the three features but holds zeros, not their weights. The 0.5 below
    // shows that these zeros were not written back to the features.
    EXPECT_EQ(mdl.lambda, (std::vector<double>(3, 0.0)));
    EXPECT_EQ(m.fgen.features[0].wgt, 0.5);
    EXPECT_TRUE(log.str().empty());
}

// The chunk names become label-id texts; the names stay in the entry, so a
// second model on the same options finds the same ids.
TEST(model, ChunkEntriesMapToLabelIdsAgainAndAgain) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"O", "x", "y", "B-NP", "I-NP"}, {});
    m.opt.chunks = {{"B-NP", "I-NP", "NP"}, {"B-VP", "I-NP", "VP"}};
    StderrCapture err;
    model first(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    EXPECT_NE(err.text().find("map chunk information 2\n"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(m.opt.chunks.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(m.opt.chunks[0].begin(), m.opt.chunks[0].begin() + 3),
                  (std::vector<std::string>{"3", "4", "NP"}));
        // B-VP is not in the label map, so its id text is -1; the third field is kept as it
        // stands.
        EXPECT_EQ(std::vector<std::string>(m.opt.chunks[1].begin(), m.opt.chunks[1].begin() + 3),
                  (std::vector<std::string>{"-1", "4", "VP"}));
        // The second round checks the entries after this construction, when the leading fields
        // already hold ids instead of names.
        model again(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, nullptr, nullptr);
    }
}

}  // namespace
