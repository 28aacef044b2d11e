/*
 * Draws angles by solving F(x) = u, where F is the integral of a density from the lower end of the
 * range and u is uniform. sample1Dpdf and sample2Dpdf check the parameters first, because the
 * densities receive a bare pointer without a length. Each angle then goes through drawOnce to
 * invertCdf and uses one rand() value, and the two-angle draw feeds its first angle to the second
 * density.
 */
#include "structure/MCsampler.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "common/FatalError.h"
#include "structure/CosineModel.h"
#include "structure/SineModel.h"
#include "structure/VonMises.h"

namespace {

const double kPi = 3.141592653589793;

std::string describe(const std::vector<double>& params) {
    std::ostringstream text;
    text << "(";
    for (std::size_t i = 0; i < params.size(); ++i) text << (i ? " " : "") << params[i];
    text << ")";
    return text.str();
}

// A cluster table entry a label addresses may be empty (no line had its id) or
// come from a file of the other kind; the densities would read past it.
void checkParameters(const std::vector<double>& params, std::size_t expected, const char* kind) {
    if (params.size() != expected) {
        throw FatalError(std::string("angle sampler: a ") + kind + " draw needs " +
                         std::to_string(expected) + " cluster parameters, got " +
                         std::to_string(params.size()) + " " + describe(params));
    }
    for (double v : params) {
        if (!std::isfinite(v)) {
            throw FatalError(std::string("angle sampler: non-finite cluster parameter in ") +
                             describe(params));
        }
    }
}

}  // namespace

MCsampler::MCsampler(std::ostream& log) : mLog(&log) {}

MCsampler::MCsampler() : MCsampler(std::cout) {}

InverseCdfDraw MCsampler::invertCdf(double lmax, double umax, double u, const double* params,
                                    std::size_t nParams, AngularDensity func) {
    InverseCdfDraw draw;
    draw.u = u;
    double x = lmax + (umax - lmax) / 2.0;
    double lower = lmax;
    double upper = umax;

    std::ostream& log = *mLog;
    // Prints at most five values, so the phi appended for the conditional density does not show in
    // the log.
    for (std::size_t i = 0; i < nParams && i < 5; ++i) log << (i ? " " : "") << params[i];
    log << "\n";

    // The integrands only read their parameters.
    void* integrandParams = const_cast<double*>(params);
    // Lies outside [0, 1], so for a u in that range the loop integrates at least once.
    double F = 2.0;
    // The cap bounds the work when the tolerance is not met: on a range of 2 pi, 32 halvings leave
    // a step of 2 pi / 2^33, about 7e-10.
    while (std::fabs(F - u) > 1e-8 && draw.integrations < 32) {
        F = mWorkspace.integrate(func, integrandParams, lmax, x);
        ++draw.integrations;
        // F grows with x because a density is not negative, so u > F puts the solution to the
        // right. On [-pi, pi] with u = 0.9 and F = 0.5 at x = 0, lower becomes 0 and x becomes pi
        // / 2.
        if (u > F) {
            lower = x;
            x = x + (upper - x) / 2.0;
        } else {
            upper = x;
            x = x - (x - lower) / 2.0;
        }
    }
    log << x << " " << u << " " << F << "\n";
    draw.x = x;
    draw.F = F;
    return draw;
}

double MCsampler::drawOnce(double lmax, double umax, const double* params, std::size_t nParams,
                           AngularDensity func) {
    // glibc's rand() shares the state of random(), whose seeding governs it.
    const double u = static_cast<double>(std::rand()) / 2147483647.0;
    return invertCdf(lmax, umax, u, params, nParams, func).x;
}

double MCsampler::MonteCarloSample(double lmax, double umax, const std::vector<double>& params,
                                   AngularDensity func) {
    return drawOnce(lmax, umax, params.data(), params.size(), func);
}

void MCsampler::sample1Dpdf(double* result, const std::vector<double>& params, int /*thisType*/) {
    checkParameters(params, 2, "von Mises");
    if (params[1] < 0.0) {
        throw FatalError("angle sampler: negative von Mises concentration in " + describe(params));
    }
    *result = MonteCarloSample(-kPi, kPi, params, &VonmisesSampler);
}

void MCsampler::sample2Dpdf(double* rvector, const std::vector<double>& params, int thisType) {
    checkParameters(params, 5, "bivariate");
    // The sine model's normaliser series has no value unless both
    // concentrations are positive.
    if (!(params[0] > 0.0 && params[1] > 0.0)) {
        throw FatalError("angle sampler: bivariate concentrations must be positive in " +
                         describe(params));
    }
    AngularDensity marginal = &Sine_Marginal_Phi;
    AngularDensity conditional = &Sine_Conditional_Psi;
    // Both densities switch together; a marginal of one model with a conditional of the other
    // would not describe one joint distribution.
    if (thisType != 0) {
        marginal = &Cosine_Marginal_Phi;
        conditional = &Cosine_Conditional_Psi;
    }
    const double phi = drawOnce(-kPi, kPi, params.data(), 5, marginal);
    rvector[0] = phi;
    // The conditional takes the same five parameters with phi as the sixth. The array is local,
    // which suffices because drawOnce finishes with it before returning.
    const double withPhi[6] = {params[0], params[1], params[2], params[3], params[4], phi};
    rvector[1] = drawOnce(-kPi, kPi, withPhi, 6, conditional);
}
