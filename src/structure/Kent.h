// FB5 (Kent) distribution on the unit sphere: density (Kent, "The
// Fisher-Bingham distribution on the sphere", JRSS B 44, 1982) and rejection
// sampler (Kent & Hamelryck, "Using the Fisher-Bingham distribution in
// stochastic models for protein structure", LASR 2005): truncated-exponential
// proposals on the equal-area projection of the sphere onto the unit disc.
#pragma once

#include <stdexcept>

#include <BALL/MATHS/vector3.h>

double DOT(const double* A, const double* B);
// log c(kappa, beta) in the large-concentration approximation
// 2*pi*exp(kappa) / sqrt((kappa - 2 beta)(kappa + 2 beta)).
double calc_log_c(double kappa, double beta);
// rev = (cos theta, sin theta cos tau, sin theta sin tau).
void polar2xyz(double theta, double tau, double* rev);
// The next drand48() value: every draw of the sampler goes through it.
double d_rand();
// 1/(4 pi), the uniform density on the sphere.
double UniformKentDens();

class KentDens {
public:
    // Axes: e1 mean direction, e2 major axis, e3 minor axis (copied).
    KentDens(double kappa, double beta, const double* e1, const double* e2, const double* e3);
    // f(x), or log f(x) when log_space; x is not normalised first.
    double dens(const double* x, bool log_space) const;

    double e1[3], e2[3], e3[3];
    double beta;
    double kappa;
    double log_c;
};

// KentSampler::sample found no accepted attempt.
class NoKentDraw : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parameters are meant to satisfy kappa > 2 beta >= 0.
class KentSampler {
public:
    KentSampler(double kappa, double beta, const double* e1, const double* e2, const double* e3);
    // Writes one unit vector into rev. Each call takes 4k + 2 drand48() values
    // for k attempts; runs from one seed depend on that count. Parameters
    // outside the FB5 range can reject every attempt (kappa 0 with beta > 0
    // does): after kMaxAttempts the call throws NoKentDraw instead.
    void sample(double* rev) const;
    static constexpr long kMaxAttempts = 1000000;
    // Reseeds drand48 and random from /dev/urandom and the process id.
    static void SetSeed();

    double a, b, gamma, c2, lam1, lam2;
    // Row i = (e1[i], e2[i], e3[i]): the axes as columns, in single precision.
    BALL::TVector3<float> rho[3];
};
