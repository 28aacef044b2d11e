#include "structure/CosineModel.h"

#include <cmath>

#include <gsl/gsl_sf_bessel.h>

#include "structure/GslIntegration.h"
#include "structure/VonMises.h"

CosineNormCache& cosineNormCache() {
    static CosineNormCache cache;
    return cache;
}

double Cosine_Marginal_Psi_nonorm(double psi, void* p) {
    const double* q = static_cast<const double*>(p);
    const double k1 = q[0], k2 = q[1], k3 = q[2];
    return 6.283185307179586 * gsl_sf_bessel_I0(std::sqrt(k1 * k1 + k3 * k3 - 2.0 * k1 * k3 * std::cos(psi))) *
           std::pow(2.718281828459045, k2 * std::cos(psi));
}

double Cnorm(double k1, double k2, double k3) {
    CosineNormCache& cache = cosineNormCache();
    cache.oldk1 = k1;
    cache.oldk2 = k2;
    cache.oldk3 = k3;
    // One workspace for the process: a draw whose cluster changes recomputes the
    // normaliser, and the draw itself must not allocate. Cnorm is never entered
    // from its own integrand, so sharing it is safe.
    static QagWorkspace workspace;
    double params[3] = {k1, k2, k3};
    return 1.0 / workspace.integrate(&Cosine_Marginal_Psi_nonorm, params, -3.141592653589793,
                                     3.141592653589793);
}

namespace {

double cosineNormaliser(double k1, double k2, double k3) {
    CosineNormCache& cache = cosineNormCache();
    if (cache.oldk1 == k1 && cache.oldk2 == k2 && cache.oldk3 == k3) return cache.oldc;
    const double c = Cnorm(k1, k2, k3);
    cache.oldc = c;
    return c;
}

double cosineExponent(double k1, double k2, double k3, double mu, double nu, double phi,
                      double psi) {
    const double a = phi - mu;
    const double b = psi - nu;
    return k1 * std::cos(a) + k2 * std::cos(b) - k3 * std::cos(a - b);
}

template <int k>
double cosineWithParameter(double x, void* p) {
    const double* q = static_cast<const double*>(p);
    double par[5];
    for (int i = 0, j = 0; i < 5; ++i) par[i] = (i == k) ? x : q[j++];
    return CosineModel(par[0], par[1], par[2], par[3], par[4], q[4], q[5]);
}

}  // namespace

double lgCosineModel(double k1, double k2, double k3, double mu, double nu, double phi,
                     double psi) {
    return std::log(cosineNormaliser(k1, k2, k3)) + cosineExponent(k1, k2, k3, mu, nu, phi, psi);
}

double dist_cosmodel(double k1, double k2, double k3, double mu, double nu, double phi,
                     double psi) {
    return -lgCosineModel(k1, k2, k3, mu, nu, phi, psi);
}

double CosineModel(double k1, double k2, double k3, double mu, double nu, double phi,
                   double psi) {
    const double e = cosineExponent(k1, k2, k3, mu, nu, phi, psi);
    return std::pow(2.718281828459045, e) * cosineNormaliser(k1, k2, k3);
}

double Cosine_0(double x, void* p) { return cosineWithParameter<0>(x, p); }
double Cosine_1(double x, void* p) { return cosineWithParameter<1>(x, p); }
double Cosine_2(double x, void* p) { return cosineWithParameter<2>(x, p); }
double Cosine_3(double x, void* p) { return cosineWithParameter<3>(x, p); }
double Cosine_4(double x, void* p) { return cosineWithParameter<4>(x, p); }

double Cosine_Marginal_Phi(double phi, void* p) {
    const double* q = static_cast<const double*>(p);
    const double k1 = q[0], k2 = q[1], k3 = q[2], mu = q[3];
    const double c = cosineNormaliser(k1, k2, k3);
    const double a = phi - mu;
    return 2.0 * c * 3.141592653589793 *
           gsl_sf_bessel_I0(std::sqrt(k2 * k2 + k3 * k3 - 2.0 * k2 * k3 * std::cos(a))) *
           std::pow(2.718281828459045, k1 * std::cos(a));
}

double Cosine_Conditional_Psi(double psi, void* p) {
    const double* q = static_cast<const double*>(p);
    const double k2 = q[1], k3 = q[2], nu = q[4], phi = q[5];
    const double a = phi - q[3];
    // k2 cos b - k3 cos(a - b) = kc cos(b - m) with kc cos m = k2 - k3 cos a and
    // kc sin m = -k3 sin a. The quadrant matters: where k3 cos a > k2 the mean
    // lies opposite the principal arctangent of the quotient.
    const double m = std::atan2(-k3 * std::sin(a), k2 - k3 * std::cos(a));
    const double kc = std::sqrt(k2 * k2 + k3 * k3 - 2.0 * k2 * k3 * std::cos(a));
    return VonMisesPDF(psi - nu, m, kc);
}
