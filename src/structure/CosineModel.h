// Bivariate von Mises cosine model on the torus:
// f(phi, psi) = C exp(k1 cos a + k2 cos b - k3 cos(a - b)), a = phi - mu, b = psi - nu,
// its normaliser, marginal of phi and conditional of psi given phi.
// Reference: Mardia, Taylor & Subramaniam, Biometrics 63:505-512 (2007).
#pragma once

// The last (k1, k2, k3) whose normaliser was computed, and that normaliser.
// Process-wide: every caller of the model (sampler and fitters) shares it.
struct CosineNormCache {
    double oldk1 = 0.0;
    double oldk2 = 0.0;
    double oldk3 = 0.0;
    double oldc = 0.0;
};
CosineNormCache& cosineNormCache();

// Unnormalised marginal of psi with mu = nu = 0; p = (k1, k2, k3).
double Cosine_Marginal_Psi_nonorm(double psi, void* p);
// C = 1 / integral of Cosine_Marginal_Psi_nonorm over [-pi, pi]. Stores the
// triple in the cache; the caller stores C.
double Cnorm(double k1, double k2, double k3);

double lgCosineModel(double k1, double k2, double k3, double mu, double nu, double phi,
                     double psi);
double dist_cosmodel(double k1, double k2, double k3, double mu, double nu, double phi,
                     double psi);
double CosineModel(double k1, double k2, double k3, double mu, double nu, double phi,
                   double psi);

// The density as a function of parameter k (0 k1, 1 k2, 2 k3, 3 mu, 4 nu):
// p = the other four parameters in that order, then phi, then psi.
double Cosine_0(double x, void* p);
double Cosine_1(double x, void* p);
double Cosine_2(double x, void* p);
double Cosine_3(double x, void* p);
double Cosine_4(double x, void* p);

// Marginal density of phi; p = (k1, k2, k3, mu, nu).
double Cosine_Marginal_Phi(double phi, void* p);
// Density of psi given phi: von Mises of psi - nu with concentration
// sqrt(k2^2 + k3^2 - 2 k2 k3 cos a) and the mean direction of
// (k2 - k3 cos a, -k3 sin a); p = (k1, k2, k3, mu, nu, phi).
double Cosine_Conditional_Psi(double psi, void* p);
