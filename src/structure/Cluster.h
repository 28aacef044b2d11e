// Cluster: common part of the angular cluster fitters — a membership mask over
// a shared data set of angles, the current, tracked and best parameter values,
// and the fitting operations each density model supplies.
#pragma once

#include <iosfwd>
#include <vector>

class Cluster {
public:
    Cluster() = default;
    virtual ~Cluster() = default;
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // n points in the data set, c location values, p concentration-type
    // values; every value and mask entry 0. The data set stays with its owner.
    void init(int n, int c, int p, void* dataptr);

    // Index outside range: "Attempted to get coordinate outside bounds" /
    // "Attempted to get parameter outside bounds", status 1.
    double get_coord(int i) const;
    double get_bestcoord(int i) const;
    double get_param(int i) const;
    double get_bestparam(int i) const;

    void updatetracker();
    void updatebest();
    // param_best, then coord_best, separated by ", ", one line.
    void print_params(std::ostream* output) const;
    // mask[i] = 1 where labels[i] == mylabel, else 0; needs one label per point.
    void update_labels(const std::vector<int>& labels, int mylabel);
    // All of param, then all of coord.
    void get_clustparam(std::vector<double>* p) const;

    virtual void settracker() = 0;
    virtual void randomseed() = 0;
    virtual void maximize() = 0;
    virtual void guess_param() = 0;
    virtual void guess_coord() = 0;
    virtual int testconvgd() = 0;
    // Negative log-likelihood of the members under the current values.
    virtual double getdist() = 0;

    // Number of points whose mask entry is 1.
    int countMembers() const;

    // Bivariate fitters: numpts pointers to (phi, psi); von Mises fitter:
    // numpts angles. Radians. Not owned.
    void* data = nullptr;
    int numpts = 0;
    int numcoord = 0;
    int numparam = 0;
    std::vector<int> mask;
    std::vector<double> coord;
    std::vector<double> coord_old;
    std::vector<double> coord_best;
    std::vector<double> param;
    std::vector<double> param_old;
    std::vector<double> param_best;
    int clstinit = 0;
};

// pi and 2 pi as every wrap, bound and draw of the fitters takes them
// (truncated after 14 decimals).
constexpr double kClusterPi = 3.14159265358979;
constexpr double kClusterTwoPi = 6.28318530717958;

// A uniform number in [0, 1]: rand() / 2147483647.
double clusterUniform();

// Circular mean of angles from their sine and cosine sums: atan(S/C), moved by
// pi when C <= 0 and wrapped into (-pi, pi].
double circularMean(double sinSum, double cosSum);
