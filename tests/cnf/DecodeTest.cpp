// Viterbi and n-best decoding against brute-force enumeration of every label
// sequence of tiny chains (orders 1 and 2), and the edge cases of decoding.
#include "CnfBruteForce.h"
#include "CnfModelBuilder.h"
#include "CnfTestUtil.h"
#include "cnf/model.h"
#include "cnf/option.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace cnftest;

namespace {

struct Decoder {
    viterbi vtb;
    std::unique_ptr<model> mdl;
    explicit Decoder(Model& m) {
        StderrCapture quiet;
        mdl = std::make_unique<model>(&m.opt, &m.dt, &m.dict, &m.fgen, nullptr, &vtb, nullptr);
        mdl->init_lambda_from_features();
    }
    void apply(dataset& ds) {
        StderrCapture quiet;
        vtb.apply(&ds);
    }
    void apply(dataset& ds, int K) {
        StderrCapture quiet;
        vtb.apply(&ds, K);
    }
};

double weight() { return drand48() * 2.0 - 1.0; }

// L = 3 labels, 3 cps: every state feature, every transition but c after a.
void first_order_model(Model& m) {
    srand48(11);
    m.opt.order = 1;
    set_maps(m, {"a", "b", "c"}, {"p", "q", "r"});
    for (int y = 0; y < 3; ++y)
        for (int cp = 0; cp < 3; ++cp) add_state(m, 3, y, cp, weight());
    for (int y = 0; y < 3; ++y)
        for (int yp = 0; yp < 3; ++yp)
            if (!(y == 2 && yp == 0)) add_edge(m, 1, y, yp, weight());
}

// Second order over x, y and "#FOL#" (L = 3, P = 9), or x, y with y as the
// configured first label: features of all four kinds, consistent pair
// transitions with two left out.
void second_order_model(Model& m, bool with_lfo) {
    srand48(with_lfo ? 23 : 17);
    m.opt.order = 2;
    if (with_lfo) {
        set_maps(m, {"x", "y"}, {"p", "#q", "#r"});
        m.opt.lfostr = "y";
        m.opt.lfo = 1;
    } else {
        set_maps(m, {"x", "y", "#FOL#"}, {"p", "#q", "#r"});
    }
    const int L = m.opt.num_labels;
    const int P = L * L;
    for (int y = 0; y < L; ++y)
        for (int yp = 0; yp < L; ++yp)
            if ((y + yp) % 2 == 0) add_edge(m, 1, y, yp, weight());
    int left_out = 0;
    for (int r = 0; r < P; ++r)
        for (int s = 0; s < P; ++s)
            if (r % L == s / L && !(s == 1 && left_out++ < 2)) add_edge(m, 2, s, r, weight());
    for (int y = 0; y < L; ++y)
        for (int cp = 0; cp < 3; ++cp) add_state(m, 3, y, cp, weight());
    for (int pair = 0; pair < P; pair += 2) add_state(m, 4, pair, 1 + pair % 2, weight());
}

sequence chain() {
    sequence seq = observations({{0, 1}, {2}, {1, 2}, {0}, {0, 1, 2}});
    seq[0].cps[1].second = 0.5;
    seq[2].cps[0].second = -1.5;
    return seq;
}

// The pair state a position takes on a label path (its own label for order 1).
int state_at(const BruteForce& bf, int order, const std::vector<int>& y, size_t q) {
    if (order == 1) return y[q];
    return (q > 0 ? y[q - 1] : bf.first) * bf.L + y[q];
}

// Viterbi's path is the brute-force best; the K best paths, their
// normalised values and the per-position entropies match the enumeration.
void check_against_brute_force(Model& m, int K) {
    Decoder d(m);
    const BruteForce bf(m, true);
    dataset ds{chain()};
    const auto ranked = bf.ranked(ds.front(), d.mdl->lambda);
    ASSERT_GE(static_cast<int>(ranked.size()), K);

    d.apply(ds);
    const sequence& seq = ds.front();
    for (size_t q = 0; q < seq.size(); ++q) EXPECT_EQ(seq[q].model_label, ranked[0].second[q]) << "position " << q;

    d.apply(ds, K);
    double z = 0.0;
    for (int j = 0; j < K; ++j) z += std::exp(ranked[static_cast<size_t>(j)].first - ranked[0].first);
    ASSERT_EQ(seq[0].pnbestinfo->pathvals.size(), static_cast<size_t>(K));
    for (int j = 0; j < K; ++j)
        EXPECT_NEAR(seq[0].pnbestinfo->pathvals[static_cast<size_t>(j)],
                    std::exp(ranked[static_cast<size_t>(j)].first - ranked[0].first) / z, 1e-12)
            << "path " << j;
    const int S = m.opt.order == 1 ? m.opt.num_labels : m.opt.num_2orderlabels;
    for (size_t q = 0; q < seq.size(); ++q) {
        const nbestinfo& info = *seq[q].pnbestinfo;
        EXPECT_EQ(seq[q].model_label, ranked[0].second[q]);
        std::map<int, double> tally;
        for (int j = 0; j < K; ++j) {
            const auto& path = ranked[static_cast<size_t>(j)];
            EXPECT_EQ(info.model_labels[static_cast<size_t>(j)], path.second[q]) << "path " << j << ", position " << q;
            tally[state_at(bf, m.opt.order, path.second, q)] += std::exp(path.first - ranked[0].first) / z;
        }
        double entropy = 0.0;
        for (const auto& [state, t] : tally) entropy -= t * std::log(t);
        EXPECT_NEAR(info.entropyval, tally.size() > 1 ? entropy / S : 0.0, 1e-12) << "position " << q;
    }
}

}  // namespace

TEST(Decode, FirstOrderAgreesWithBruteForce) {
    Model m;
    first_order_model(m);
    check_against_brute_force(m, 6);
}

TEST(Decode, SecondOrderAgreesWithBruteForce) {
    for (bool with_lfo : {false, true}) {
        SCOPED_TRACE(with_lfo ? "configured first label" : "pseudo-label first");
        Model m;
        second_order_model(m, with_lfo);
        check_against_brute_force(m, 5);
    }
}

TEST(Decode, ScalingOffGivesTheSamePaths) {
    for (int order : {1, 2}) {
        Model m;
        if (order == 1) first_order_model(m);
        else second_order_model(m, false);
        dataset scaled{chain()}, unscaled{chain()};
        Decoder d(m);
        d.apply(scaled, 4);
        m.opt.is_scaling = 0;
        d.apply(unscaled, 4);
        for (size_t q = 0; q < scaled.front().size(); ++q) {
            EXPECT_EQ(scaled.front()[q].pnbestinfo->model_labels, unscaled.front()[q].pnbestinfo->model_labels);
            EXPECT_NEAR(scaled.front()[q].pnbestinfo->entropyval, unscaled.front()[q].pnbestinfo->entropyval, 1e-12);
        }
    }
}

TEST(Decode, NbestTablesFollowEachCallsCount) {
    // A larger K after a smaller one on the same object: the tables are
    // sized per call, so the later call still agrees with brute force.
    Model m;
    first_order_model(m);
    Decoder d(m);
    dataset small{chain()};
    d.apply(small, 2);
    EXPECT_EQ(small.front()[2].pnbestinfo->model_labels.size(), 2u);
    check_against_brute_force(m, 7);
    dataset again{chain()};
    d.apply(again, 7);
    d.apply(again, 1);  // and back: one path, no entropy
    for (const obsr& o : again.front()) {
        EXPECT_EQ(o.pnbestinfo->model_labels.size(), 1u);
        EXPECT_EQ(o.pnbestinfo->entropyval, 0.0);
    }
}

TEST(Decode, SingleObservationTiesAndNbestOfOne) {
    Model m;
    m.opt.order = 1;
    set_maps(m, {"a", "b", "c"}, {"p"});
    add_state(m, 3, 1, 0, 0.4);
    add_state(m, 3, 2, 0, 0.4);  // b and c tie: the lower id wins
    Decoder d(m);
    dataset ds{observations({{0}})};
    d.apply(ds);
    EXPECT_EQ(ds.front()[0].model_label, 1);

    // L = 2, K = 3, one position: two sequences, the potentials normalised.
    Model two;
    two.opt.order = 1;
    set_maps(two, {"a", "b"}, {"p"});
    add_state(two, 3, 1, 0, std::log(3.0));
    Decoder d2(two);
    dataset one{observations({{0}})};
    d2.apply(one, 3);
    const nbestinfo& info = *one.front()[0].pnbestinfo;
    EXPECT_EQ(info.model_labels, (std::vector<int>{1, 0}));
    ASSERT_EQ(info.pathvals.size(), 2u);
    EXPECT_NEAR(info.pathvals[0], 0.75, 1e-12);
    EXPECT_NEAR(info.pathvals[1], 0.25, 1e-12);
    // Two paths differing here: -(0.75 ln 0.75 + 0.25 ln 0.25) / S.
    EXPECT_NEAR(info.entropyval, -(0.75 * std::log(0.75) + 0.25 * std::log(0.25)) / 2, 1e-12);

    // An empty sequence is skipped.
    dataset empty{sequence()};
    d2.apply(empty);
    d2.apply(empty, 2);
    EXPECT_TRUE(empty.front().empty());
}

TEST(Decode, PreviousLabelRuleForbidsOtherPredecessors) {
    Model m;
    first_order_model(m);
    m.opt.prevfixedstrlabels = {{"b", "a"}};  // b may only follow a
    // Make b attractive everywhere.
    for (feature& f : m.fgen.features)
        if (f.ftype == 3 && f.y == 1) f.wgt = 3.0;
    Decoder d(m);
    dataset ds{chain()};
    d.apply(ds);
    const BruteForce bf(m, true);
    std::vector<int> best;
    for (const auto& [score, y] : bf.ranked(ds.front(), d.mdl->lambda)) {
        bool ok = true;
        for (size_t q = 1; q < y.size(); ++q) ok = ok && !(y[q] == 1 && y[q - 1] != 0);
        if (ok) {
            best = y;
            break;
        }
    }
    for (size_t q = 0; q < best.size(); ++q) EXPECT_EQ(ds.front()[q].model_label, best[q]) << q;
    // The rule stays in the transitions for the rest of the data set.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(d.vtb.Mi->get(b, 1) == 0.0, b != 0) << b;
}

TEST(Decode, IllegalSecondOrderTransitionIsFatal) {
    Model m;
    m.opt.order = 2;
    set_maps(m, {"x", "y", "#FOL#"}, {});
    add_edge(m, 2, 0, 4, 0.1);  // pair (y, y) to pair (x, x): the middle labels differ
    Decoder d(m);
    dataset ds{observations({{}, {}})};
    try {
        d.apply(ds);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "fatal error: there is an illegal element in sparseMi (4, 0)!");
        EXPECT_EQ(e.status(), -1);
    }
}
