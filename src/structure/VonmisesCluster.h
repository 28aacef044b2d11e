// Fitter of the von Mises distribution to a cluster of single angles by moment
// estimates: the circular mean, and the concentration as the inverse of the
// members' variance about the previous mean.
#pragma once

#include "structure/Cluster.h"

// param[0] = kappa, coord[0] = mu; data = numpts angles (radians).
class VonmisesCluster : public Cluster {
public:
    VonmisesCluster() = default;
    VonmisesCluster(int n, int c, int p, void* dataptr);

    // "VonmisesCluster::init"; then the base init (at least one coordinate and
    // one parameter), the class flag and converge_cutoff 0.01.
    void init(int n, int c, int p, void* dataptr);

    // mu outside [-pi, pi] warns; stored regardless.
    void set_coord(double mu);

    void settracker() override;
    void randomseed() override;
    // guess_param about the current mean, then guess_coord.
    void maximize() override;
    void guess_param() override;
    void guess_coord() override;
    int testconvgd() override;
    double getdist() override;

    int vmclstinit = 0;
    double converge_cutoff = 0.0;

private:
    void requireValues(const char* operation) const;
    const double* angles() const { return static_cast<const double*>(data); }
};
