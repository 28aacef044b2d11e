/*
 * Places helix points from their index alone, starting at (radius, 0, 0); with 90-degree turns, x
 * and y repeat every four points.
 */
#include "TavikTestUtil.h"

#include <cmath>

namespace taviktest {

std::vector<P3> helix(int n, double radius, double rise, double turnDegrees, int handedness) {
    std::vector<P3> points;
    const double turn = turnDegrees * M_PI / 180.0;
    for (int k = 0; k < n; ++k)
        points.emplace_back(radius * std::cos(k * turn), radius * std::sin(k * turn), handedness * rise * k);
    return points;
}

}  // namespace taviktest
