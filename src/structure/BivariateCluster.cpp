/*
 * Fits a five-value density, three concentrations and two mean angles, to the members of a
 * cluster, a member being a point whose mask entry is 1. The two concrete classes differ in the
 * function table they hand to the base, which does the rest through it. Starting values come from
 * set_param and set_coord, from randomseed or from the moment estimates; maximize reads them from
 * param and coord and writes the end point back there. testconvgd then measures how far that lies
 * from param_old and coord_old.
 */
#include "structure/BivariateCluster.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include "common/FatalError.h"
#include "structure/ClusterObjective.h"
#include "structure/CosineModel.h"
#include "structure/SineModel.h"

namespace {

// The base stores a reference to this table, so it needs static lifetime; the entries follow the
// field order of BivariateModel.
const BivariateModel kSineModel = {"SineCluster", "SineModel", &dist_sinmodel,
                                   &Sine_min_f, &Sine_min_df, &Sine_min_fdf};
const BivariateModel kCosineModel = {"CosineCluster", "CosineModel", &dist_cosmodel,
                                     &Cosine_min_f, &Cosine_min_df, &Cosine_min_fdf};

// Moment estimate of a concentration from the mean resultant length.
double concentration(double meanResultant) {
    const double r2 = meanResultant * meanResultant;
    // A resultant length of 0.5 gives (sqrt(1.46 * 0.75 + 0.25) + 0.5) * 0.5 / 0.75, about 1.11.
    // The value grows without limit towards length 1, where the division yields infinity;
    // guess_param caps it.
    return (std::sqrt(1.46 * (1.0 - r2) + 0.25) + 0.5) * meanResultant / (1.0 - r2);
}

double wrapped(double x) {
    // An infinity would stay infinite under any subtraction and keep the loops below running for
    // ever.
    if (!std::isfinite(x)) return x;
    // Far out, adding 2 pi no longer changes the value; fold whole turns first.
    if (std::fabs(x) > 1e6) x = std::remainder(x, kClusterTwoPi);
    while (x < -kClusterPi) x += kClusterTwoPi;
    while (x > kClusterPi) x -= kClusterTwoPi;
    return x;
}

// Takes the shorter way round for angles in [-pi, pi]: 3.0 and -3.0 give |6.0 - 6.2832| = 0.2832,
// not 6. One turn either way is tried, so the gap to a tracker value of 1000 stays above 990.
double circularGap(double a, double b) {
    const double d = a - b;
    return std::fmin(std::fabs(d), std::fmin(std::fabs(d - kClusterTwoPi), std::fabs(d + kClusterTwoPi)));
}

// The line search may try a point far outside the bounds checked after each
// iteration, where the Bessel functions of the normaliser overflow. There GSL
// gives an infinite value, the objective is +inf and the search steps back;
// the run must not end on it. The process-wide handler returns afterwards.
class GslErrorsAsValues {
public:
    // Switching the handler off returns the previous one, which the destructor puts back on every
    // way out of the scope, a thrown FatalError included.
    GslErrorsAsValues() : mPrevious(gsl_set_error_handler_off()) {}
    ~GslErrorsAsValues() { gsl_set_error_handler(mPrevious); }
    // A copy would restore the handler a second time, while the other object still needs it off.
    GslErrorsAsValues(const GslErrorsAsValues&) = delete;
    GslErrorsAsValues& operator=(const GslErrorsAsValues&) = delete;

private:
    gsl_error_handler_t* mPrevious;
};

// These deleters let unique_ptr return GSL objects to their own free functions, also when maximize
// throws.
struct MinimizerFree {
    void operator()(gsl_multimin_fdfminimizer* s) const { gsl_multimin_fdfminimizer_free(s); }
};
struct VectorFree {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};

}  // namespace

void BivariateCluster::init(int n, int c, int p, void* dataptr) {
    std::cout << mModel.className << "::init\n";
    // Tested before the base init, so a refused call leaves the cluster's values as they were.
    if (c < 2 || p < 3) {
        throw FatalError(std::string(mModel.className) + "::init: needs 2 coordinates and 3 parameters, got " +
                         std::to_string(c) + " and " + std::to_string(p));
    }
    Cluster::init(n, c, p, dataptr);
    modelinit = 1;
    converge_cutoff = 0.01;
}

void BivariateCluster::requireValues(const char* operation) const {
    // Tests the sizes rather than modelinit, because the indexing depends on the sizes.
    if (param.size() < 3 || coord.size() < 2) {
        throw FatalError(std::string(mModel.className) + "::" + operation +
                         ": cluster not initialised");
    }
}

void BivariateCluster::set_param(double k1, double k2, double k3) {
    requireValues("set_param");
    const std::string where = std::string(" in ") + mModel.modelName + "::set_param\n";
    if (k1 < 0.0 || k1 > 100.0) std::cerr << "First parameter out of bounds" << where;
    if (k2 < 0.0 || k2 > 100.0) std::cerr << "Second parameter out of bounds" << where;
    if (k3 < 0.0 || k3 > 100.0) std::cerr << "Third parameter out of bounds" << where;
    param[0] = k1;
    param[1] = k2;
    param[2] = k3;
}

void BivariateCluster::set_coord(double mu, double nu) {
    requireValues("set_coord");
    const std::string where = std::string(" in ") + mModel.modelName + "::set_coord\n";
    if (mu < -kClusterPi || mu > kClusterPi) std::cerr << "First coordinate out of bounds" << where;
    if (nu < -kClusterPi || nu > kClusterPi) std::cerr << "Second coordinate out of bounds" << where;
    coord[0] = mu;
    coord[1] = nu;
}

int BivariateCluster::checkbounds(const gsl_vector* x) const {
    const double x0 = gsl_vector_get(x, 0), x1 = gsl_vector_get(x, 1), x2 = gsl_vector_get(x, 2);
    // The limits themselves pass, and x2 alone may be negative. The angles x3 and x4 need no test,
    // since periodicboundary folds them.
    if (x0 > 100.0 || x1 > 100.0 || x2 > 100.0 || x2 < -100.0) return 0;
    if (x0 < 0.0 || x1 < 0.0) return 0;
    return 1;
}

void BivariateCluster::periodicboundary(gsl_vector* x) const {
    gsl_vector_set(x, 3, wrapped(gsl_vector_get(x, 3)));
    gsl_vector_set(x, 4, wrapped(gsl_vector_get(x, 4)));
}

BivariateCluster::AngleSums BivariateCluster::memberSums() const {
    AngleSums s;
    for (int i = 0; i < numpts; ++i) {
        if (mask[i] != 1) continue;
        const double* pt = point(i);
        // Sines and cosines are summed because plain angles average wrongly across the seam: 3.1
        // and -3.1 have the mean 0, though both point close to pi.
        s.S1 += std::sin(pt[0]);
        s.C1 += std::cos(pt[0]);
        s.S2 += std::sin(pt[1]);
        s.C2 += std::cos(pt[1]);
        ++s.n;
    }
    return s;
}

void BivariateCluster::guess_param(gsl_vector* x) const {
    const AngleSums s = memberSums();
    if (s.n == 0) return;  // no members, no estimate
    const double n = s.n;
    // The mean resultant length: near 0 for angles spread evenly round the circle, 1 for identical
    // ones.
    const double R1 = std::sqrt((s.S1 / n) * (s.S1 / n) + (s.C1 / n) * (s.C1 / n));
    const double R2 = std::sqrt((s.S2 / n) * (s.S2 / n) + (s.C2 / n) * (s.C2 / n));
    double k1 = concentration(R1);
    double k2 = concentration(R2);
    // Averaged before the caps below. With k1 = 150 and k2 = 20 it is 85 while k1 becomes 99.9;
    // capping first would give 59.95.
    double k3 = (k1 + k2) / 2.0;
    if (k1 > 100.0) k1 = 99.9;
    if (k2 > 100.0) k2 = 99.9;
    if (k3 > 100.0) k3 = 99.9;
    if (k3 < -100.0) k3 = -99.9;
    gsl_vector_set(x, 0, k1);
    gsl_vector_set(x, 1, k2);
    gsl_vector_set(x, 2, k3);
}

void BivariateCluster::guess_param() {
    requireValues("guess_param");
    std::unique_ptr<gsl_vector, VectorFree> x(gsl_vector_alloc(3));
    // Loaded with the current values, because the estimate writes nothing for an empty cluster and
    // the loop below copies x back regardless.
    for (int j = 0; j < 3; ++j) gsl_vector_set(x.get(), j, param[j]);
    guess_param(x.get());
    for (int j = 0; j < 3; ++j) param[j] = gsl_vector_get(x.get(), j);
}

void BivariateCluster::guess_coord() {
    const AngleSums s = memberSums();
    if (s.n == 0) return;
    requireValues("guess_coord");
    coord[0] = circularMean(s.S1, s.C1);
    coord[1] = circularMean(s.S2, s.C2);
}

void BivariateCluster::settracker() {
    requireValues("settracker");
    // Far outside the ranges of the fit, so the next testconvgd cannot take the first result for a
    // converged one.
    coord_old[0] = coord_old[1] = 1000.0;
    param_old[0] = param_old[1] = param_old[2] = 1000.0;
}

void BivariateCluster::randomseed() {
    requireValues("randomseed");
    std::cout << mModel.className << "::randomseed " << param.size() << " " << coord.size() << "\n";
    // The order of the draws is part of the result: swapping two of these lines gives other seeds
    // from the same random sequence.
    param[0] = 100.0 * clusterUniform();
    param[1] = 100.0 * clusterUniform();
    param[2] = 200.0 * clusterUniform() - 100.0;
    coord[0] = kClusterTwoPi * clusterUniform() - kClusterPi;
    coord[1] = kClusterTwoPi * clusterUniform() - kClusterPi;
}

int BivariateCluster::testconvgd() {
    requireValues("testconvgd");
    double dist = 0.0;
    for (int j = 0; j < 3; ++j) dist += (param[j] - param_old[j]) * (param[j] - param_old[j]);
    for (int j = 0; j < 2; ++j) {
        const double gap = circularGap(coord[j], coord_old[j]);
        dist += gap * gap;
    }
    // The cutoff applies to a squared sum: changes of 0.08 in k1 and 0.05 in mu give 0.0064 +
    // 0.0025 = 0.0089, which passes 0.01. The old values are read here but not moved on.
    return dist < converge_cutoff ? 1 : 0;
}

double BivariateCluster::getdist() {
    double sum = 0.0;
    for (int i = 0; i < numpts; ++i) {
        if (mask[i] != 1) continue;
        const double* pt = point(i);
        sum += mModel.dist(param[0], param[1], param[2], coord[0], coord[1], pt[0], pt[1]);
    }
    return sum;
}

void BivariateCluster::maximize() {
    if (!modelinit) std::cerr << "Attempted to maximize cluster without initialization\n";

    // m, then the members' (phi, psi) in data-set order.
    std::vector<double> block(1, 0.0);
    for (int i = 0; i < numpts; ++i) {
        if (mask[i] != 1) continue;
        block.push_back(point(i)[0]);
        block.push_back(point(i)[1]);
    }
    // The leading count drops out in the integer division: three members make 7 numbers, and 7 / 2
    // = 3.
    const int m = static_cast<int>(block.size() / 2);
    if (m == 0) return;
    requireValues("maximize");
    block[0] = m;

    gsl_multimin_function_fdf F;
    F.n = 5;
    F.f = mModel.min_f;
    F.df = mModel.min_df;
    F.fdf = mModel.min_fdf;
    // The objective gets nothing but this pointer, hence the count in front of the angles. block
    // must not grow or go away while the minimiser is in use.
    F.params = block.data();

    std::cout << "::" << param[0] << " " << param[1] << " " << param[2] << " " << "\n";

    const GslErrorsAsValues quietGsl;
    std::unique_ptr<gsl_vector, VectorFree> start(gsl_vector_alloc(5));
    for (int j = 0; j < 3; ++j) gsl_vector_set(start.get(), j, param[j]);
    gsl_vector_set(start.get(), 3, coord[0]);
    gsl_vector_set(start.get(), 4, coord[1]);
    std::unique_ptr<gsl_multimin_fdfminimizer, MinimizerFree> s(
        gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs, 5));
    // Already evaluates the objective and its gradient at the start point, so quietGsl has to
    // exist by now. 0.1 is the length of the first trial step, 0.001 the line search tolerance.
    gsl_multimin_fdfminimizer_set(s.get(), &F, start.get(), 0.1, 0.001);

    int iter = 0;
    int status = GSL_CONTINUE;
    do {
        ++iter;
        // A nonzero status includes the case where no further progress is possible; the point
        // reached so far is then used as the result.
        if (gsl_multimin_fdfminimizer_iterate(s.get()) != 0) break;
        gsl_vector* x = gsl_multimin_fdfminimizer_x(s.get());
        const double first = gsl_vector_get(x, 0);
        if (std::isnan(first)) throw FatalError("Maximization failed on step " + std::to_string(iter));
        if (first < 0.0) std::cout << "aha " << first << "\n";
        if (!checkbounds(x)) {
            // Replaces the three concentrations by moment estimates and leaves the angles where
            // the step put them. The search must end here, as the edited x no longer matches the
            // gradient the minimiser holds.
            guess_param(x);
            std::cout << "oho " << gsl_vector_get(x, 0) << "\n";
            break;
        }
        // Edits the minimiser's own vector; whole turns leave the sines and cosines of the angles
        // unchanged.
        periodicboundary(x);
        // Ends the loop once the gradient norm is below 0.001; otherwise the count stops it after
        // iteration 100.
        status = gsl_multimin_test_gradient(gsl_multimin_fdfminimizer_gradient(s.get()), 0.001);
    } while (status == GSL_CONTINUE && iter <= 99);

    // Reached by every exit from the loop except the throw, so a run stopped by the iteration
    // limit is stored like a converged one.
    const gsl_vector* x = gsl_multimin_fdfminimizer_x(s.get());
    for (int j = 0; j < 3; ++j) param[j] = gsl_vector_get(x, j);
    coord[0] = gsl_vector_get(x, 3);
    coord[1] = gsl_vector_get(x, 4);
}

SineCluster::SineCluster() : BivariateCluster(kSineModel) {}

SineCluster::SineCluster(int n, int c, int p, void* dataptr) : BivariateCluster(kSineModel) {
    init(n, c, p, dataptr);
}

CosineCluster::CosineCluster() : BivariateCluster(kCosineModel) {}

CosineCluster::CosineCluster(int n, int c, int p, void* dataptr) : BivariateCluster(kCosineModel) {
    init(n, c, p, dataptr);
}
