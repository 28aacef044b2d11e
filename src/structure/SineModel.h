// Bivariate von Mises sine model on the torus:
// f(phi, psi) = C exp(k1 cos a + k2 cos b + lambda sin a sin b), a = phi - mu, b = psi - nu,
// its normaliser, marginal of phi and conditional of psi given phi.
// Reference: Singh, Hnizdo & Demchuk, Biometrika 89:719-723 (2002); Mardia,
// Taylor & Subramaniam, Biometrics 63:505-512 (2007).
#pragma once

// n! as a floating-point product (1 for n <= 1).
double factorial(int n);
// a! / (b! (a - b)!)
double binomial(int a, int b);

// The last (k1, k2, lambda) whose normaliser was computed, and that normaliser.
// Process-wide: every caller of the model (sampler and fitters) shares it.
struct SineNormCache {
    double oldSk1 = 0.0;
    double oldSk2 = 0.0;
    double oldSlambda = 0.0;
    double oldSc = 0.0;
};
SineNormCache& sineNormCache();

// C = 1 / (4 pi^2 sum_i binom(2i, i) lambda^2i / (4 k1 k2)^i I_i(k1) I_i(k2)),
// summed until I_i(k1) I_i(k2) / sum <= 1e-16 or 80 terms. Always computes,
// and stores the triple and C in the cache.
double SineCnorm(double k1, double k2, double lambda);

double lgSineModel(double k1, double k2, double lambda, double mu, double nu, double phi,
                   double psi);
double dist_sinmodel(double k1, double k2, double lambda, double mu, double nu, double phi,
                     double psi);
double SineModel(double k1, double k2, double lambda, double mu, double nu, double phi,
                 double psi);

// The density as a function of parameter k (0 k1, 1 k2, 2 lambda, 3 mu, 4 nu)
// for numerical derivatives: p = the other four parameters in that order, then
// phi, then psi.
double Sine_0(double x, void* p);
double Sine_1(double x, void* p);
double Sine_2(double x, void* p);
double Sine_3(double x, void* p);
double Sine_4(double x, void* p);

// Marginal density of phi; p = (k1, k2, lambda, mu, nu).
double Sine_Marginal_Phi(double phi, void* p);
// Density of psi given phi: von Mises of psi - nu with mean atan(lambda sin a / k2)
// and concentration sqrt(k2^2 + lambda^2 sin^2 a); p = (k1, k2, lambda, mu, nu, phi).
double Sine_Conditional_Psi(double psi, void* p);
