// Fitters of the bivariate von Mises sine and cosine models to a cluster of
// (phi, psi) pairs: penalised maximum likelihood by GSL's vector BFGS
// minimiser with numerical gradients, started from and bounded by moment
// estimates. Reference: Mardia, Taylor & Subramaniam, Biometrics 63:505-512
// (2007); concentration estimate after Best & Fisher, Appl. Stat. 30:77 (1981).
#pragma once

#include <gsl/gsl_vector.h>

#include "structure/Cluster.h"

// What distinguishes the two models: names in messages, the members'
// distance and the minimiser's objective.
struct BivariateModel {
    const char* className;  // "SineCluster"
    const char* modelName;  // "SineModel"
    double (*dist)(double, double, double, double, double, double, double);
    double (*min_f)(const gsl_vector*, void*);
    void (*min_df)(const gsl_vector*, void*, gsl_vector*);
    void (*min_fdf)(const gsl_vector*, void*, double*, gsl_vector*);
};

// param = (k1, k2, lambda or k3), coord = (mu, nu); data = numpts pointers to
// (phi, psi). Progress lines go to standard output, warnings to standard error.
class BivariateCluster : public Cluster {
public:
    // "<class>::init"; then the base init (3 parameters and 2 coordinates
    // required), the class flag and converge_cutoff 0.01.
    void init(int n, int c, int p, void* dataptr);

    // Values outside [0, 100] (parameters) or [-pi, pi] (coordinates) warn and
    // are stored regardless.
    void set_param(double k1, double k2, double k3);
    void set_coord(double mu, double nu);

    // 0 when x0, x1 or x2 exceed 100, x2 is below -100, or x0 or x1 is below 0.
    int checkbounds(const gsl_vector* x) const;
    // Brings x3 and x4 into [-pi, pi] by whole turns.
    void periodicboundary(gsl_vector* x) const;
    // Moment estimates of the three concentration values into x0..x2.
    void guess_param(gsl_vector* x) const;

    void settracker() override;
    void randomseed() override;
    void maximize() override;
    void guess_param() override;
    void guess_coord() override;
    int testconvgd() override;
    double getdist() override;

    int modelinit = 0;  // 1 once the class init has run
    double converge_cutoff = 0.0;

protected:
    explicit BivariateCluster(const BivariateModel& model) : mModel(model) {}

private:
    struct AngleSums {
        int n = 0;
        double S1 = 0.0, C1 = 0.0, S2 = 0.0, C2 = 0.0;
    };
    AngleSums memberSums() const;
    // The operations that index param and coord refuse a cluster without them.
    void requireValues(const char* operation) const;
    const double* point(int i) const { return static_cast<double* const*>(data)[i]; }

    const BivariateModel& mModel;
};

class SineCluster : public BivariateCluster {
public:
    SineCluster();
    SineCluster(int n, int c, int p, void* dataptr);
};

class CosineCluster : public BivariateCluster {
public:
    CosineCluster();
    CosineCluster(int n, int c, int p, void* dataptr);
};
