// Inverse-CDF angle draws: seeded samples against CDFs worked out by brute-force
// quadrature of the joint densities (Kolmogorov-Smirnov), the bisection's
// integration bound, its log lines and the parameter checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gsl/gsl_sf_bessel.h>

#include "common/FatalError.h"
#include "structure/CosineModel.h"
#include "structure/GslErrorHandler.h"
#include "structure/MCsampler.h"
#include "structure/SineModel.h"
#include "structure/VonMises.h"

namespace {

const double kPi = 3.141592653589793;

// CDF on [-pi, pi] of an unnormalised density, tabulated by the trapezoid rule
// and normalised by its own total, read back by linear interpolation.
class TabulatedCdf {
public:
    // The density needs no normalisation, because the table is divided by its own total. It is
    // evaluated n + 1 times here and not kept, so the callable may refer to locals of the caller.
    TabulatedCdf(const std::function<double(double)>& density, int n = 4000)
        : mStep(2.0 * kPi / n), mCdf(n + 1, 0.0) {
        double previous = density(-kPi);
        for (int i = 1; i <= n; ++i) {
            const double value = density(-kPi + i * mStep);
            mCdf[i] = mCdf[i - 1] + 0.5 * (previous + value) * mStep;
            previous = value;
        }
        // Dividing by the last element in place works because that element is itself changed only
        // in the final step of the loop.
        for (double& c : mCdf) c /= mCdf.back();
    }
    double operator()(double x) const {
        const double t = (x + kPi) / mStep;
        // The upper clamp matters at x = pi: with n = 4000, t is 4000, but i stays at 3999 so that
        // mCdf[i + 1] exists, and the interpolation returns the last entry.
        const int i = std::min(std::max(static_cast<int>(t), 0), static_cast<int>(mCdf.size()) - 2);
        return mCdf[i] + (t - i) * (mCdf[i + 1] - mCdf[i]);
    }

private:
    double mStep;
    std::vector<double> mCdf;
};

// Largest distance between the empirical CDF of values already mapped through
// their CDF and the uniform CDF.
double ksStatistic(std::vector<double> u) {
    std::sort(u.begin(), u.end());
    const double n = static_cast<double>(u.size());
    double d = 0.0;
    // The empirical CDF jumps from i/n to (i + 1)/n at u[i], so both sides of each step are
    // measured. For the values 0.2 and 0.9 the distances are 0.3 and 0.2, then 0.1 and 0.4, and
    // the result is 0.4.
    for (std::size_t i = 0; i < u.size(); ++i)
        d = std::max({d, (i + 1) / n - u[i], u[i] - i / n});
    return d;
}

// Critical value at the 0.001 level.
double ksCritical(std::size_t n) { return 1.95 / std::sqrt(static_cast<double>(n)); }

int countLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Gives each test an empty log and a sampler that writes to it; gtest builds a new fixture object
// per test, so line counts do not carry over.
class MCsamplerDraws : public ::testing::Test {
protected:
    void SetUp() override {
        installGslErrorHandler();
        // In glibc rand() and random() share one generator, so this seed also fixes the targets
        // that a later test takes from std::rand().
        srandom(20240611);
    }
    // Must stay declared before sampler, which is constructed from it.
    std::ostringstream log;
    MCsampler sampler{log};
};

}  // namespace

TEST_F(MCsamplerDraws, VonMisesDrawsFollowTheirDistribution) {
    for (const std::vector<double>& params :
         {std::vector<double>{1.0, 4.0}, {-2.8, 15.0}, {0.5, 0.01}}) {
        const TabulatedCdf cdf([&](double x) { return std::exp(params[1] * std::cos(x - params[0])); });
        std::vector<double> u;
        double meanCos = 0.0;
        for (int i = 0; i < 400; ++i) {
            // The start value lies outside the circle, so a draw that never wrote x would fail the
            // range checks.
            double x = 99.0;
            sampler.sample1Dpdf(&x, params, 0);
            ASSERT_GE(x, -kPi);
            ASSERT_LE(x, kPi);
            // A value mapped through its own CDF is uniform on 0 to 1 if the draw is right, which
            // is what ksStatistic expects. For 400 draws the critical value is 1.95 / 20 = 0.0975.
            u.push_back(cdf(x));
            meanCos += std::cos(x - params[0]) / 400;
        }
        EXPECT_LT(ksStatistic(u), ksCritical(u.size())) << params[0] << " " << params[1];
        // Mean resultant length I1/I0: near 1 for a tight cluster, near 0 for a flat one.
        EXPECT_NEAR(meanCos, gsl_sf_bessel_I1(params[1]) / gsl_sf_bessel_I0(params[1]), 0.08);
    }
    // Two lines per draw, three parameter sets, 400 draws each.
    EXPECT_EQ(countLines(log.str()), 2 * 3 * 400);
}

TEST_F(MCsamplerDraws, BivariateDrawsFollowTheJointDistribution) {
    struct Case {
        int type;
        std::vector<double> params;
    };
    // The cosine set has k3 > k2: for phi near mu the conditional mean of psi
    // lies on the far side of the circle.
    const Case cases[] = {{0, {5.0, 3.0, 2.0, -1.2, 2.5}},
                          {0, {1.5, 0.8, 2.4, 2.9, -3.0}},
                          {1, {4.0, 1.0, 3.0, -1.0, 0.5}},
                          {1, {2.0, 6.0, 1.5, 2.0, -2.9}}};
    for (const Case& c : cases) {
        const std::vector<double>& p = c.params;
        auto joint = [&](double phi, double psi) {
            return c.type == 0 ? SineModel(p[0], p[1], p[2], p[3], p[4], phi, psi)
                               : CosineModel(p[0], p[1], p[2], p[3], p[4], phi, psi);
        };
        // Sums the joint density at 400 equally spaced psi values. The step width is left out
        // because a constant factor cancels when TabulatedCdf normalises.
        auto integrateOverPsi = [&](double phi) {
            double s = 0.0;
            for (int j = 0; j < 400; ++j) s += joint(phi, -kPi + j * 2.0 * kPi / 400);
            return s;
        };
        const TabulatedCdf phiCdf(integrateOverPsi, 2000);

        std::vector<double> uPhi, uPsi;
        for (int i = 0; i < 300; ++i) {
            double angles[2] = {99.0, 99.0};
            sampler.sample2Dpdf(angles, p, c.type);
            uPhi.push_back(phiCdf(angles[0]));
            // psi given the drawn phi, from the joint alone.
            const TabulatedCdf psiCdf([&](double psi) { return joint(angles[0], psi); }, 1000);
            // The conditional density changes with phi, so its table is rebuilt for each draw.
            // Mapping every psi through its own CDF lets all 300 be tested together against one
            // uniform distribution.
            uPsi.push_back(psiCdf(angles[1]));
        }
        EXPECT_LT(ksStatistic(uPhi), ksCritical(uPhi.size())) << "phi, type " << c.type;
        EXPECT_LT(ksStatistic(uPsi), ksCritical(uPsi.size())) << "psi, type " << c.type;
    }
}

TEST_F(MCsamplerDraws, EveryDrawLandsOnItsTargetWithinTheIntegrationBound) {
    double vm[2] = {1.0, 4.0};
    // The sixth entry is the phi that the conditional density is held at; the marginal uses the
    // same array with a length of five.
    double sine[6] = {5.0, 3.0, 2.0, -1.2, 2.5, 0.7};
    double cosine[6] = {4.0, 1.0, 3.0, -1.0, 0.5, -2.0};
    struct Density {
        AngularDensity f;
        double* p;
        std::size_t n;
    };
    const Density densities[] = {{&VonmisesSampler, vm, 2},
                                 {&Sine_Marginal_Phi, sine, 5},
                                 {&Sine_Conditional_Psi, sine, 6},
                                 {&Cosine_Marginal_Phi, cosine, 5},
                                 {&Cosine_Conditional_Psi, cosine, 6}};
    for (const Density& d : densities) {
        // A finer table than elsewhere, since the draws are compared with it to 1e-5 and not just
        // statistically.
        const TabulatedCdf cdf([&](double x) { return d.f(x, d.p); }, 20000);
        for (int i = 0; i < 50; ++i) {
            const double u = static_cast<double>(std::rand()) / 2147483647.0;
            const InverseCdfDraw draw = sampler.invertCdf(-kPi, kPi, u, d.p, d.n, d.f);
            EXPECT_GE(draw.integrations, 1);
            EXPECT_LE(draw.integrations, 32);
            EXPECT_NEAR(cdf(draw.x), u, 1e-5);
        }
    }
}

TEST_F(MCsamplerDraws, BisectionStopsAfterThirtyTwoIntegrationsWhenTheTargetIsOutOfReach) {
    // Half the mass of a von Mises density: F never comes near u = 0.9.
    auto half = [](double x, void* p) { return 0.5 * VonmisesSampler(x, p); };
    double vm[2] = {0.0, 1.0};
    const InverseCdfDraw draw = sampler.invertCdf(-kPi, kPi, 0.9, vm, 2, half);
    // The interval is halved around 0, pi/2, 3 pi/4 and so on, moving right while F stays below
    // 0.9. That leaves x within about 1e-9 of pi, where F has reached the whole mass of 0.5.
    EXPECT_EQ(draw.integrations, 32);
    EXPECT_NEAR(draw.x, kPi, 1e-8);
    EXPECT_NEAR(draw.F, 0.5, 1e-6);
}

TEST_F(MCsamplerDraws, TargetAtTheFirstIntegralReturnsTheNextBisectionPoint) {
    double vm[2] = {1.0, 4.0};
    // Zero is the midpoint of the interval, so f0 is the first integral that the bisection
    // computes. The 200000 steps keep the table's error well below the 5e-9 offsets used next.
    const double f0 = TabulatedCdf([&](double x) { return VonmisesSampler(x, vm); }, 200000)(0.0);
    InverseCdfDraw above = sampler.invertCdf(-kPi, kPi, f0 + 5e-9, vm, 2, &VonmisesSampler);
    EXPECT_EQ(above.integrations, 1);
    // The search stops after one integration, but x has already moved on to the midpoint of the
    // half that holds the target: right for a target above F(0), left for one below.
    EXPECT_DOUBLE_EQ(above.x, kPi / 2);
    InverseCdfDraw below = sampler.invertCdf(-kPi, kPi, f0 - 5e-9, vm, 2, &VonmisesSampler);
    EXPECT_EQ(below.integrations, 1);
    EXPECT_DOUBLE_EQ(below.x, -kPi / 2);
}

TEST_F(MCsamplerDraws, EachDrawLogsItsParametersAndItsResult) {
    double x = 0.0;
    sampler.sample1Dpdf(&x, {1.0, 4.0}, 0);
    std::istringstream lines(log.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "1 4");
    std::istringstream result(second);
    double loggedX = 0.0, u = 0.0, F = 0.0;
    result >> loggedX >> u >> F;
    // The log prints six significant digits, so the value read back can only match x to a relative
    // 1e-5.
    EXPECT_NEAR(loggedX, x, 1e-5 * std::max(1.0, std::fabs(x)));
    EXPECT_NEAR(F, u, 1e-6);

    // Empties the log so that the count at the end covers the bivariate draw alone.
    log.str("");
    double angles[2];
    sampler.sample2Dpdf(angles, {5.0, 3.0, 2.0, -1.2, 2.5}, 0);
    std::istringstream pair(log.str());
    std::getline(pair, first);
    EXPECT_EQ(first, "5 3 2 -1.2 2.5");
    std::getline(pair, second);
    std::getline(pair, first);
    EXPECT_EQ(first, "5 3 2 -1.2 2.5");  // phi, the sixth entry, is not printed
    // Phi and psi are drawn in turn, and each writes a parameter line and a result line.
    EXPECT_EQ(countLines(log.str()), 4);
}

TEST_F(MCsamplerDraws, DrawIsReproducibleFromTheSeedOfRandom) {
    double a[2], b[2];
    srandom(77);
    sampler.sample2Dpdf(a, {4.0, 1.0, 3.0, -1.0, 0.5}, 1);
    srandom(77);
    sampler.sample2Dpdf(b, {4.0, 1.0, 3.0, -1.0, 0.5}, 1);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

TEST_F(MCsamplerDraws, ParameterVectorIsCheckedBeforeTheDraw) {
    double x = 0.0;
    double pair[2] = {0.0, 0.0};
    const std::vector<double> empty;
    EXPECT_THROW(sampler.sample1Dpdf(&x, empty, 0), FatalError);
    EXPECT_THROW(sampler.sample1Dpdf(&x, {1.0, 2.0, 3.0, 4.0, 5.0}, 0), FatalError);
    EXPECT_THROW(sampler.sample1Dpdf(&x, {1.0, -2.0}, 0), FatalError);
    EXPECT_THROW(sampler.sample1Dpdf(&x, {NAN, 2.0}, 0), FatalError);
    EXPECT_THROW(sampler.sample2Dpdf(pair, empty, 0), FatalError);
    EXPECT_THROW(sampler.sample2Dpdf(pair, {1.0, 2.0}, 1), FatalError);
    EXPECT_THROW(sampler.sample2Dpdf(pair, {0.0, 3.0, 1.0, 0.0, 0.0}, 0), FatalError);
    EXPECT_THROW(sampler.sample2Dpdf(pair, {2.0, 3.0, INFINITY, 0.0, 0.0}, 1), FatalError);
    EXPECT_EQ(log.str(), "");  // refused before anything was drawn or printed
    try {
        sampler.sample2Dpdf(pair, empty, 0);
    } catch (const FatalError& e) {
        EXPECT_EQ(e.status(), 1);
        EXPECT_EQ(std::string(e.what()), "angle sampler: a bivariate draw needs 5 cluster parameters, got 0 ()");
    }
}

TEST(GslErrorHandler, GslFailureBecomesAFatalErrorWithGslsReason) {
    installGslErrorHandler();
    std::ostringstream log;
    MCsampler sampler(log);
    double x = 0.0;
    // I0(2000) overflows a double.
    try {
        // I0 grows roughly like e^kappa, and a double ends near e^709, so evaluating it for this
        // concentration raises the GSL error on the way to a draw.
        sampler.sample1Dpdf(&x, {0.0, 2000.0}, 0);
        FAIL() << "expected a FatalError";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.status(), 1);
        const std::string what = e.what();
        // With a start position of 0, rfind can only match at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(what.rfind("gsl: ", 0), 0u) << what;
        EXPECT_NE(what.find("overflow"), std::string::npos) << what;
    }
}
