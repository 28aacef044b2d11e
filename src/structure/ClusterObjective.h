// Penalised negative log-likelihood of the bivariate von Mises sine and cosine
// models and its numerical gradient, in the form GSL's multidimensional
// minimisers take (gsl_multimin_function_fdf).
//
// CMpars = (k1, k2, lambda or k3, mu, nu). datapts = 1 + 2m doubles: m, then
// phi_1, psi_1, ..., phi_m, psi_m (radians). The objective is
//   sum_i -log f(phi_i, psi_i) + k1^2 + k2^2 + (lambda or k3)^2
// and each gradient component sums -(df/dx_j) / f over the points, df/dx_j by
// GSL's central difference with step 1e-8, plus the penalty's 2 x_j.
#pragma once

#include <gsl/gsl_vector.h>

double Sine_min_f(const gsl_vector* CMpars, void* datapts);
void Sine_min_df(const gsl_vector* CMpars, void* datapts, gsl_vector* df);
void Sine_min_fdf(const gsl_vector* CMpars, void* datapts, double* f, gsl_vector* df);
// Central-difference derivative of func(., par) at x (gsl_deriv_central, step
// 1e-8); par = the other four model parameters in order, then phi, then psi.
double dSineModel(double x, double* par, double (*func)(double, void*));

double Cosine_min_f(const gsl_vector* CMpars, void* datapts);
void Cosine_min_df(const gsl_vector* CMpars, void* datapts, gsl_vector* df);
void Cosine_min_fdf(const gsl_vector* CMpars, void* datapts, double* f, gsl_vector* df);
double dCosineModel(double x, double* par, double (*func)(double, void*));
