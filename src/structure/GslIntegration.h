// Adaptive Gauss-Kronrod quadrature (GSL QAG) over the angular densities, with
// an owned integration workspace.
#pragma once

#include <cstddef>
#include <memory>

#include <gsl/gsl_integration.h>

// A density on the circle or torus as GSL integrates it: f(x, params).
typedef double (*AngularDensity)(double, void*);

class QagWorkspace {
public:
    // 1000 subintervals: the limit every integration of the angle models uses.
    explicit QagWorkspace(std::size_t intervals = 1000);

    // Integral of f(., params) over [a, b]: absolute tolerance 0, relative
    // tolerance 1e-8, the 61-point Gauss-Kronrod rule.
    double integrate(AngularDensity f, void* params, double a, double b);

private:
    struct Free {
        void operator()(gsl_integration_workspace* w) const { gsl_integration_workspace_free(w); }
    };
    std::unique_ptr<gsl_integration_workspace, Free> mWorkspace;
    std::size_t mLimit;
};
