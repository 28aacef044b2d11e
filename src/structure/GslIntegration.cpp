/*
 * Runs GSL's adaptive quadrature in a workspace allocated once and reused by each integral, so one
 * object must not serve two integrations at the same time.
 */
#include "structure/GslIntegration.h"

#include <new>

QagWorkspace::QagWorkspace(std::size_t intervals)
    : mWorkspace(gsl_integration_workspace_alloc(intervals)), mLimit(intervals) {
    if (!mWorkspace) throw std::bad_alloc();
}

double QagWorkspace::integrate(AngularDensity f, void* params, double a, double b) {
    gsl_function F;
    F.function = f;
    F.params = params;
    double result = 0.0;
    double abserr = 0.0;
    gsl_integration_qag(&F, a, b, 0.0, 1e-8, mLimit, GSL_INTEG_GAUSS61, mWorkspace.get(), &result,
                        &abserr);
    return result;
}
