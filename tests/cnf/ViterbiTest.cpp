#include "CnfModelBuilder.h"
#include "CnfTestUtil.h"
#include "cnf/model.h"
#include "cnf/viterbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

using namespace cnftest;

namespace {

// A model over the assembled parts with its inference object bound and its
// weights loaded from the features.
struct Bound {
    viterbi vtb;
    std::unique_ptr<model> mdl;
    explicit Bound(Model& m) {
        StderrCapture quiet;
        mdl = std::make_unique<model>(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, &vtb, nullptr);
        mdl->init_lambda_from_features();
    }
};

TEST(viterbi, FirstOrderTransitionsNamedByNoFeatureAreForbidden) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"a", "b", "c"}, {});
    add_edge(m, 1, 2, 0, 0.5);  // c after a
    Bound b(m);
    b.vtb.computeMi();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(b.vtb.Mi->get(i, j), i == 0 && j == 2 ? std::exp(0.5) : 0.0) << i << "," << j;
}

TEST(viterbi, FirstOrderStatePotentials) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"a", "b", "c"}, {"p", "q"});
    add_state(m, 3, 1, 0, 0.7);
    add_state(m, 3, 2, 0, -0.2);
    add_state(m, 3, 2, 1, 0.4);
    Bound b(m);
    sequence seq = observations({{0, 1}, {}, {5}});
    seq[0].cps[1].second = 0.5;  // q carries the value 0.5
    doublevector V(3);
    b.vtb.compute_log_Mi_1order(seq, 0, b.vtb.Mi.get(), &V, 1);
    EXPECT_DOUBLE_EQ(V[0], 1.0);
    EXPECT_DOUBLE_EQ(V[1], std::exp(0.7));
    EXPECT_DOUBLE_EQ(V[2], std::exp(-0.2 + 0.5 * 0.4));
    // No active feature (none at all, or a predicate without an entry): all 1.
    for (int pos : {1, 2}) {
        b.vtb.compute_log_Mi_1order(seq, pos, b.vtb.Mi.get(), &V, 1);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(V[i], 1.0);
    }
    // Without exponentiation the weighted sums stay.
    b.vtb.compute_log_Mi_1order(seq, 0, b.vtb.Mi.get(), &V, 0);
    EXPECT_DOUBLE_EQ(V[1], 0.7);
}

// Labels x, y and "#FOL#" (L = 3, P = 9), no features: every live pair is
// exp(0) = 1, so the first-position rule alone decides which are 0.
TEST(viterbi, SecondOrderFirstPositionRules) {
    struct Case {
        std::string lfostr;
        std::vector<int> live_at_0;
        std::vector<int> dead_later;
    };
    const std::vector<Case> cases = {
        {"", {6, 7, 8}, {6, 7, 8}},
        {"y", {3, 4, 5}, {}},  // a configured first label stands where "#FOL#" stands
    };
    for (const Case& c : cases) {
        Model m;
        m.opt.order = 2;
        m.opt.lfostr = c.lfostr;
        set_maps(m, {"x", "y", "#FOL#"}, {"p"});
        if (!c.lfostr.empty()) m.opt.lfo = 1;
        Bound b(m);
        const sequence seq = observations({{0}, {0}, {0}});
        doublevector V(9);
        for (int pos = 0; pos < 3; ++pos) {
            b.vtb.compute_log_Vi_2order(seq, pos, &V, 1);
            for (int k = 0; k < 9; ++k) {
                const std::vector<int>& list = pos == 0 ? c.live_at_0 : c.dead_later;
                const bool listed = std::find(list.begin(), list.end(), k) != list.end();
                const bool live = pos == 0 ? listed : !listed;
                EXPECT_DOUBLE_EQ(V[k], live ? 1.0 : 0.0) << "lfo '" << c.lfostr << "' pos " << pos << " pair " << k;
            }
        }
    }
}

TEST(viterbi, SecondOrderPairPotentialsByKind) {
    Model m;
    m.opt.order = 2;
    set_maps(m, {"x", "y", "#FOL#"}, {"p", "q"});
    add_state(m, 3, 2, 0, 0.3);   // label 2 of p: pairs 2, 5, 8
    add_state(m, 4, 4, 1, -0.6);  // pair (y, y) of q
    add_edge(m, 1, 1, 0, 0.25);   // y after x: pair 1
    add_edge(m, 2, 4, 1, 9.0);    // second-order edge: transition matrix only
    Bound b(m);
    const sequence seq = observations({{0, 1}, {0}});
    doublevector V(9);
    b.vtb.compute_log_Vi_2order(seq, 0, &V, 0);
    const double expected[9] = {0, 0.25, 0.3, 0, -0.6, 0.3, 0, 0, 0.3};
    for (int k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(V[k], expected[k]) << k;
    b.vtb.compute_log_Vi_2order(seq, 1, &V, 0);
    EXPECT_DOUBLE_EQ(V[4], 0.0);
    EXPECT_DOUBLE_EQ(V[5], 0.3);

    b.vtb.sparseMi.empty();
    {
        StderrCapture quiet;
        b.vtb.compute_log_Mi_2order(b.vtb.sparseMi, 1);
    }
    ASSERT_EQ(b.vtb.sparseMi.nnz(), 1u);
    EXPECT_EQ(b.vtb.sparseMi.getI()[0], 1u);
    EXPECT_EQ(b.vtb.sparseMi.getJ()[0], 4u);
    EXPECT_DOUBLE_EQ(b.vtb.sparseMi.getA()[0], std::exp(9.0));
}

TEST(viterbi, ComputeMi2orderPrintsProgress) {
    Model m;
    m.opt.order = 2;
    set_maps(m, {"x", "y", "#FOL#"}, {});
    add_edge(m, 2, 0, 6, 1.0);
    add_edge(m, 2, 1, 6, 2.0);
    Bound b(m);
    StderrCapture err;
    b.vtb.compute_log_Mi_2order(b.vtb.sparseMi, 1);
    EXPECT_EQ(err.text(),
              "viterbi::compute_log_Mi_2order\n"
              "viterbi::compute_log_Mi_2order::take exponential operator\n"
              "viterbi::compute_log_Mi_2order::reorder 2\n");
}

// The first-order fixture, weights by hand: transitions d0->f0 0.3,
// f0->f1 -1, f1->d0 2.718282; AA=A gives d0 0.5 and f0 -0.25, SS=H gives f1
// 0.000001 (its f0 link has no feature).
TEST(viterbi, LoadedFirstOrderModelPotentials) {
    Model m;
    m.opt.order = 1;
    {
        StderrCapture quiet;
        read_model_text(m, read_fixture("cnf/model1.txt"), "model1.txt");
    }
    Bound b(m);
    b.vtb.computeMi();
    const double M[3][3] = {{0, std::exp(0.3), 0}, {0, 0, std::exp(-1.0)}, {std::exp(2.718282), 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(b.vtb.Mi->get(i, j), M[i][j], 1e-12) << i << "," << j;
    const sequence seq = observations({{0, 2}});
    doublevector V(3);
    b.vtb.compute_log_Mi_1order(seq, 0, b.vtb.Mi.get(), &V, 1);
    EXPECT_NEAR(V[0], std::exp(0.5), 1e-12);
    EXPECT_NEAR(V[1], std::exp(-0.25), 1e-12);
    EXPECT_NEAR(V[2], std::exp(0.000001), 1e-12);
}

TEST(viterbi, InitConvertsFixedLabelRules) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"A", "B", "C"}, {});
    m.opt.prevfixedstrlabels = {{"B", "A", "Q"}, {"B", "Q"}, {"Q", "A", "B"}};
    m.opt.nextfixedstrlabels = {{"C", "A", "B"}};
    StderrCapture err;
    Bound b(m);
    EXPECT_EQ(m.opt.prevfixedintlabels, (std::vector<std::vector<int>>{{1, 0}}));
    EXPECT_EQ(m.opt.nextfixedintlabels, (std::vector<std::vector<int>>{{2, 0, 1}}));
    ASSERT_TRUE(b.vtb.Mi);
    EXPECT_EQ(b.vtb.Mi->rows, 3);
    EXPECT_EQ(b.vtb.temp.size(), 3u);
}

TEST(viterbi, ScalingSumRescalesEveryPositiveFiniteRow) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> values;
        double factor;
    };
    // A total below 1 is rescaled too: left alone, such rows underflow on
    // long chains.
    const std::vector<Case> cases = {
        {{0.3, 0.4}, 0.7}, {{0.6, 0.6}, 1.2}, {{-2.0}, 1.0}, {{}, 1.0},
        {{0.0, 0.0}, 1.0}, {{inf, 1.0}, 1.0}, {{std::nan("")}, 1.0}, {{1e-300, 1e-300}, 2e-300},
    };
    for (const Case& c : cases) {
        tablerow row;
        for (double v : c.values) row.push_back({v, 0});
        EXPECT_DOUBLE_EQ(viterbi::sum(row), c.factor);
        std::vector<mem> flat;
        for (double v : c.values) flat.push_back({v, -1, -1});
        EXPECT_DOUBLE_EQ(viterbi::sum(flat, static_cast<int>(flat.size()), 1, 1), c.factor);
    }
    tablerow row{{0.3, 0}, {0.4, 1}};
    viterbi::divide(row, viterbi::sum(row));
    EXPECT_DOUBLE_EQ(row[0].first + row[1].first, 1.0);
}

TEST(viterbi, NbestSumsTakeTheKeptEntriesOnly) {
    std::vector<std::pair<std::vector<mem>, int>> rows = {
        {{{2.0, 0, 0}, {1.0, 0, 0}, {50.0, 0, 0}}, 2},
        {{{0.5, 0, 0}}, 1},
    };
    EXPECT_DOUBLE_EQ(viterbi::sum(rows), 3.5);
    viterbi::divide(rows, 3.5);
    EXPECT_DOUBLE_EQ(rows[0].first[2].pathval, 50.0);
    EXPECT_DOUBLE_EQ(rows[1].first[0].pathval, 0.5 / 3.5);
    // Flat form: entries stride x i + j, i < count, j < n.
    std::vector<mem> flat;
    for (double v : {1.0, 2.0, 100.0, 3.0, 4.0, 100.0}) flat.push_back({v, -1, -1});
    EXPECT_DOUBLE_EQ(viterbi::sum(flat, 2, 3, 2), 10.0);
}

TEST(viterbi, FindMaxTakesTheFirstLargest) {
    EXPECT_EQ(viterbi::find_max({{0.2, 0}, {0.7, 0}, {0.7, 0}}), 1);
    EXPECT_EQ(viterbi::find_max({{-3.0, 0}, {-5.0, 0}}), 0);
    EXPECT_EQ(viterbi::find_max({}), 0);
}

TEST(viterbi, QuicksortDescending) {
    std::vector<std::pair<int, double>> v = {{0, 0.1}, {1, 0.9}, {2, 0.5}};
    viterbi::quicksort(v, 0, 2);
    EXPECT_EQ(v, (std::vector<std::pair<int, double>>{{1, 0.9}, {2, 0.5}, {0, 0.1}}));

    // Random values with ties, and an already sorted run: the values come
    // out in descending order and no element is lost.
    srand48(11);
    std::vector<std::pair<int, double>> w;
    for (int i = 0; i < 500; ++i) w.push_back({i, std::floor(drand48() * 40)});
    for (int i = 0; i < 300; ++i) w.push_back({500 + i, -i});
    std::vector<std::pair<int, double>> sorted = w;
    viterbi::quicksort(sorted, 0, static_cast<int>(sorted.size()) - 1);
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i - 1].second, sorted[i].second);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, w);
    // A sub-range leaves the rest alone.
    std::vector<std::pair<int, double>> part = {{0, 5.0}, {1, 1.0}, {2, 3.0}, {3, 2.0}, {4, 0.0}};
    viterbi::quicksort(part, 1, 3);
    EXPECT_EQ(part, (std::vector<std::pair<int, double>>{{0, 5.0}, {2, 3.0}, {3, 2.0}, {1, 1.0}, {4, 0.0}}));
}

}  // namespace

namespace {

// The second-order fixture by hand (labels a 0, b 1, "#FOL#" 2; cps #1h 0,
// w=A 1). At a position holding both cps, before exponentiation: the edge
// b-after-a 0.6 on pair 1; label a (0.1 + 0.4) on pairs 0, 3, 6; label b
// 0.5 on pairs 1, 4, 7; pair 1 -0.3 and pair 6 0.2 from #1h.
TEST(viterbi, LoadedSecondOrderModelPotentials) {
    Model m;
    m.opt.order = 2;
    {
        StderrCapture quiet;
        read_model_text(m, read_fixture("cnf/model2.txt"), "model2.txt");
    }
    Bound b(m);
    const sequence seq = observations({{0, 1}, {0, 1}});
    doublevector V(9);
    b.vtb.compute_log_Vi_2order(seq, 0, &V, 0);
    const double sums[9] = {0.5, 0.8, 0, 0.5, 0.5, 0, 0.7, 0.5, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(V[k], sums[k], 1e-12) << k;
    b.vtb.compute_log_Vi_2order(seq, 0, &V, 1);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(V[k], k >= 6 ? std::exp(sums[k]) : 0.0, 1e-12) << k;
    b.vtb.compute_log_Vi_2order(seq, 1, &V, 1);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(V[k], k < 6 ? std::exp(sums[k]) : 0.0, 1e-12) << k;

    StderrCapture quiet;
    b.vtb.compute_log_Mi_2order(b.vtb.sparseMi, 1);
    ASSERT_EQ(b.vtb.sparseMi.nnz(), 1u);
    EXPECT_EQ(b.vtb.sparseMi.getI()[0], 6u);  // (#FOL#, a) -> (a, b)
    EXPECT_EQ(b.vtb.sparseMi.getJ()[0], 1u);
    EXPECT_NEAR(b.vtb.sparseMi.getA()[0], std::exp(0.7), 1e-12);
}

}  // namespace

namespace {

// Ids a model assembled in code may carry outside the label range, and an
// index outside the weight array, are never used to index anything.
TEST(viterbi, OutOfRangeIdsAreSkipped) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"a", "b", "c"}, {"p"});
    add_edge(m, 1, 5, 0, 1.0);
    add_edge(m, 1, 1, -1, 1.0);
    add_state(m, 3, 7, 0, 1.0);
    add_state(m, 3, 1, 0, 0.5);
    Bound b(m);
    b.mdl->lambda.resize(3);  // the last feature's weight is outside the array
    b.vtb.computeMi();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b.vtb.Mi->get(i, j), 0.0);
    doublevector V(3);
    b.vtb.compute_log_Mi_1order(observations({{0}}), 0, b.vtb.Mi.get(), &V, 1);
    EXPECT_EQ(V[0], 1.0);
    EXPECT_EQ(V[1], 1.0);
    EXPECT_EQ(V[2], 1.0);
}

}  // namespace
