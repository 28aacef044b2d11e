// Angular cluster fitters: parameters recovered from data drawn by maketestdata
// (checked against the sampling error from the objective's own curvature), the
// numerical gradient against its defining formula and a coarse difference
// quotient, the bound and wrap rules, the moment estimates and the generator's
// bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gsl/gsl_linalg.h>
#include <gsl/gsl_vector.h>

#include "common/FatalError.h"
#include "structure/BivariateCluster.h"
#include "structure/ClusterObjective.h"
#include "structure/ClusterTestData.h"
#include "structure/CosineModel.h"
#include "structure/GslErrorHandler.h"
#include "structure/MCsampler.h"
#include "structure/SineModel.h"
#include "structure/VonMises.h"
#include "structure/VonmisesCluster.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const double kRadians = 1.0 / 57.29577951308232;

// The output of one maketestdata run, read back.
struct TestData {
    std::vector<std::vector<double>> truth;  // per cluster: params then coords
    std::vector<int> labels;
    std::vector<double> angles;  // radians; pairs for the bivariate types
    std::string progress;        // standard output
};

TestData generate(unsigned seed, int k, int numpts, int type) {
    srandom(seed);
    std::ostringstream log, coord, label, param;
    MCsampler sampler(log);
    CaptureStdout();
    maketestdata(sampler, k, numpts, type, &coord, &label, &param);
    TestData d;
    d.progress = GetCapturedStdout();

    std::istringstream params(param.str());
    std::string line;
    while (std::getline(params, line)) {
        std::istringstream fields(line);
        int index;
        char colon;
        fields >> index >> colon;
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        d.truth.push_back(values);
    }
    std::istringstream labels(label.str());
    for (int l; labels >> l;) d.labels.push_back(l);
    std::istringstream coords(coord.str());
    for (double a; coords >> a;) d.angles.push_back(a * kRadians);
    return d;
}

std::vector<double*> pointers(std::vector<double>& pairs) {
    std::vector<double*> p;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) p.push_back(&pairs[i]);
    return p;
}

// Members' data block as the minimiser sees it.
std::vector<double> block(const std::vector<double>& pairs) {
    std::vector<double> b{static_cast<double>(pairs.size() / 2)};
    b.insert(b.end(), pairs.begin(), pairs.end());
    return b;
}

typedef double (*Objective)(const gsl_vector*, void*);

double evaluate(Objective f, const std::vector<double>& x, std::vector<double>& data) {
    gsl_vector* v = gsl_vector_alloc(5);
    for (int j = 0; j < 5; ++j) gsl_vector_set(v, j, x[j]);
    const double value = f(v, data.data());
    gsl_vector_free(v);
    return value;
}

// Standard errors of the five values: square roots of the diagonal of the
// inverse Hessian of the negative log-likelihood, by second differences.
std::vector<double> standardErrors(Objective f, const std::vector<double>& x,
                                   std::vector<double>& data) {
    const double h = 1e-3;
    gsl_matrix* H = gsl_matrix_alloc(5, 5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            auto at = [&](double di, double dj) {
                std::vector<double> y = x;
                y[i] += di;
                y[j] += dj;
                return evaluate(f, y, data);
            };
            gsl_matrix_set(H, i, j, (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h));
        }
    }
    gsl_permutation* perm = gsl_permutation_alloc(5);
    gsl_matrix* inverse = gsl_matrix_alloc(5, 5);
    int sign = 0;
    gsl_linalg_LU_decomp(H, perm, &sign);
    gsl_linalg_LU_invert(H, perm, inverse);
    std::vector<double> se;
    for (int i = 0; i < 5; ++i) se.push_back(std::sqrt(gsl_matrix_get(inverse, i, i)));
    gsl_matrix_free(H);
    gsl_matrix_free(inverse);
    gsl_permutation_free(perm);
    return se;
}

double angleGap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)); }

class ClusterFit : public ::testing::Test {
protected:
    void SetUp() override { installGslErrorHandler(); }
};

struct BivariateCase {
    const char* name;
    int type;
    unsigned seed;  // chosen so randomseed draws concentrations a few thousand points pin down
};

// Fits the one cluster of a maketestdata run started from moment estimates
// and checks every value against the generating one.
void fitAndCompare(const BivariateCase& c) {
    SCOPED_TRACE(c.name);
    TestData d = generate(c.seed, 1, 2000, c.type);
    ASSERT_EQ(d.truth.size(), 1u);
    ASSERT_EQ(d.angles.size(), 4000u);
    const std::vector<double> truth = d.truth[0];

    std::vector<double*> data = pointers(d.angles);
    std::unique_ptr<BivariateCluster> cluster;
    CaptureStdout();
    if (c.type == 0) {
        cluster = std::make_unique<SineCluster>(2000, 2, 3, data.data());
    } else {
        cluster = std::make_unique<CosineCluster>(2000, 2, 3, data.data());
    }
    cluster->update_labels(d.labels, 0);
    cluster->guess_coord();
    cluster->guess_param();
    cluster->maximize();
    const std::string progress = GetCapturedStdout();
    EXPECT_EQ(progress.find("oho"), std::string::npos) << progress;

    std::vector<double> fit;
    cluster->get_clustparam(&fit);
    Objective f = c.type == 0 ? &Sine_min_f : &Cosine_min_f;
    std::vector<double> members = block(d.angles);
    // The minimiser ends at least as low as the generating values.
    EXPECT_LE(evaluate(f, fit, members), evaluate(f, truth, members));
    const std::vector<double> se = standardErrors(f, fit, members);
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_LT(se[j], 0.25);  // the data do pin the value down
        const double error = j < 3 ? std::fabs(fit[j] - truth[j]) : angleGap(fit[j], truth[j]);
        EXPECT_LT(error, 4.0 * se[j]) << "fit " << fit[j] << " truth " << truth[j];
    }
}

}  // namespace

TEST_F(ClusterFit, SineFitRecoversTheGeneratingParameters) { fitAndCompare({"sine", 0, 494}); }

TEST_F(ClusterFit, CosineFitRecoversTheGeneratingParameters) {
    fitAndCompare({"cosine", 1, 120219});
}

TEST_F(ClusterFit, LineSearchBeyondTheBoundsDoesNotEndTheRun) {
    // Seed 25 draws a concentrated cosine cluster (k1 93.9, k2 80.6); from
    // the moment estimates of 60 of its points a trial point of the line
    // search lies where the normaliser's Bessel function overflows. That point
    // counts as infinitely bad; the search goes on, its first step leaves the
    // bounds, and the cluster gets the moment estimates back.
    TestData d = generate(25, 1, 60, 1);
    ASSERT_EQ(d.angles.size(), 120u);
    std::vector<double*> data = pointers(d.angles);
    CaptureStdout();
    CosineCluster cluster(60, 2, 3, data.data());
    cluster.update_labels(d.labels, 0);
    cluster.guess_coord();
    cluster.guess_param();
    std::vector<double> start;
    cluster.get_clustparam(&start);
    EXPECT_NO_THROW(cluster.maximize());
    EXPECT_NE(GetCapturedStdout().find("oho 99.9\n"), std::string::npos);
    std::vector<double> fit;
    cluster.get_clustparam(&fit);
    gsl_vector* x = gsl_vector_alloc(5);
    for (int j = 0; j < 5; ++j) gsl_vector_set(x, j, fit[j]);
    EXPECT_EQ(cluster.checkbounds(x), 1);
    gsl_vector_free(x);
    EXPECT_LE(std::fabs(fit[3]), 3.14159265358979);
    EXPECT_LE(std::fabs(fit[4]), 3.14159265358979);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(fit[j], start[j]);
    // The process-wide handler is back: GSL errors end the run again.
    EXPECT_THROW(Cnorm(800.0, 800.0, 0.0), FatalError);
}

TEST_F(ClusterFit, VonMisesFitRecoversMeanAcrossTheTurnAndConcentration) {
    // Seed 14 draws mu = 3.138, kappa = 26.3: the members straddle +-pi.
    TestData d = generate(14, 1, 3000, 2);
    ASSERT_EQ(d.truth.size(), 1u);
    ASSERT_EQ(d.truth[0].size(), 3u);  // (kappa, 0, mu)
    const double kappa = d.truth[0][0], mu = d.truth[0][2];
    EXPECT_EQ(d.truth[0][1], 0.0);
    ASSERT_EQ(d.angles.size(), 3000u);

    CaptureStdout();
    VonmisesCluster cluster(3000, 1, 2, d.angles.data());
    GetCapturedStdout();
    cluster.update_labels(d.labels, 0);
    // The first pass takes the angles about the initial mean 0 and so sees
    // them spread round the turn; the second pass measures them about the
    // mean the first one found.
    cluster.maximize();
    EXPECT_LT(cluster.get_param(0), 2.0);
    EXPECT_LT(angleGap(cluster.get_coord(0), mu), 4.0 / std::sqrt(3000 * kappa));
    cluster.maximize();
    EXPECT_LT(angleGap(cluster.get_coord(0), mu), 4.0 / std::sqrt(3000 * kappa));
    // 1/variance estimates kappa - 1/2 for large kappa, with relative error sqrt(2/n).
    EXPECT_NEAR(cluster.get_param(0), kappa - 0.5, 4.0 * std::sqrt(2.0 / 3000) * kappa);

    double expected = 0.0;
    for (double x : d.angles) expected += dist_vmmodel(x, cluster.get_coord(0), cluster.get_param(0));
    EXPECT_DOUBLE_EQ(cluster.getdist(), expected);
}

TEST_F(ClusterFit, LabelsSelectEachClustersMembers) {
    // Three sine clusters; each fit sees only its own label's points, so the
    // fitted means sit at their own cluster's.
    TestData d = generate(98499, 3, 600, 0);
    ASSERT_EQ(d.truth.size(), 3u);
    std::vector<double*> data = pointers(d.angles);
    for (int label = 0; label < 3; ++label) {
        CaptureStdout();
        SineCluster cluster(600, 2, 3, data.data());
        cluster.update_labels(d.labels, label);
        cluster.guess_coord();
        GetCapturedStdout();
        int members = 0;
        for (int l : d.labels) members += l == label;
        int masked = 0;
        for (int m : cluster.mask) masked += m;
        EXPECT_EQ(masked, members);
        // Concentrated clusters give moment means near the true ones.
        const double k1 = d.truth[label][0], k2 = d.truth[label][1];
        if (k1 > 20 && k2 > 20) {
            EXPECT_LT(angleGap(cluster.get_coord(0), d.truth[label][3]), 0.2);
            EXPECT_LT(angleGap(cluster.get_coord(1), d.truth[label][4]), 0.2);
        }
    }
}

TEST(ClusterObjective, GradientIsThePartialDifferenceSumPlusPenalty) {
    installGslErrorHandler();
    std::vector<double> pairs{0.3, -0.5, 1.1, 0.2, -0.7, -1.9, 2.9, 3.0, 0.0, 0.4};
    std::vector<double> data = block(pairs);
    struct Model {
        Objective f;
        void (*df)(const gsl_vector*, void*, gsl_vector*);
        double (*deriv)(double, double*, double (*)(double, void*));
        double (*density)(double, double, double, double, double, double, double);
        double (*partial[5])(double, void*);
    };
    const Model models[] = {
        {&Sine_min_f, &Sine_min_df, &dSineModel, &SineModel, {&Sine_0, &Sine_1, &Sine_2, &Sine_3, &Sine_4}},
        {&Cosine_min_f, &Cosine_min_df, &dCosineModel, &CosineModel,
         {&Cosine_0, &Cosine_1, &Cosine_2, &Cosine_3, &Cosine_4}}};
    const std::vector<double> x{2.5, 3.5, -1.2, 0.4, -0.8};
    for (const Model& m : models) {
        gsl_vector* v = gsl_vector_alloc(5);
        gsl_vector* g = gsl_vector_alloc(5);
        for (int j = 0; j < 5; ++j) gsl_vector_set(v, j, x[j]);
        m.df(v, data.data(), g);
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(j);
            // The defining sum, evaluated point by point through the model's
            // own one-parameter densities: the same bits.
            double sum = 0.0;
            for (std::size_t i = 0; i < pairs.size(); i += 2) {
                double par[6];
                for (int q = 0, k = 0; q < 5; ++q)
                    if (q != j) par[k++] = x[q];
                par[4] = pairs[i];
                par[5] = pairs[i + 1];
                const double d = m.deriv(x[j], par, m.partial[j]);
                sum += -d / m.density(x[0], x[1], x[2], x[3], x[4], pairs[i], pairs[i + 1]);
            }
            if (j < 3) sum += 2.0 * x[j];
            EXPECT_EQ(gsl_vector_get(g, j), sum);
            // And a coarse central difference of the objective itself.
            std::vector<double> up = x, down = x;
            up[j] += 1e-4;
            down[j] -= 1e-4;
            const double quotient = (evaluate(m.f, up, data) - evaluate(m.f, down, data)) / 2e-4;
            EXPECT_NEAR(gsl_vector_get(g, j), quotient, 1e-4 * (1.0 + std::fabs(quotient)));
        }
        // The objective: summed -log density plus the squared concentrations.
        double expected = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            expected -= std::log(m.density(x[0], x[1], x[2], x[3], x[4], pairs[i], pairs[i + 1]));
        EXPECT_NEAR(evaluate(m.f, x, data), expected, 1e-9 * std::fabs(expected));
        gsl_vector_free(v);
        gsl_vector_free(g);
    }
}

TEST(BivariateClusterRules, CheckboundsAndPeriodicBoundary) {
    CaptureStdout();
    SineCluster c(0, 2, 3, nullptr);
    GetCapturedStdout();
    struct Case {
        double x0, x1, x2;
        int ok;
    };
    const Case cases[] = {{0, 0, 0, 1},          {100, 100, 100, 1},    {100, 100, -100, 1},
                          {100.01, 1, 1, 0},     {1, 100.01, 1, 0},     {1, 1, 100.01, 0},
                          {1, 1, -100.01, 0},    {-1e-9, 1, 1, 0},      {1, -1e-9, 1, 0},
                          {50, 50, -50, 1}};
    gsl_vector* x = gsl_vector_calloc(5);
    for (const Case& k : cases) {
        gsl_vector_set(x, 0, k.x0);
        gsl_vector_set(x, 1, k.x1);
        gsl_vector_set(x, 2, k.x2);
        EXPECT_EQ(c.checkbounds(x), k.ok) << k.x0 << " " << k.x1 << " " << k.x2;
    }
    const double wraps[][2] = {{3.5, 3.5 - 6.28318530717958},
                               {-3.5, -3.5 + 6.28318530717958},
                               {20.0, 20.0 - 3 * 6.28318530717958},
                               {3.0, 3.0},
                               {-3.14159265358979, -3.14159265358979}};
    for (const auto& w : wraps) {
        gsl_vector_set(x, 3, w[0]);
        gsl_vector_set(x, 4, -w[0]);
        c.periodicboundary(x);
        EXPECT_NEAR(gsl_vector_get(x, 3), w[1], 1e-12);
        EXPECT_NEAR(gsl_vector_get(x, 4), -w[1], 1e-12);
    }
    // A mean run far out is folded, not stepped a turn at a time forever.
    gsl_vector_set(x, 3, 1e300);
    gsl_vector_set(x, 4, -1e20);
    c.periodicboundary(x);
    EXPECT_LE(std::fabs(gsl_vector_get(x, 3)), 3.14159265358979);
    EXPECT_LE(std::fabs(gsl_vector_get(x, 4)), 3.14159265358979);
    gsl_vector_free(x);
}

TEST(BivariateClusterRules, LeavingTheBoundsEndsWithMomentEstimates) {
    installGslErrorHandler();
    // Case 1: phi spread evenly round the circle (no concentration), psi
    // tight about 1.0; started at a tiny k1, the first step drives k1 below 0.
    // Case 2: phi within +-1 of 0, psi as tight; started at k2 just under 100,
    // the step takes k2 above 100 and k1 stays positive.
    struct Case {
        double phiSpread, k1, k2, k3;
        bool aha;
    };
    const Case cases[] = {{2 * M_PI, 0.01, 50.0, 0.0, true}, {2.0, 3.0, 99.95, 0.0, false}};
    for (const Case& k : cases) {
        std::vector<double> pairs;
        for (int i = 0; i < 40; ++i) {
            pairs.push_back(-k.phiSpread / 2 + (i + 0.5) * k.phiSpread / 40);
            pairs.push_back(1.0 + 0.004 * ((i % 5) - 2));
        }
        std::vector<double*> data = pointers(pairs);
        CaptureStdout();
        SineCluster c(40, 2, 3, data.data());
        std::fill(c.mask.begin(), c.mask.end(), 1);
        c.set_param(k.k1, k.k2, k.k3);
        c.set_coord(0.0, 1.0);
        c.maximize();
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(out.find("aha ") != std::string::npos, k.aha) << out;
        ASSERT_NE(out.find("oho "), std::string::npos) << out;

        // The moment estimates, worked from the members here.
        double S1 = 0, C1 = 0, S2 = 0, C2 = 0;
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            S1 += std::sin(pairs[i]);
            C1 += std::cos(pairs[i]);
            S2 += std::sin(pairs[i + 1]);
            C2 += std::cos(pairs[i + 1]);
        }
        auto kappa = [](double R) {
            return (std::sqrt(1.46 * (1 - R * R) + 0.25) + 0.5) * R / (1 - R * R);
        };
        const double k1 = kappa(std::hypot(S1, C1) / 40), k2 = kappa(std::hypot(S2, C2) / 40);
        EXPECT_DOUBLE_EQ(c.get_param(0), k1 > 100 ? 99.9 : k1);
        EXPECT_DOUBLE_EQ(c.get_param(1), k2 > 100 ? 99.9 : k2);
        const double k3 = (k1 + k2) / 2;
        EXPECT_DOUBLE_EQ(c.get_param(2), k3 > 100 ? 99.9 : k3);
    }
}

TEST(BivariateClusterRules, EmptyOrUninitialisedClusterIsLeftUnchanged) {
    installGslErrorHandler();
    CaptureStderr();
    CaptureStdout();
    SineCluster bare;
    bare.maximize();
    CosineCluster empty(0, 2, 3, nullptr);
    empty.set_param(1.0, 2.0, 3.0);
    empty.maximize();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(GetCapturedStderr(), "Attempted to maximize cluster without initialization\n");
    EXPECT_EQ(out, "CosineCluster::init\n");  // no "::" line: nothing was fitted
    EXPECT_EQ(empty.get_param(2), 3.0);
    // Operations that need the values refuse a cluster that has none.
    EXPECT_THROW(bare.randomseed(), FatalError);
    EXPECT_THROW(bare.set_param(1, 1, 1), FatalError);
    VonmisesCluster vm;
    CaptureStderr();
    vm.maximize();
    EXPECT_EQ(GetCapturedStderr(), "Attempted to maximize cluster without initialization\n");
}

TEST(BivariateClusterRules, OutOfRangeSettersWarnAndStore) {
    CaptureStdout();
    SineCluster s(0, 2, 3, nullptr);
    CosineCluster c(0, 2, 3, nullptr);
    GetCapturedStdout();
    CaptureStderr();
    s.set_param(-1.0, 101.0, -0.5);
    s.set_coord(3.2, -3.2);
    c.set_param(1.0, 1.0, 100.5);
    EXPECT_EQ(GetCapturedStderr(),
              "First parameter out of bounds in SineModel::set_param\n"
              "Second parameter out of bounds in SineModel::set_param\n"
              "Third parameter out of bounds in SineModel::set_param\n"
              "First coordinate out of bounds in SineModel::set_coord\n"
              "Second coordinate out of bounds in SineModel::set_coord\n"
              "Third parameter out of bounds in CosineModel::set_param\n");
    EXPECT_EQ(s.get_param(0), -1.0);
    EXPECT_EQ(s.get_coord(1), -3.2);
    EXPECT_EQ(c.get_param(2), 100.5);
}

TEST(ClusterBase, GettersTrackerAndPrinting) {
    CaptureStdout();
    CosineCluster c(2, 2, 3, nullptr);
    GetCapturedStdout();
    c.param = {1.5, 2.5, -0.5};
    c.coord = {0.25, -3.0};
    EXPECT_EQ(c.testconvgd(), 0);  // against the zeroed tracker: far off
    c.settracker();
    EXPECT_EQ(c.testconvgd(), 0);
    c.updatetracker();
    EXPECT_EQ(c.testconvgd(), 1);
    // Across the turn: -3.0 and 3.2 are 0.083 apart.
    c.coord[1] = 3.2;
    EXPECT_EQ(c.testconvgd(), 1);
    c.param[0] += 0.1;  // 0.01 + 0.0069 is not below the cutoff 0.01
    EXPECT_EQ(c.testconvgd(), 0);

    c.updatebest();
    std::ostringstream out;
    c.print_params(&out);
    EXPECT_EQ(out.str(), "1.6, 2.5, -0.5, 0.25, 3.2\n");
    std::vector<double> p{9.0};
    c.get_clustparam(&p);
    EXPECT_EQ(p, (std::vector<double>{1.6, 2.5, -0.5, 0.25, 3.2}));
    EXPECT_EQ(c.get_bestparam(0), 1.6);
    EXPECT_EQ(c.get_bestcoord(1), 3.2);

    struct Bad {
        std::function<double()> get;
        const char* message;
    };
    const Bad bad[] = {{[&] { return c.get_coord(2); }, "Attempted to get coordinate outside bounds"},
                       {[&] { return c.get_bestcoord(-1); }, "Attempted to get coordinate outside bounds"},
                       {[&] { return c.get_param(3); }, "Attempted to get parameter outside bounds"},
                       {[&] { return c.get_bestparam(-1); }, "Attempted to get parameter outside bounds"}};
    for (const Bad& b : bad) {
        try {
            b.get();
            ADD_FAILURE() << "no error for " << b.message;
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), b.message);
            EXPECT_EQ(e.status(), 1);
        }
    }

    c.update_labels({3, 7}, 7);
    EXPECT_EQ(c.mask, (std::vector<int>{0, 1}));
    EXPECT_THROW(c.update_labels({7}, 7), FatalError);  // fewer labels than points
}

TEST(ClusterMoments, CircularMeansAndVonMisesConcentration) {
    struct MeanCase {
        std::vector<double> angles;
        double mean;
    };
    const MeanCase means[] = {
        {{0.5, 0.7}, 0.6},
        {{2.5, 2.7}, 2.6},      // cosine sum negative: atan + pi
        {{-2.5, -2.7}, -2.6},   // atan + pi, less a turn
        {{3.0, -3.0}, 3.14159265358979},
        {{0.2, 3.14159265358979 - 0.2}, 3.14159265358979 / 2},    // cosine sum exactly 0
        {{-0.2, -3.14159265358979 + 0.2}, -3.14159265358979 / 2},
    };
    for (const MeanCase& m : means) {
        std::vector<double> a = m.angles;
        CaptureStdout();
        VonmisesCluster c(static_cast<int>(a.size()), 1, 2, a.data());
        GetCapturedStdout();
        std::fill(c.mask.begin(), c.mask.end(), 1);
        c.guess_coord();
        EXPECT_NEAR(c.get_coord(0), m.mean, 1e-12) << m.angles[0] << " " << m.angles[1];
    }

    std::vector<double> a{1.0, 1.0001, 0.9999, -2.0, 2.0};
    CaptureStdout();
    VonmisesCluster c(5, 1, 2, a.data());
    GetCapturedStdout();
    c.mask = {1, 0, 0, 0, 0};
    c.guess_param();
    EXPECT_EQ(c.get_param(0), 100.0);  // one member
    c.mask = {1, 1, 1, 0, 0};
    c.guess_param();
    EXPECT_EQ(c.get_param(0), 99.9);  // concentrated beyond 100
    // Two members across the turn, measured about the mean pi.
    c.mask = {0, 0, 0, 1, 1};
    c.set_coord(3.14159265358979);
    c.guess_param();
    const double b1 = -2.0 + 6.28318530717958, b2 = 2.0;
    const double variance = (b1 * b1 + b2 * b2 - (b1 + b2) * (b1 + b2) / 2) / 1;
    EXPECT_DOUBLE_EQ(c.get_param(0), 1.0 / variance);

    c.settracker();
    EXPECT_EQ(c.testconvgd(), 0);
    c.updatetracker();
    EXPECT_EQ(c.testconvgd(), 1);
}

TEST(MakeTestData, CountsLayoutAndRefusals) {
    installGslErrorHandler();
    // numpts 10, k 3: 12 samples, 4 per cluster, 10 labelled points.
    TestData d = generate(7, 3, 10, 1);
    EXPECT_EQ(d.truth.size(), 3u);
    for (const auto& t : d.truth) EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(d.labels.size(), 10u);
    EXPECT_EQ(d.angles.size(), 20u);
    for (int l : d.labels) EXPECT_TRUE(l >= 0 && l < 3);
    const std::string& out = d.progress;
    EXPECT_EQ(out.find("CosineCluster::init\nCosineCluster::init\nCosineCluster::init\nhere?\n"
                       "CosineCluster::randomseed 3 2\n"),
              0u);
    EXPECT_NE(out.find("or here?\ni: 0\n1 12\n2 12\n3 12\n4 12\ni: 1\n5 12\n"), std::string::npos);
    EXPECT_NE(out.find("i: 2\n9 12\n10 12\n11 12\n12 12\n"), std::string::npos);
    EXPECT_EQ(out.find("13 12"), std::string::npos);

    // A von Mises cluster lists (kappa, 0, mu) and its draws gather at mu:
    // the sampler was handed (mu, kappa).
    TestData v = generate(9, 1, 200, 2);
    ASSERT_EQ(v.truth[0].size(), 3u);
    const double kappa = v.truth[0][0], mu = v.truth[0][2];
    ASSERT_GT(kappa, 20.0);
    for (double x : v.angles) EXPECT_LT(angleGap(x, mu), 6.0 / std::sqrt(kappa));

    std::ostringstream log, coord, label, param;
    MCsampler sampler(log);
    CaptureStdout();
    EXPECT_THROW(maketestdata(sampler, 2, 10, 3, &coord, &label, &param), FatalError);
    EXPECT_THROW(maketestdata(sampler, 0, 10, 0, &coord, &label, &param), FatalError);
    GetCapturedStdout();
    EXPECT_EQ(coord.str() + label.str() + param.str(), "");
}
