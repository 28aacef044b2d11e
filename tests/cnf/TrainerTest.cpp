// Trainer: penalised log-likelihood and gradient against brute-force
// enumeration and central finite differences (orders 1 and 2), scaling on
// and off, and training runs to their ends.
#include "CnfBruteForce.h"
#include "CnfTestUtil.h"
#include "cnf/evaluation.h"
#include "cnf/model.h"
#include "cnf/option.h"
#include "cnf/trainer.h"
#include "cnf/viterbi.h"
#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace cnftest;

namespace {

// Sequences of lengths 3, 2, 1 and 4; cps named "#..." also get
// second-order state features.
const char* const kTraining =
    "#p q A\nq B\n#r A\n\n"
    "q #r B\n#p+0.5 A\n\n"
    "#r C\n\n"
    "q A\n#p B\nq+2 B\n#r C\n";

// A model read from tagged text, its dictionary and features generated
// with every threshold 0, and a trainer bound through a model object.
struct Trained {
    // The model receives the addresses of the members declared before it. Being last, mdl is
    // destroyed first, while all it points to still exists.
    Model m;
    trainer trn;
    viterbi vtb;
    evaluation ev;
    std::unique_ptr<model> mdl;

    Trained(int order, const std::string& lfostr = "", const char* text = kTraining) {
        // Order and first label must be set before the data is read, since reading numbers the
        // label pairs and, for order 2 without a first label, adds "#FOL#".
        m.opt.order = order;
        m.opt.lfostr = lfostr;
        m.opt.cp_rare_threshold = 0;
        m.opt.f_rare_threshold = 0;
        // Logging and debug output are off by default here; a test that looks at them turns them
        // on again before training.
        m.opt.is_logging = 0;
        m.opt.debug_level = 0;
        std::istringstream in(text);
        m.dt.read_trndata(in, "train.tagged");
        m.dict.dict_gen();
        m.fgen.gen_features();
        StderrCapture quiet;
        mdl = std::make_unique<model>(&m.opt, &m.dt, &m.dict, &m.fgen, &trn, &vtb, &ev);
    }

    // Weights drawn from a fixed seed; the trainer bound to them.
    std::vector<double>& weights(long seed) {
        srand48(seed);
        mdl->lambda.assign(static_cast<size_t>(m.fgen.num_features()), 0.0);
        // drand48 gives values in [0, 1), so weights lie in [-0.8, 0.8); a draw of 0.25 gives
        // -0.4. The same seed repeats the same weights.
        for (double& w : mdl->lambda) w = drand48() * 1.6 - 0.8;
        // Follows the assignment because resizing may move the weight array to another address.
        trn.init();
        return mdl->lambda;
    }

    // Evaluates at w, which need not be the model's own vector, so a test can pass shifted copies.
    // Old contents of grad are dropped, which lets one scratch vector serve many calls.
    double logli(std::vector<double>& w, std::vector<double>& grad) {
        grad.assign(w.size(), 0.0);
        return m.opt.order == 1 ? trn.compute_logli_gradient_1order(w.data(), grad.data(), 1, nullptr)
                                : trn.compute_logli_gradient_2order(w.data(), grad.data(), 1, nullptr);
    }
};

// The penalised log-likelihood and its gradient by enumerating every label
// sequence: feature counts of a sequence are its score under unit weights.
double brute_logli(const Model& m, const std::vector<double>& w, std::vector<double>& grad) {
    const BruteForce bf(m, false);
    const size_t n = w.size();
    const double sigma2 = m.opt.sigma_square;
    double ll = 0.0;
    grad.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k) {
        // The penalty is taken once for the whole training set, not per sequence. With w = 0.8 and
        // sigma square 0.7 it is 0.64 / 1.4, about 0.457, and its gradient part is -0.8 / 0.7,
        // about -1.143.
        ll -= w[k] * w[k] / (2 * sigma2);
        grad[k] = -w[k] / sigma2;
    }
    std::vector<double> unit(n, 0.0);
    const std::vector<double> zero(n, 0.0);
    for (const sequence& seq : *m.dt.ptrndata) {
        std::vector<int> truth;
        for (const obsr& o : seq) truth.push_back(o.label);
        const double logz = bf.log_z(seq, w);
        // Score minus log Z is the log probability of the true labels, so each sequence adds a
        // value of at most zero, up to rounding.
        ll += bf.log_score(seq, truth, w) - logz;
        // Holds the label sequences with their scores under w. It is computed once per training
        // sequence, since only the unit vector changes from feature to feature.
        const auto all = bf.ranked(seq, w);
        for (size_t k = 0; k < n; ++k) {
            // With a single weight of 1 the score is the value-weighted count of feature k.
            // Subtracting the score under zero weights removes whatever does not depend on the
            // weights.
            unit[k] = 1.0;
            // Sums the count of feature k in each label sequence times that sequence's
            // probability, exp(score - logz).
            double expected = 0.0;
            for (const auto& [score, y] : all)
                expected += std::exp(score - logz) * (bf.log_score(seq, y, unit) - bf.log_score(seq, y, zero));
            // The derivative of the log-likelihood is the count in the true labels minus the
            // expected count, added to the penalty part already in grad.
            grad[k] += bf.log_score(seq, truth, unit) - bf.log_score(seq, truth, zero) - expected;
            // Without this reset the next feature's count would include this one.
            unit[k] = 0.0;
        }
    }
    return ll;
}

struct Variant {
    int order;
    const char* lfostr;
};
// With labels A, B and C, order 2 without a first label has 4 labels and 16 pairs, the fourth
// label being "#FOL#". Naming B as first label leaves 3 labels and 9 pairs.
const Variant kVariants[] = {{1, ""}, {2, ""}, {2, "B"}};

}  // namespace

TEST(Trainer, LogLikelihoodAndGradientEqualBruteForce) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(std::string("order ") + std::to_string(v.order) + " first label '" + v.lfostr + "'");
        Trained t(v.order, v.lfostr);
        // Guards against a comparison that passes because there are hardly any features to
        // compare.
        ASSERT_GT(t.m.fgen.num_features(), 10);
        if (v.order == 2) {
            // All four kinds take part.
            int kinds[5] = {0, 0, 0, 0, 0};
            for (const feature& f : t.m.fgen.features) ++kinds[f.ftype];
            // The product is positive only if each of the kinds 1 to 4 occurs at least once.
            EXPECT_GT(kinds[1] * kinds[2] * kinds[3] * kinds[4], 0);
        }
        // At 100 the penalty nearly vanishes, 0.0032 for a weight of 0.8; at 0.7 it is about
        // 0.457, so an error in the penalty term stands out.
        for (double sigma2 : {100.0, 0.7}) {
            t.m.opt.sigma_square = sigma2;
            // The fixed seed gives both rounds the same weights, so only sigma square differs
            // between them.
            std::vector<double>& w = t.weights(5);
            std::vector<double> grad, expected_grad;
            const double ll = t.logli(w, grad);
            const double expected = brute_logli(t.m, w, expected_grad);
            EXPECT_NEAR(ll, expected, 1e-10);
            for (size_t k = 0; k < grad.size(); ++k) EXPECT_NEAR(grad[k], expected_grad[k], 1e-10) << "feature " << k;
        }
    }
}

TEST(Trainer, GradientMatchesCentralDifferences) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(std::string("order ") + std::to_string(v.order) + " first label '" + v.lfostr + "'");
        Trained t(v.order, v.lfostr);
        t.m.opt.sigma_square = 2.0;
        // A copy, not a reference, so the shifted vectors below never touch the model's weights.
        std::vector<double> w = t.weights(9);
        std::vector<double> grad, scratch;
        t.logli(w, grad);
        // The error of a central difference shrinks with h squared, about 1e-10 here, while a much
        // smaller h would let rounding in the difference dominate. The tolerance of 1e-6 leaves
        // room for both.
        const double h = 1e-5;
        for (size_t k = 0; k < w.size(); ++k) {
            std::vector<double> up = w, down = w;
            up[k] += h;
            down[k] -= h;
            const double fd = (t.logli(up, scratch) - t.logli(down, scratch)) / (2 * h);
            EXPECT_NEAR(grad[k], fd, 1e-6) << "feature " << k;
        }
    }
}

// Scaling may change the size of intermediate values but not the result, so both settings are
// evaluated at the same weights.
TEST(Trainer, ScalingOnAndOffGiveTheSameLogLikelihood) {
    for (const Variant& v : kVariants) {
        Trained t(v.order, v.lfostr);
        std::vector<double> w = t.weights(3);
        std::vector<double> g_on, g_off;
        t.m.opt.is_scaling = 1;
        const double on = t.logli(w, g_on);
        t.m.opt.is_scaling = 0;
        const double off = t.logli(w, g_off);
        // The tolerance is relative to the size of the value, as rounding in the log-likelihood
        // grows with it.
        EXPECT_NEAR(on, off, 1e-10 * std::fabs(on)) << "order " << v.order;
        for (size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(g_on[k], g_off[k], 1e-10);
    }
}

TEST(Trainer, LengthOneSequenceCountsNoFirstOrderEdges) {
    Trained t(1, "", "p A\n\nq B\n");
    std::vector<double> w = t.weights(4);
    std::vector<double> grad, expected;
    EXPECT_NEAR(t.logli(w, grad), brute_logli(t.m, w, expected), 1e-12);
    // Kind 3 is the first-order state feature. An edge feature needs two neighbouring positions,
    // and the empty line puts p and q in separate sequences.
    for (const feature& f : t.m.fgen.features) EXPECT_EQ(f.ftype, 3);  // no sequence has two positions
}

TEST(Trainer, TrainsToAStationaryPoint) {
    for (const Variant& v : kVariants) {
        Trained t(v.order, v.lfostr);
        // Both limits are far looser or tighter than the defaults of 50 iterations and 0.0001, so
        // the run can come close enough to the optimum for the gradient bound of 1e-5 below.
        t.m.opt.num_iterations = 500;
        t.m.opt.eps_for_convergence = 1e-7;
        t.m.opt.sigma_square = 10.0;
        std::ostringstream log;
        StdoutCapture out;
        StderrCapture err;
        t.mdl->train(log);
        EXPECT_EQ(t.trn.status, trainer::finished) << out.text();
        // The gradient of the penalised likelihood vanishes at the weights
        // left in the model, and the features carry them.
        std::vector<double> w = t.mdl->lambda, grad;
        // The gradient is computed afresh at a copy of the final weights, so the check does not
        // rely on what the minimiser last reported.
        t.logli(w, grad);
        EXPECT_LT(trainer::norm(static_cast<int>(grad.size()), grad.data()), 1e-5) << "order " << v.order;
        // Weights are matched through idx, not through the position in the feature list.
        for (const feature& f : t.m.fgen.features) EXPECT_EQ(f.wgt, t.mdl->lambda[static_cast<size_t>(f.idx)]);
        EXPECT_NE(out.text().find("The training process elapsed:"), std::string::npos);
        EXPECT_TRUE(log.str().empty());  // is_logging 0
    }
}

TEST(Trainer, EvaluationDuringTrainingKeepsTheBestWeights) {
    Trained t(1);
    t.m.opt.num_iterations = 3;
    t.m.opt.evaluate_during_training = 1;
    // The fixture switched logging and debug output off; the iteration lines and log texts checked
    // below need them on.
    t.m.opt.is_logging = 1;
    t.m.opt.debug_level = 1;
    std::istringstream test("q A\n#p B\n");
    {
        StderrCapture quiet;
        t.m.dt.read_tstdata(test, "test.tagged");
    }
    std::ostringstream log;
    StdoutCapture out;
    StderrCapture err;
    t.mdl->train(log);
    // The cap on evaluations ends the run; every evaluation was scored and
    // the first one already counts as the best (the score starts at -inf).
    EXPECT_NE(out.text().find("Iteration: 3\n"), std::string::npos);
    // With num_iterations 3 a fourth evaluation must not appear.
    EXPECT_EQ(out.text().find("Iteration: 4\n"), std::string::npos);
    EXPECT_NE(out.text().find("(iteration 1)\n"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("(iteration -1)"), std::string::npos);
    EXPECT_NE(log.str().find("OPTION VALUES:"), std::string::npos);
    EXPECT_NE(log.str().find("Start to train ...\n"), std::string::npos);
    EXPECT_NE(log.str().find("\tLabel-based performance evaluation:"), std::string::npos);
    // The weights left are those of the best-scoring evaluation.
    EXPECT_EQ(t.trn.best_lambda, t.mdl->lambda);
}

TEST(Trainer, NonFiniteValuesStopTrainingWithAMessage) {
    Trained t(1);
    // A double overflows for exponents above about 709, so the potentials are already infinite at
    // the first evaluation.
    t.m.opt.init_lambda_val = 800.0;  // exp(800) overflows
    std::ostringstream log;
    StdoutCapture out;
    t.mdl->train(log);
    EXPECT_EQ(t.trn.status, trainer::not_finite);
    EXPECT_NE(out.text().find("not finite at evaluation 1; training stops"), std::string::npos) << out.text();
    // Training stops before the first step, so the weights still have their initial value.
    for (double w : t.mdl->lambda) EXPECT_EQ(w, 800.0);

    Trained bad(1);
    bad.m.opt.m_for_hessian = 0;  // the minimiser refuses: -3
    StdoutCapture out2;
    bad.mdl->train(log);
    EXPECT_EQ(bad.trn.status, trainer::minimiser_error);
    EXPECT_NE(out2.text().find("LBFGS routine encounters an error\n"), std::string::npos);

    Trained odd(1);
    // Set only after construction, so the data and features were still prepared for order 1 and it
    // is train() that meets the unsupported order.
    odd.m.opt.order = 3;
    EXPECT_THROW(odd.mdl->train(log), FatalError);
}

TEST(Trainer, SecondOrderPotentialsRuleOutWhatInferenceRulesOut) {
    Trained t(2);  // labels A, B, C and "#FOL#" (K = 4, 16 pairs)
    std::vector<double> w = t.weights(6);
    // Pair k stands for (k / K, k % K), previous label first. "#FOL#" is the last label, 3, so its
    // pairs are 12 to 15.
    const int K = t.m.opt.num_labels, P = K * K, fol = K - 1;
    doublematrix M(P, P);
    doublevector V(P);
    const sequence& seq = t.m.dt.ptrndata->front();
    // Position 0 tests the rule for the start of a sequence, position 1 the rule for the positions
    // after it.
    for (int j : {0, 1}) {
        t.trn.compute_log_Mi_2order(seq, j, &M, &V, 1);
        for (int k = 0; k < P; ++k) {
            // Only pairs that begin with "#FOL#" may stand at the first position, and none of them
            // later: 12 to 15 are positive at position 0, 0 to 11 at position 1.
            const bool live = j == 0 ? k / K == fol : k / K != fol;
            EXPECT_EQ(V[k] > 0.0, live) << "position " << j << ", pair " << k;
        }
        // One pair may follow another only if they share the middle label. Row 6 is (1, 2), so
        // just columns 8 to 11 are positive; an allowed entry without a feature is still exp(0) =
        // 1.
        for (int r = 0; r < P; ++r)
            for (int c = 0; c < P; ++c) EXPECT_EQ(M.get(r, c) > 0.0, r % K == c / K) << r << " -> " << c;
    }
    // Without exponentiation the weighted sums stay, nothing ruled out.
    t.trn.compute_log_Mi_2order(seq, 1, &M, &V, 0);
    // Pair 12, (#FOL#, A), is zero at this position after exponentiation. Its raw sum is not,
    // because q at position 1 also occurs with label A in the training text and so brings a state
    // weight.
    EXPECT_NE(V[fol * K], 0.0);
}
