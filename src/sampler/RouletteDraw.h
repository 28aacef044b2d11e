// Roulette-wheel draw over weighted candidates, shared by the gated sampler's
// second- and third-order segment draws.
#pragma once

// Walks the candidates (in the order `candidates` visits them, twice) and
// returns the one whose share of the total weight holds the uniform number u
// in [0, 1); a weight of 0 is never drawn. Returns -1 when the total is not
// positive or rounding leaves u past the last share; `total` gets the sum.
template <class ForEachCandidate>
int rouletteDraw(ForEachCandidate&& candidates, double u, double& total) {
    total = 0;
    candidates([&](int, double w) { total += w; });
    if (!(total > 0)) return -1;
    int drawn = -1;
    double S = 0;
    bool done = false;
    candidates([&](int k, double w) {
        if (done || w <= 0) return;
        const double share = w / total;
        if (S <= u) {
            drawn = k;
            if (u < S + share) done = true;
        }
        S += share;
    });
    return drawn;
}
