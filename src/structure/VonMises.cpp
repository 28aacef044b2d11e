/*
 * Evaluates the von Mises density and its negative logarithm, with GSL's Bessel function I0
 * supplying the normalisation.
 */
#include "structure/VonMises.h"

#include <cmath>

#include <gsl/gsl_sf_bessel.h>

double VonmisesModel(double x, double mu, double kappa) {
    return std::pow(2.71828182845904, kappa * std::cos(x - mu)) /
           (gsl_sf_bessel_I0(kappa) * 6.28318530715974);
}

double VonmisesSampler(double x, void* p) {
    const double* params = static_cast<const double*>(p);
    return VonmisesModel(x, params[0], params[1]);
}

// The logarithm is expanded by hand, so the exponential is never formed and kappa enters the
// cosine term linearly.
double dist_vmmodel(double x, double mu, double kappa) {
    return std::log(6.28318530715974 * gsl_sf_bessel_I0(kappa)) - kappa * std::cos(x - mu);
}

double VonMisesPDF(double x, double mu, double kappa) {
    return std::pow(2.718281828459045, kappa * std::cos(x - mu)) /
           (gsl_sf_bessel_I0(kappa) * 6.283185307179586);
}
