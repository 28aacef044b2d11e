/*
 * Evaluates the FB5 density and draws from it by rejection. Both classes turn kappa, beta and the
 * three axes into constants at construction, so dens and sample work from members alone. The
 * sampler accepts a point in the unit disc, maps it to the sphere around the first coordinate axis
 * and rotates it with rho onto the cluster's axes.
 */
#include "structure/Kent.h"

#include "common/RandomDevice.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

double DOT(const double* A, const double* B) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }

// Finite for kappa > 2 beta >= 0; at kappa = 2 beta the root is 0 and the result infinite. For
// kappa 10 and beta 3 the root is sqrt(4 * 16) = 8.
double calc_log_c(double kappa, double beta) {
    // 2*pi with pi to 11 digits, as the cluster parameters were fitted with.
    return std::log(6.28318530714) + kappa -
           std::log(std::sqrt((kappa - 2 * beta) * (kappa + 2 * beta)));
}

void polar2xyz(double theta, double tau, double* rev) {
    rev[0] = std::cos(theta);
    rev[1] = std::sin(theta) * std::cos(tau);
    rev[2] = std::sin(theta) * std::sin(tau);
}

double d_rand() { return drand48(); }

double UniformKentDens() { return 0.07957747154644904; }

KentDens::KentDens(double kappa_, double beta_, const double* e1_, const double* e2_,
                   const double* e3_)
    : beta(beta_), kappa(kappa_), log_c(calc_log_c(kappa_, beta_)) {
    for (int i = 0; i < 3; ++i) {
        e1[i] = e1_[i];
        e2[i] = e2_[i];
        e3[i] = e3_[i];
    }
}

double KentDens::dens(const double* x, bool log_space) const {
    const double t1 = DOT(e1, x);
    const double t2 = DOT(e2, x);
    const double t3 = DOT(e3, x);
    const double logf = kappa * t1 + beta * (t2 * t2 - t3 * t3) - log_c;
    return log_space ? logf : std::exp(logf);
}

KentSampler::KentSampler(double kappa, double beta, const double* e1, const double* e2,
                         const double* e3) {
    // For kappa 10 and beta 3: a = 16, b = 64, gamma = 24 and c2 = 64 / 80 = 0.8. The test on b
    // avoids 0 / 0 when kappa and beta are both 0.
    a = 4 * (kappa - 2 * beta);
    b = 4 * (kappa + 2 * beta);
    gamma = (b - a) / 2;
    c2 = b > 0 ? b / (2 * (b - gamma)) : 0.0;
    lam1 = std::sqrt(a + 2 * std::sqrt(gamma));
    lam2 = std::sqrt(b);
    for (int i = 0; i < 3; ++i)
        rho[i].set(static_cast<float>(e1[i]), static_cast<float>(e2[i]), static_cast<float>(e3[i]));
}

namespace {

// A draw from the exponential of rate lam truncated to [0, 1]; uniform when
// the rate is zero or undefined.
double truncatedExp(double v, double lam) {
    // A zero rate would divide by zero below. Otherwise the formula inverts the distribution
    // function, taking v = 0 to 0 and v = 1 to 1.
    if (lam == 0 || std::isnan(lam)) return v;
    return -std::log(1 - v * (1 - std::exp(-lam))) / lam;
}

}  // namespace

void KentSampler::sample(double* rev) const {
    double x1, x2;
    for (long attempt = 0;; ++attempt) {
        // The message recovers the parameters from a and b: 16 and 64 give kappa 2 + 8 = 10 and
        // beta 48 / 16 = 3.
        if (attempt == kMaxAttempts)
            throw NoKentDraw("no draw accepted in " + std::to_string(kMaxAttempts) + " attempts (kappa " +
                             std::to_string(a / 8 + b / 8) + ", beta " + std::to_string((b - a) / 16) + ")");
        // All four values are drawn before any test, as the draw count requires.
        const double v1 = d_rand();
        const double v2 = d_rand();
        const double u1 = d_rand();
        const double u2 = d_rand();
        x1 = truncatedExp(v1, lam1);
        x2 = truncatedExp(v2, lam2);
        if (x1 * x1 + x2 * x2 >= 1) continue;
        // Accepts with the ratio of target to proposal; within the FB5 range the constants 1 here
        // and c2 below keep both ratios at or below 1.
        if (u1 >= std::exp(-0.5 * (a * x1 * x1 + gamma * x1 * x1 * x1 * x1) - 1 + lam1 * x1))
            continue;
        if (u2 >= std::exp(-0.5 * (b * x2 * x2 - gamma * x2 * x2 * x2 * x2) - c2 + lam2 * x2))
            continue;
        break;
    }
    // The proposals cover non-negative x1 and x2, so two more draws choose the quadrant.
    const double s1 = d_rand() < 0.5 ? -1.0 : 1.0;
    const double s2 = d_rand() < 0.5 ? -1.0 : 1.0;
    const double theta = std::acos(1 - 2 * (x1 * x1 + x2 * x2));
    const double phi = std::atan2(s2 * x2, s1 * x1);
    const double p0 = std::cos(theta);
    const double p1 = std::sin(theta) * std::cos(phi);
    const double p2 = std::sin(theta) * std::sin(phi);
    for (int i = 0; i < 3; ++i) rev[i] = p0 * rho[i].x + p1 * rho[i].y + p2 * rho[i].z;
    // Standard output's own buffer only: std::cout.flush() would also flush
    // the stream tied to it (main ties standard error), a write per draw.
    std::cout.rdbuf()->pubsync();
}

void KentSampler::SetSeed() {
    const std::uint32_t r = randomDeviceWord(0);
    const std::uint32_t p = static_cast<std::uint32_t>(getpid());
    const std::uint32_t seed = r * r + p * p;
    srand48(seed);
    srandom(seed);
}
