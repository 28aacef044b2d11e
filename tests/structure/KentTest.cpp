/*
 * Checks the Kent density and its sampler on the unit sphere against closed formulas, numerical
 * integrals and expected moments. The density tests evaluate KentDens in a chosen orthonormal
 * frame, and the sampler tests compare what KentSampler draws with theory or with the raw random
 * stream. Frames and draws take their numbers from the global drand48 generator, so tests that use
 * it seed it with srand48 first, and changing the order or number of calls changes the values that
 * follow.
 */
#include "structure/Kent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "GeometryTestUtil.h"

using namespace geomtest;

namespace {

// A random right-handed orthonormal frame.
void randomFrame(P3& e1, P3& e2, P3& e3) {
    e1 = unit({drand48() - 0.5, drand48() - 0.5, drand48() - 0.5});
    e2 = unit(cross(e1, {drand48() - 0.5, drand48() - 0.5, drand48() - 0.5}));
    // The cross product of two perpendicular unit vectors already has length one, so no unit() is
    // needed; the order e1, e2 makes the frame right-handed.
    e3 = cross(e1, e2);
}

// Integral of the density over the sphere in frame coordinates: midpoint
// rule in t = e1.x (dense near the mode) and in the azimuth.
double integrate(const KentDens& d, const P3& e1, const P3& e2, const P3& e3) {
    const int nt = 40000, nphi = 90;
    double sum = 0;
    for (int i = 0; i < nt; ++i) {
        // Cell midpoints keep t strictly between -1 and 1, so the square root below has a positive
        // argument.
        const double t = -1 + (i + 0.5) * 2.0 / nt;
        const double s = std::sqrt(1 - t * t);
        for (int j = 0; j < nphi; ++j) {
            const double phi = (j + 0.5) * 2 * M_PI / nphi;
            const P3 x = add(scale(e1, t), add(scale(e2, s * std::cos(phi)), scale(e3, s * std::sin(phi))));
            sum += d.dens(x.data(), false);
        }
    }
    // In t and azimuth the sphere's area element is simply dt dphi, with no sine factor, so one
    // constant cell size scales the whole sum.
    return sum * (2.0 / nt) * (2 * M_PI / nphi);
}

}  // namespace

TEST(Kent, SmallHelpers) {
    const double a[3] = {1, 2, 3}, b[3] = {-4, 0.5, 2};
    EXPECT_DOUBLE_EQ(DOT(a, b), 3.0);
    // The shortened pi is deliberate: M_PI differs from it by about 2e-11, far more than the 4
    // ULPs that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(UniformKentDens(), 1 / (4 * 3.14159265357));
    double rev[3];
    for (double tau : {-1.0, 0.0, 2.5}) {
        polar2xyz(0.0, tau, rev);
        EXPECT_EQ(rev[0], 1.0);
        EXPECT_EQ(rev[1], 0.0);
        EXPECT_EQ(rev[2], 0.0);
    }
    srand48(3);
    const double first = drand48();
    srand48(3);
    EXPECT_EQ(d_rand(), first);
}

TEST(Kent, DensityFollowsTheFormula) {
    srand48(21);
    for (int t = 0; t < 20; ++t) {
        P3 e1, e2, e3;
        randomFrame(e1, e2, e3);
        const double kappa = 3 + 60 * drand48();
        // Keeping beta below 0.45 kappa leaves kappa^2 - 4 beta^2 above 0.19 kappa^2, so the
        // logarithm in the expected constant stays finite.
        const double beta = drand48() * 0.45 * kappa;
        const KentDens d(kappa, beta, e1.data(), e2.data(), e3.data());
        // log c = log(2 pi) + kappa - 1/2 log(kappa^2 - 4 beta^2), pi = 3.14159265357
        const double logc = std::log(2 * 3.14159265357) + kappa - 0.5 * std::log(kappa * kappa - 4 * beta * beta);
        EXPECT_NEAR(d.log_c, logc, 1e-12);
        EXPECT_NEAR(d.dens(e1.data(), true), kappa - logc, 1e-12);
        const P3 x = unit({drand48() - 0.5, drand48() - 0.5, drand48() - 0.5});
        const double t2 = dot(e2, x), t3 = dot(e3, x);
        const double logf = kappa * dot(e1, x) + beta * (t2 * t2 - t3 * t3) - logc;
        EXPECT_NEAR(d.dens(x.data(), true), logf, 1e-10);
        EXPECT_NEAR(d.dens(x.data(), false), std::exp(logf), 1e-10 * std::exp(logf));
    }
}

TEST(Kent, BetaZeroIntegratesToOneForLargeKappa) {
    srand48(8);
    P3 e1, e2, e3;
    randomFrame(e1, e2, e3);
    for (double kappa : {5.0, 12.0, 40.0, 150.0}) {
        const KentDens d(kappa, 0.0, e1.data(), e2.data(), e3.data());
        // With beta zero the exact integral of this density is 1 - e^(-2 kappa). At kappa 5 that
        // misses one by about 0.00005, within the tolerance; at 0.5 it is about 0.632, hence the
        // 0.7 limit further down.
        EXPECT_NEAR(integrate(d, e1, e2, e3), 1.0, 1e-3) << kappa;
    }
    // The approximation is for large kappa; small ones visibly miss.
    const KentDens loose(0.5, 0.0, e1.data(), e2.data(), e3.data());
    EXPECT_LT(integrate(loose, e1, e2, e3), 0.7);
}

TEST(Kent, SamplerConstantsForBetaZero) {
    const double e1[3] = {1, 0, 0}, e2[3] = {0, 1, 0}, e3[3] = {0, 0, 1};
    const KentSampler s(9.0, 0.0, e1, e2, e3);
    EXPECT_EQ(s.gamma, 0.0);
    EXPECT_DOUBLE_EQ(s.lam1, 6.0);
    EXPECT_DOUBLE_EQ(s.lam2, 6.0);
    EXPECT_DOUBLE_EQ(s.c2, 0.5);
}

TEST(Kent, BetaZeroSampleFollowsTheExactMarginal) {
    // For beta = 0, t = e1.x has density kappa e^(kappa t) / (2 sinh kappa) on [-1, 1].
    srand48(1234);
    P3 e1, e2, e3;
    randomFrame(e1, e2, e3);
    const double kappa = 10;
    const KentSampler s(kappa, 0.0, e1.data(), e2.data(), e3.data());
    const int n = 40000;
    const double cuts[] = {0.6, 0.8, 0.9, 0.95, 0.98};
    int above[5] = {};
    for (int i = 0; i < n; ++i) {
        double x[3];
        s.sample(x);
        const double t = DOT(e1.data(), x);
        for (int c = 0; c < 5; ++c) above[c] += t > cuts[c];
    }
    for (int c = 0; c < 5; ++c) {
        // Integrates the marginal from the cut to 1. For the cut 0.9 this gives about 0.632, and
        // with 40000 draws five standard deviations are about 0.012.
        const double p = (std::exp(kappa) - std::exp(kappa * cuts[c])) / (2 * std::sinh(kappa));
        const double sd = std::sqrt(p * (1 - p) / n);
        EXPECT_NEAR(above[c] / double(n), p, 5 * sd) << cuts[c];
    }
}

TEST(Kent, SampleCentresOnGamma1AndSpreadsAlongGamma2) {
    srand48(99);
    P3 e1, e2, e3;
    randomFrame(e1, e2, e3);
    const double kappa = 200, beta = 60;
    const KentSampler s(kappa, beta, e1.data(), e2.data(), e3.data());
    const int n = 50000;
    P3 mean = {0, 0, 0};
    double var2 = 0, var3 = 0;
    for (int i = 0; i < n; ++i) {
        double x[3];
        s.sample(x);
        const P3 p = {x[0], x[1], x[2]};
        EXPECT_NEAR(norm(p), 1.0, 1e-6);
        mean = add(mean, p);
        var2 += dot(e2, p) * dot(e2, p);
        var3 += dot(e3, p) * dot(e3, p);
    }
    var2 /= n;
    var3 /= n;
    // fmin guards acos against a dot product that rounding pushes just above one, which would give
    // NaN.
    EXPECT_LT(std::acos(std::fmin(1.0, dot(unit(mean), e1))), 0.005);
    // The limiting variances are 1/80 and 1/320, a ratio of four, so a factor of two leaves ample
    // room for noise.
    EXPECT_GT(var2, 2 * var3);
    // Large-kappa limit: normal along e2 and e3 with variances 1/(kappa -+ 2 beta).
    EXPECT_NEAR(var2 * (kappa - 2 * beta), 1.0, 0.1);
    EXPECT_NEAR(var3 * (kappa + 2 * beta), 1.0, 0.1);
}

TEST(Kent, EachSampleTakesFourPerAttemptPlusTwo) {
    const double e1[3] = {0, 0, 1}, e2[3] = {1, 0, 0}, e3[3] = {0, 1, 0};
    const KentSampler s(30.0, 14.0, e1, e2, e3);  // oval enough that attempts get rejected
    const int pool = 200000;
    srand48(42);
    std::vector<double> seq(pool);
    for (double& v : seq) v = drand48();

    srand48(42);
    std::size_t used = 0;
    bool sawRejection = false;
    for (int call = 0; call < 500; ++call) {
        double x[3];
        s.sample(x);
        // Where the generator stands now tells how many values the call took.
        const double next = drand48();
        // Reseeding made the sampler replay seq, so the position of next shows how far it read.
        // Reading next consumed one value too, which is why used moves to at + 1.
        std::size_t at = used;
        while (at < seq.size() && seq[at] != next) ++at;
        ASSERT_LT(at, seq.size());
        const std::size_t took = at - used;
        ASSERT_GE(took, 6u);
        // One attempt takes 4 + 2 = 6 values, two take 10, so the remainder by four is 2 however
        // many attempts are rejected.
        ASSERT_EQ(took % 4, 2u) << "call " << call;
        sawRejection |= took > 6;
        used = at + 1;
    }
    EXPECT_TRUE(sawRejection);
}

TEST(Kent, SameSeedSameVectors) {
    const double e1[3] = {0, 1, 0}, e2[3] = {0, 0, 1}, e3[3] = {1, 0, 0};
    const KentSampler s(25.0, 5.0, e1, e2, e3);
    double a[10][3], b[10][3];
    srand48(7);
    for (auto& x : a) s.sample(x);
    srand48(7);
    for (auto& x : b) s.sample(x);
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a[i][k], b[i][k]);
}
