// Periodic distances between angles (radians) used by the angular cluster fitters.
#pragma once

// Shortest distance between two angles on the circle: the smallest of |d|,
// |d - 2 pi| and |d + 2 pi| for d = x1 - x2, with 2 pi = 6.28318530717958.
double getmindist(double x1, double x2);
// getmindist(x1, x2)^2
double per2Pi_euclid1d(double x1, double x2);
// getmindist(x1, x2)^2 + getmindist(y1, y2)^2
double per2Pi_euclid2d(double x1, double x2, double y1, double y2);
