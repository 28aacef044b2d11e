// Angular densities checked against brute-force quadrature on a periodic grid
// (the trapezoid rule is spectrally accurate for smooth periodic integrands),
// independent of the closed forms and of GSL's quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <gsl/gsl_sf_bessel.h>

#include "structure/AngularDistance.h"
#include "structure/CosineModel.h"
#include "structure/GslErrorHandler.h"
#include "structure/SineModel.h"
#include "structure/VonMises.h"

namespace {

const double kPi = 3.141592653589793;

// Adds f at n equally spaced points from -pi up to, but not including, +pi, and multiplies by the
// spacing. The end point is left out because a periodic f has the same value there as at -pi, so
// adding it would count one point twice. With n = 4 the samples are -pi, -pi/2, 0 and pi/2.
double periodicIntegral(const std::function<double(double)>& f, int n = 2000) {
    const double h = 2.0 * kPi / n;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += f(-kPi + i * h);
    return sum * h;
}

// k1 and mu belong to phi, k2 and nu to psi, and k3 couples the two angles.
struct Bivariate {
    double k1, k2, k3, mu, nu;  // k3 is lambda for the sine model
};

// Includes sets whose coupling exceeds k2 (cosine: k3 cos a > k2 for some a;
// sine: a bimodal marginal) and means that wrap around +-pi.
const Bivariate kModels[] = {
    {5.0, 3.0, 2.0, -1.2, 2.5},
    {1.5, 0.8, 2.4, 2.9, -3.0},
    {10.0, 12.0, 0.5, 0.3, -0.7},
    {2.0, 1.0, 0.0, 0.0, 0.0},
};

class AngularDensities : public ::testing::Test {
protected:
    void SetUp() override { installGslErrorHandler(); }
};

}  // namespace

// With k3 = 0 the joint density splits into two von Mises densities, each with normaliser 1 / (2
// pi I0(k)). The ratio is compared with 1 because the normalisers get tiny: I0(60) is about 6e24,
// so an absolute tolerance would accept almost anything.
TEST_F(AngularDensities, SineNormaliserWithoutCouplingIsProductOfVonMisesNormalisers) {
    for (double k1 : {0.3, 2.0, 25.0}) {
        for (double k2 : {0.7, 4.0, 60.0}) {
            const double expected =
                1.0 / (4.0 * kPi * kPi * gsl_sf_bessel_I0(k1) * gsl_sf_bessel_I0(k2));
            EXPECT_NEAR(SineCnorm(k1, k2, 0.0) / expected, 1.0, 1e-13) << k1 << " " << k2;
        }
    }
}

TEST_F(AngularDensities, JointDensitiesIntegrateToOneOverTheTorus) {
    for (const Bivariate& m : kModels) {
        // Nests two one-dimensional integrals: the outer one fixes phi, the inner one sums over
        // psi. 400 points per axis mean 160,000 density calls per model, against 4 million with
        // the default grid.
        auto over = [&](auto density) {
            return periodicIntegral([&](double phi) {
                return periodicIntegral([&](double psi) { return density(phi, psi); }, 400);
            }, 400);
        };
        EXPECT_NEAR(over([&](double phi, double psi) {
                        return SineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi);
                    }),
                    1.0, 1e-9);
        EXPECT_NEAR(over([&](double phi, double psi) {
                        return CosineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi);
                    }),
                    1.0, 1e-9);
    }
}

TEST_F(AngularDensities, MarginalsAreJointIntegratedOverPsiAndIntegrateToOne) {
    for (const Bivariate& m : kModels) {
        // The array order k1, k2, k3, mu, nu matters, since the marginals tell the parameters
        // apart by position only.
        double p[5] = {m.k1, m.k2, m.k3, m.mu, m.nu};
        EXPECT_NEAR(periodicIntegral([&](double phi) { return Sine_Marginal_Phi(phi, p); }), 1.0,
                    1e-10);
        EXPECT_NEAR(periodicIntegral([&](double phi) { return Cosine_Marginal_Phi(phi, p); }), 1.0,
                    1e-10);
        for (double phi : {-3.0, -1.0, 0.2, 1.9, 3.1}) {
            const double sine = periodicIntegral(
                [&](double psi) { return SineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi); });
            const double cosine = periodicIntegral(
                [&](double psi) { return CosineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi); });
            EXPECT_NEAR(Sine_Marginal_Phi(phi, p) / sine, 1.0, 1e-10);
            EXPECT_NEAR(Cosine_Marginal_Phi(phi, p) / cosine, 1.0, 1e-10);
        }
    }
}

TEST_F(AngularDensities, ConditionalsAreJointOverMarginal) {
    for (const Bivariate& m : kModels) {
        // phi = mu is included because the sine coupling, k3 sin(phi - mu) sin(psi - nu), vanishes
        // there.
        for (double phi : {-3.0, -1.0, m.mu, 0.2, 1.9, 3.1}) {
            // The conditionals need the fixed phi as a sixth entry; the marginals take the same
            // array but get phi as their argument.
            double p[6] = {m.k1, m.k2, m.k3, m.mu, m.nu, phi};
            EXPECT_NEAR(periodicIntegral([&](double psi) { return Sine_Conditional_Psi(psi, p); }),
                        1.0, 1e-10);
            EXPECT_NEAR(
                periodicIntegral([&](double psi) { return Cosine_Conditional_Psi(psi, p); }), 1.0,
                1e-10);
            for (double psi : {-2.5, -0.4, 0.0, 1.3, 3.0}) {
                const double sine = SineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi) /
                                    Sine_Marginal_Phi(phi, p);
                const double cosine = CosineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi) /
                                      Cosine_Marginal_Phi(phi, p);
                EXPECT_NEAR(Sine_Conditional_Psi(psi, p) / sine, 1.0, 1e-10)
                    << "sine phi=" << phi << " psi=" << psi;
                EXPECT_NEAR(Cosine_Conditional_Psi(psi, p) / cosine, 1.0, 1e-10)
                    << "cosine phi=" << phi << " psi=" << psi;
            }
        }
    }
}

TEST_F(AngularDensities, SineConditionalAtTheMeanIsVonMisesWithConcentrationK2) {
    // The last entry, phi, equals mu = -1.2, so the coupling term is zero and the k1 factor
    // cancels against the marginal. What remains is a von Mises density in psi about nu = 2.5 with
    // concentration 3.
    double p[6] = {5.0, 3.0, 2.0, -1.2, 2.5, -1.2};
    for (double psi : {-1.0, 0.5, 2.5})
        EXPECT_NEAR(Sine_Conditional_Psi(psi, p), VonMisesPDF(psi, 2.5, 3.0), 1e-15);
}

TEST_F(AngularDensities, VonMisesDensitiesIntegrateToOne) {
    // Zero is the flat case: exp(0) and I0(0) are both 1, so the density is 1 / (2 pi) everywhere.
    for (double kappa : {0.0, 0.5, 4.0, 80.0}) {
        double p[2] = {1.0, kappa};
        // The first constant set's short e and 2 pi move the mass by ~1e-11.
        EXPECT_NEAR(periodicIntegral([&](double x) { return VonmisesSampler(x, p); }), 1.0, 1e-9);
        EXPECT_NEAR(periodicIntegral([&](double x) { return VonMisesPDF(x, 1.0, kappa); }), 1.0,
                    1e-12);
        EXPECT_NEAR(dist_vmmodel(0.3, 1.0, kappa), -std::log(VonmisesModel(0.3, 1.0, kappa)),
                    1e-9);
    }
}

TEST_F(AngularDensities, LogDensitiesAndParameterFormsAgreeWithTheDensity) {
    // The five parameters of this set all differ, so a form that reads its slots in the wrong
    // order gives a different value.
    const Bivariate m = kModels[1];
    const double phi = 0.4, psi = -2.2;
    const double all[5] = {m.k1, m.k2, m.k3, m.mu, m.nu};
    const double sine = SineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi);
    const double cosine = CosineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi);
    EXPECT_NEAR(lgSineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi), std::log(sine), 1e-12);
    EXPECT_NEAR(dist_sinmodel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi), -std::log(sine), 1e-12);
    EXPECT_NEAR(lgCosineModel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi), std::log(cosine), 1e-12);
    EXPECT_NEAR(dist_cosmodel(m.k1, m.k2, m.k3, m.mu, m.nu, phi, psi), -std::log(cosine), 1e-12);

    // Form k takes parameter k as its variable and the others through the pointer, the function
    // shape GSL's integrators call.
    double (*const sineForms[5])(double, void*) = {Sine_0, Sine_1, Sine_2, Sine_3, Sine_4};
    double (*const cosineForms[5])(double, void*) = {Cosine_0, Cosine_1, Cosine_2, Cosine_3,
                                                     Cosine_4};
    for (int k = 0; k < 5; ++k) {
        double rest[6];
        // Closes the gap left by parameter k, as j advances only on a copy. For k = 2, rest
        // becomes k1, k2, mu, nu, phi, psi.
        for (int i = 0, j = 0; i < 5; ++i)
            if (i != k) rest[j++] = all[i];
        rest[4] = phi;
        rest[5] = psi;
        EXPECT_DOUBLE_EQ(sineForms[k](all[k], rest), sine) << "Sine_" << k;
        EXPECT_DOUBLE_EQ(cosineForms[k](all[k], rest), cosine) << "Cosine_" << k;
    }
}

TEST_F(AngularDensities, NormalisersAreCachedOnTheConcentrationsOnly) {
    // Fills the cache for exactly these concentrations, so the value planted next is stored under
    // the key that the following call looks up.
    SineCnorm(5.0, 3.0, 2.0);
    // A planted value shows whether the next call recomputed the series.
    sineNormCache().oldSc = 0.5;
    EXPECT_DOUBLE_EQ(SineModel(5.0, 3.0, 2.0, 0.7, -0.1, 0.0, 0.0),
                     0.5 * std::exp(5.0 * std::cos(-0.7) + 3.0 * std::cos(0.1) +
                                    2.0 * std::sin(-0.7) * std::sin(0.1)));
    EXPECT_EQ(sineNormCache().oldSc, 0.5);
    // Changing k1 alone must refresh both key and constant; it also clears the planted value,
    // which later calls with the old key would otherwise reuse.
    SineModel(5.5, 3.0, 2.0, 0.7, -0.1, 0.0, 0.0);
    EXPECT_EQ(sineNormCache().oldSk1, 5.5);
    EXPECT_NE(sineNormCache().oldSc, 0.5);

    // Here the density fills the cache and the marginal reads it, which shows that both share one
    // normaliser.
    CosineModel(4.0, 1.0, 3.0, 0.0, 0.0, 0.0, 0.0);
    cosineNormCache().oldc = 0.25;
    double p[5] = {4.0, 1.0, 3.0, 2.0, 1.0};
    const double a = 0.3 - 2.0;
    // Integrating psi out gives 2 pi I0(r) with r² = k2² + k3² - 2 k2 k3 cos(a), here 1 + 9 - 6
    // cos(a), times the planted 0.25.
    EXPECT_DOUBLE_EQ(Cosine_Marginal_Phi(0.3, p),
                     2.0 * 0.25 * kPi * gsl_sf_bessel_I0(std::sqrt(1.0 + 9.0 - 6.0 * std::cos(a))) *
                         std::pow(2.718281828459045, 4.0 * std::cos(a)));
    CosineModel(4.0, 1.0, 3.5, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(cosineNormCache().oldk3, 3.5);
    EXPECT_NE(cosineNormCache().oldc, 0.25);
}

TEST(AngularHelpers, FactorialAndBinomial) {
    // Negative arguments yield 1, like zero, instead of failing.
    EXPECT_EQ(factorial(-2), 1.0);
    EXPECT_EQ(factorial(0), 1.0);
    EXPECT_EQ(factorial(10), 3628800.0);
    EXPECT_EQ(binomial(10, 3), 120.0);
    EXPECT_EQ(binomial(8, 4), 70.0);
}

TEST(AngularHelpers, PeriodicDistances) {
    // 3 and -3 lie 6 apart directly but only about 0.283 across the ±pi seam; both argument orders
    // must give the shorter way.
    EXPECT_NEAR(getmindist(3.0, -3.0), 6.28318530717958 - 6.0, 1e-15);
    EXPECT_NEAR(getmindist(-3.0, 3.0), 6.28318530717958 - 6.0, 1e-15);
    EXPECT_DOUBLE_EQ(getmindist(0.5, -0.25), 0.75);
    // The euclid forms return squares without a root: 0.75² = 0.5625 in one dimension, and the sum
    // over both angle pairs in two.
    EXPECT_DOUBLE_EQ(per2Pi_euclid1d(0.5, -0.25), 0.5625);
    EXPECT_NEAR(per2Pi_euclid2d(3.0, -3.0, 0.5, -0.25),
                std::pow(6.28318530717958 - 6.0, 2) + 0.5625, 1e-15);
}
