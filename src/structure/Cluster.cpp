/*
 * Keeps the bookkeeping that the derived fitters share. init sizes the value arrays and sets
 * numpts, on which the getters, update_labels and the copying methods then rely. A fitter works on
 * coord and param; updatetracker and updatebest snapshot them into the old and best arrays.
 * get_clustparam reports the current values, whereas print_params prints the best ones. The free
 * functions at the end supply uniform draws and circular means.
 */
#include "structure/Cluster.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "common/FatalError.h"

void Cluster::init(int n, int c, int p, void* dataptr) {
    // Checked before any member changes, so a refused call leaves the object as it was. A negative
    // int handed to assign would convert to a huge unsigned size.
    if (n < 0 || c < 0 || p < 0) {
        throw FatalError("Cluster::init: negative size (points " + std::to_string(n) +
                         ", coordinates " + std::to_string(c) + ", parameters " +
                         std::to_string(p) + ")");
    }
    numpts = n;
    numcoord = c;
    numparam = p;
    mask.assign(n, 0);
    coord.assign(c, 0.0);
    coord_old.assign(c, 0.0);
    coord_best.assign(c, 0.0);
    param.assign(p, 0.0);
    param_old.assign(p, 0.0);
    param_best.assign(p, 0.0);
    clstinit = 1;
    data = dataptr;
}

namespace {

double checkedElement(const std::vector<double>& values, int i, const char* message) {
    // The size is cast to int so that the comparison stays signed. With two values, 0 and 1 pass
    // while -1 and 2 throw.
    if (i < 0 || i >= static_cast<int>(values.size())) throw FatalError(message);
    return values[i];
}

}  // namespace

double Cluster::get_coord(int i) const {
    return checkedElement(coord, i, "Attempted to get coordinate outside bounds");
}

double Cluster::get_bestcoord(int i) const {
    return checkedElement(coord_best, i, "Attempted to get coordinate outside bounds");
}

double Cluster::get_param(int i) const {
    return checkedElement(param, i, "Attempted to get parameter outside bounds");
}

double Cluster::get_bestparam(int i) const {
    return checkedElement(param_best, i, "Attempted to get parameter outside bounds");
}

void Cluster::updatetracker() {
    coord_old = coord;
    param_old = param;
}

void Cluster::updatebest() {
    coord_best = coord;
    param_best = param;
}

void Cluster::print_params(std::ostream* output) const {
    std::ostream& out = *output;
    bool first = true;
    for (double v : param_best) {
        if (!first) out << ", ";
        out << v;
        first = false;
    }
    for (double v : coord_best) {
        if (!first) out << ", ";
        out << v;
        first = false;
    }
    out << "\n";
}

void Cluster::update_labels(const std::vector<int>& labels, int mylabel) {
    // Surplus labels are ignored, but too few are refused before the mask is touched, as the loop
    // reads numpts entries.
    if (static_cast<int>(labels.size()) < numpts) {
        throw FatalError("Cluster::update_labels: " + std::to_string(labels.size()) +
                         " labels for " + std::to_string(numpts) + " points");
    }
    for (int i = 0; i < numpts; ++i) mask[i] = labels[i] == mylabel ? 1 : 0;
}

void Cluster::get_clustparam(std::vector<double>* p) const {
    p->clear();
    p->insert(p->end(), param.begin(), param.end());
    p->insert(p->end(), coord.begin(), coord.end());
}

int Cluster::countMembers() const {
    int n = 0;
    for (int m : mask)
        if (m == 1) ++n;
    return n;
}

double clusterUniform() { return static_cast<double>(std::rand()) / 2147483647.0; }

double circularMean(double sinSum, double cosSum) {
    // Points spread evenly round the circle have no mean direction; 0 stands
    // in for the NaN that 0/0 would give.
    if (sinSum == 0.0 && cosSum == 0.0) return 0.0;
    // With a cosine sum of exactly 0 the quotient is infinite and the turn by
    // pi would point opposite the members: the mean lies at +-pi/2.
    if (cosSum == 0.0) return sinSum > 0.0 ? kClusterPi / 2.0 : -kClusterPi / 2.0;
    // atan covers only (-pi/2, pi/2), so the sign of the cosine sum has to pick the half of the
    // circle.
    const double t = std::atan(sinSum / cosSum);
    if (cosSum > 0.0) return t;
    // Sums (1, -1) give atan = -pi/4 and a mean of 3pi/4. Sums (-1, -1) give pi/4, then 5pi/4,
    // which wraps to -3pi/4.
    double mean = t + kClusterPi;
    if (mean > kClusterPi) mean -= kClusterTwoPi;
    return mean;
}
