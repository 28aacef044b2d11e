/*
 * Measures how far apart two angles lie on the circle, and builds the squared one- and two-angle
 * distances from that.
 */
#include "structure/AngularDistance.h"

#include <cmath>

double getmindist(double x1, double x2) {
    const double d = x1 - x2;
    double best = std::fabs(d);
    // For x1 = 3.1 and x2 = -3.1, d is 6.2 and this gives about 0.083.
    const double below = std::fabs(d - 6.28318530717958);
    if (below < best) best = below;
    const double above = std::fabs(d + 6.28318530717958);
    if (above < best) best = above;
    return best;
}

double per2Pi_euclid1d(double x1, double x2) {
    const double d = getmindist(x1, x2);
    return d * d;
}

double per2Pi_euclid2d(double x1, double x2, double y1, double y2) {
    const double dx = getmindist(x1, x2);
    const double dy = getmindist(y1, y2);
    return dx * dx + dy * dy;
}
