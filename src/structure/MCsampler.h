// MCsampler: draws angles from the angular densities by inverting their
// cumulative distribution numerically (adaptive quadrature plus bisection).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "structure/GslIntegration.h"

// One inverse-CDF draw: the point returned, the uniform value aimed at, the
// last integral and the number of integrations made.
struct InverseCdfDraw {
    double x = 0.0;
    double u = 0.0;
    double F = 0.0;
    int integrations = 0;
};

class MCsampler {
public:
    // Each draw reports its parameters and its result on log (standard output
    // in the programs).
    explicit MCsampler(std::ostream& log);
    MCsampler();

    // One draw in [lmax, umax] from the density func(., params): u from rand(),
    // then invertCdf. Prints the parameter line and the "x u F" line.
    double MonteCarloSample(double lmax, double umax, const std::vector<double>& params,
                            AngularDensity func);

    // *result = one angle in [-pi, pi] from the von Mises density with
    // params = (mu, kappa). thisType is not used.
    void sample1Dpdf(double* result, const std::vector<double>& params, int thisType);

    // rvector = (phi, psi) from params = (k1, k2, lambda or k3, mu, nu): the
    // sine model when thisType is 0, the cosine model otherwise. phi comes from
    // the marginal, then psi from the conditional given phi.
    void sample2Dpdf(double* rvector, const std::vector<double>& params, int thisType);

    // The bisection for a given u: at most 32 integrations of func from lmax,
    // ending when |F - u| <= 1e-8. Returns the point after the last bisection
    // move, which need not be the point last integrated to.
    InverseCdfDraw invertCdf(double lmax, double umax, double u, const double* params,
                             std::size_t nParams, AngularDensity func);

private:
    double drawOnce(double lmax, double umax, const double* params, std::size_t nParams,
                    AngularDensity func);

    std::ostream* mLog;
    // Allocated once so that a draw allocates nothing.
    QagWorkspace mWorkspace;
};
