/*
 * Evaluates a sine-coupled density of two angles in radians, with its logarithm, the marginal of
 * phi and the conditional of psi. The joint density is the exponential of sineExponent times a
 * normaliser that SineCnorm sums as a Bessel series. The last normaliser sits in a single
 * process-wide cache entry without a lock, so calls must not overlap across threads.
 */
#include "structure/SineModel.h"

#include <cmath>

#include <gsl/gsl_sf_bessel.h>

// A double holds the largest value needed here, 158! from the last term of the series; an int
// would overflow at 13!.
double factorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

double binomial(int a, int b) { return factorial(a) / (factorial(b) * factorial(a - b)); }

SineNormCache& sineNormCache() {
    static SineNormCache cache;
    return cache;
}

// Stores the arguments and the result in the cache, replacing the previous entry. With lambda 0
// only the first term counts, leaving the normaliser of two independent angles.
double SineCnorm(double k1, double k2, double lambda) {
    SineNormCache& cache = sineNormCache();
    cache.oldSk1 = k1;
    cache.oldSk2 = k2;
    cache.oldSlambda = lambda;

    double sum = 0.0;
    for (int i = 0; i < 80; ++i) {
        const double bessel = gsl_sf_bessel_In(i, k1) * gsl_sf_bessel_In(i, k2);
        // For k1 = k2 = 1, lambda = 2 and i = 1 the factor before the Bessel product is 2 * 4 / 4
        // = 2.
        sum += binomial(2 * i, i) * std::pow(lambda, 2 * i) / std::pow(4.0 * k1 * k2, i) * bessel;
        // The stop test weighs the Bessel product alone against the running sum.
        if (bessel / sum <= 1e-16) break;
    }
    const double c = 1.0 / (39.47841760435744 * sum);
    cache.oldSc = c;
    return c;
}

namespace {

// The cached normaliser when (k1, k2, lambda) match the cache exactly.
double sineNormaliser(double k1, double k2, double lambda) {
    const SineNormCache& cache = sineNormCache();
    // Exact equality is enough: repeated calls that change only mu, nu, phi or psi pass identical
    // values and skip the series.
    if (cache.oldSk1 == k1 && cache.oldSk2 == k2 && cache.oldSlambda == lambda) return cache.oldSc;
    return SineCnorm(k1, k2, lambda);
}

double sineExponent(double k1, double k2, double lambda, double mu, double nu, double phi,
                    double psi) {
    const double a = phi - mu;
    const double b = psi - nu;
    return k1 * std::cos(a) + k2 * std::cos(b) + lambda * std::sin(a) * std::sin(b);
}

// Sine_k: parameter k from x, the other four, phi and psi from p.
template <int k>
double sineWithParameter(double x, void* p) {
    const double* q = static_cast<const double*>(p);
    double par[5];
    // For k = 2, x becomes lambda, q[0] and q[1] fill k1 and k2, and q[2] and q[3] fill mu and nu.
    for (int i = 0, j = 0; i < 5; ++i) par[i] = (i == k) ? x : q[j++];
    return SineModel(par[0], par[1], par[2], par[3], par[4], q[4], q[5]);
}

}  // namespace

double lgSineModel(double k1, double k2, double lambda, double mu, double nu, double phi,
                   double psi) {
    // Adding logarithms avoids forming the exponential, which would overflow for large k1 and k2.
    return std::log(sineNormaliser(k1, k2, lambda)) +
           sineExponent(k1, k2, lambda, mu, nu, phi, psi);
}

double dist_sinmodel(double k1, double k2, double lambda, double mu, double nu, double phi,
                     double psi) {
    return -lgSineModel(k1, k2, lambda, mu, nu, phi, psi);
}

double SineModel(double k1, double k2, double lambda, double mu, double nu, double phi,
                 double psi) {
    const double e = sineExponent(k1, k2, lambda, mu, nu, phi, psi);
    return std::pow(2.718281828459045, e) * sineNormaliser(k1, k2, lambda);
}

// These wrappers have the signature GSL expects of a function of one variable. p holds six
// doubles, leaving out the parameter that x replaces. Sine_0 to Sine_2 change the cache key with
// x, while Sine_3 and Sine_4 keep reusing the normaliser.
double Sine_0(double x, void* p) { return sineWithParameter<0>(x, p); }
double Sine_1(double x, void* p) { return sineWithParameter<1>(x, p); }
double Sine_2(double x, void* p) { return sineWithParameter<2>(x, p); }
double Sine_3(double x, void* p) { return sineWithParameter<3>(x, p); }
double Sine_4(double x, void* p) { return sineWithParameter<4>(x, p); }

// Integrating psi over a full turn gives 2 pi times I0 of the combined amplitude. Unlike the
// wrappers above, p starts with k1, k2, lambda and mu in full.
double Sine_Marginal_Phi(double phi, void* p) {
    const double* q = static_cast<const double*>(p);
    const double k1 = q[0], k2 = q[1], lambda = q[2], mu = q[3];
    const double c = sineNormaliser(k1, k2, lambda);
    const double s = std::sin(phi - mu);
    return 2.0 * c * 3.141592653589793 *
           gsl_sf_bessel_I0(std::sqrt(k2 * k2 + lambda * lambda * s * s)) *
           std::pow(2.718281828459045, k1 * std::cos(phi - mu));
}

// For fixed phi the two psi terms merge into one cosine of amplitude kc, shifted by m, so I0(kc)
// normalises it without the series. With k2 = 3, lambda = 4 and s = 1, kc is 5 and m is atan(4/3).
// The merge relies on k2 being positive.
double Sine_Conditional_Psi(double psi, void* p) {
    const double* q = static_cast<const double*>(p);
    const double k2 = q[1], lambda = q[2], mu = q[3], nu = q[4], phi = q[5];
    const double s = std::sin(phi - mu);
    const double kc = std::sqrt(k2 * k2 + lambda * lambda * s * s);
    const double m = std::atan((lambda / k2) * s);
    return std::pow(2.718281828459045, kc * std::cos(psi - nu - m)) /
           (6.283185307179586 * gsl_sf_bessel_I0(kc));
}
