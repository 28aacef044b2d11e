/*
 * Fits a mean angle and a concentration to those angles whose mask entry is 1. A fit starts from
 * random or given values; maximize() then re-estimates both, and testconvgd() compares them with
 * the previous values held in coord_old and param_old. The concentration estimate depends on the
 * current mean, so the order of the two estimates matters. A cluster without members keeps its old
 * values.
 */
#include "structure/VonmisesCluster.h"

#include <cmath>
#include <iostream>
#include <string>

#include "common/FatalError.h"
#include "structure/AngularDistance.h"
#include "structure/VonMises.h"

VonmisesCluster::VonmisesCluster(int n, int c, int p, void* dataptr) { init(n, c, p, dataptr); }

void VonmisesCluster::init(int n, int c, int p, void* dataptr) {
    std::cout << "VonmisesCluster::init\n";
    if (c < 1 || p < 1) {
        throw FatalError("VonmisesCluster::init: needs a coordinate and a parameter, got " +
                         std::to_string(c) + " and " + std::to_string(p));
    }
    Cluster::init(n, c, p, dataptr);
    vmclstinit = 1;
    converge_cutoff = 0.01;
}

// Guards the accesses to element 0 of coord and param that follow each call.
void VonmisesCluster::requireValues(const char* operation) const {
    if (param.empty() || coord.empty()) {
        throw FatalError(std::string("VonmisesCluster::") + operation + ": cluster not initialised");
    }
}

void VonmisesCluster::set_coord(double mu) {
    requireValues("set_coord");
    if (mu < -kClusterPi || mu > kClusterPi)
        std::cerr << "Coordinate out of bounds in VonmisesModel::set_coord\n";
    coord[0] = mu;
}

void VonmisesCluster::settracker() {
    requireValues("settracker");
    // Far from real values: guess_param() and randomseed() keep kappa at 100 or below, so the next
    // convergence test sees a squared change of at least 810000 and fails.
    coord_old[0] = 1000.0;
    param_old[0] = 1000.0;
}

void VonmisesCluster::randomseed() {
    requireValues("randomseed");
    coord[0] = kClusterTwoPi * clusterUniform() - kClusterPi;
    param[0] = 100.0 * clusterUniform();
    std::cout << coord[0] << " " << param[0] << "\n";
}

int VonmisesCluster::testconvgd() {
    requireValues("testconvgd");
    const double dk = param[0] - param_old[0];
    // With no change in the mean, kappa must move by less than 0.1, as 0.1 squared is the cutoff
    // 0.01.
    return per2Pi_euclid1d(coord[0], coord_old[0]) + dk * dk < converge_cutoff ? 1 : 0;
}

void VonmisesCluster::guess_coord() {
    double S = 0.0, C = 0.0;
    int n = 0;
    for (int i = 0; i < numpts; ++i) {
        if (mask[i] != 1) continue;
        // Sines and cosines are summed because 3.1 and -3.1 lie close together near pi, while
        // their plain average would be 0.
        S += std::sin(angles()[i]);
        C += std::cos(angles()[i]);
        ++n;
    }
    if (n == 0) return;
    requireValues("guess_coord");
    coord[0] = circularMean(S, C);
}

void VonmisesCluster::guess_param() {
    int n = 0;
    for (int i = 0; i < numpts; ++i)
        if (mask[i] == 1) ++n;
    if (n == 0) return;
    requireValues("guess_param");
    // One member has no variance; the formula below would divide by n - 1 = 0.
    if (n == 1) {
        param[0] = 100.0;
        return;
    }
    // Each angle is taken on the turn nearest the current mean.
    const double mu = coord[0];
    double sum = 0.0, sumSq = 0.0;
    for (int i = 0; i < numpts; ++i) {
        if (mask[i] != 1) continue;
        double b = angles()[i];
        // With mu = 3.0, an angle of -3.0 is 6 away but only 0.28 after a full turn, so it counts
        // as 3.28.
        if (std::fabs(b - mu + kClusterTwoPi) < std::fabs(b - mu)) {
            b += kClusterTwoPi;
        } else if (std::fabs(b - mu - kClusterTwoPi) < std::fabs(b - mu)) {
            b -= kClusterTwoPi;
        }
        sum += b;
        sumSq += b * b;
    }
    const double variance = (sumSq - sum * sum / n) / (n - 1);
    double kappa = 1.0 / variance;
    // A variance of 0.04 gives kappa 25; 0.005 would give 200 and is stored as 99.9. Identical
    // angles with variance 0 give infinity, which is capped too.
    if (kappa > 100.0) kappa = 99.9;
    param[0] = kappa;
}

void VonmisesCluster::maximize() {
    if (!vmclstinit) std::cerr << "Attempted to maximize cluster without initialization\n";
    // Must run first: it unwraps the angles about the mean of the previous round, which
    // guess_coord() then replaces.
    guess_param();
    guess_coord();
}

double VonmisesCluster::getdist() {
    double sum = 0.0;
    for (int i = 0; i < numpts; ++i)
        if (mask[i] == 1) sum += dist_vmmodel(angles()[i], coord[0], param[0]);
    return sum;
}
