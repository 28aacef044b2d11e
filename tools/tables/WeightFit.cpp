/*
 * Finds non-negative shares of the energy terms, adding up to 1, under which natives score below
 * their decoys. Each term is first divided by its typical decoy spread per residue, so that shares
 * of different terms compare. fitRanking then lowers the logistic loss log(1 + exp(-margin)) by
 * exponentiated gradient steps on the scaled differences, and rankedBelow reports the fraction of
 * decoys beaten for each kind. Decoys are averaged within a kind before chains are averaged, so a
 * chain with many decoys weighs no more than one with few.
 */
#include "WeightFit.h"

#include <algorithm>
#include <cmath>

namespace {

const int kSteps = 3000;
const double kStep = 0.5;  // the first step's largest change of a log share
// Exponentiated gradient never sets a share to 0: shares below this are the
// remains of terms the fit dropped, and are set to 0.
const double kDropped = 1e-3;

// The per-residue decoy spread of every term, all kinds pooled.
std::vector<double> units(const ScoredDecoys& scored, std::size_t terms) {
    // A chain contributes its sample standard deviation divided by its length: decoy energies 10,
    // 12 and 14 in a chain of 100 residues give 2 / 100 = 0.02. Chains with fewer than two decoys
    // have no spread and are left out of the mean.
    std::vector<double> unit(terms, 0.0);
    int chains = 0;
    for (const ChainEnergies& chain : scored.chains) {
        std::size_t count = 0;
        for (const auto& kind : chain.decoys) count += kind.size();
        if (count < 2) continue;
        ++chains;
        for (std::size_t t = 0; t < terms; ++t) {
            double mean = 0, square = 0;
            for (const auto& kind : chain.decoys)
                for (const std::vector<double>& d : kind) mean += d[t];
            mean /= static_cast<double>(count);
            for (const auto& kind : chain.decoys)
                for (const std::vector<double>& d : kind) square += (d[t] - mean) * (d[t] - mean);
            unit[t] += std::sqrt(square / static_cast<double>(count - 1)) / chain.residues;
        }
    }
    for (double& u : unit) u = chains > 0 ? u / chains : 0.0;
    return unit;
}

// The pairs of one chain and kind as term-wise scaled differences, so a
// margin is a dot product with the shares.
struct Pairs {
    std::vector<std::vector<std::vector<std::vector<double>>>> x;  // [chain][kind][decoy][term]
};

// A positive entry means that the term favours the native: native -50, decoy -40, 100 residues and
// a unit of 0.05 give 10 / 5 = 2. A term with unit 0 keeps 0 and so has no influence on any
// margin.
Pairs scaledPairs(const ScoredDecoys& scored, const std::vector<double>& unit) {
    Pairs p;
    for (const ChainEnergies& chain : scored.chains) {
        p.x.emplace_back();
        for (const auto& kind : chain.decoys) {
            p.x.back().emplace_back();
            for (const std::vector<double>& d : kind) {
                std::vector<double> x(unit.size(), 0.0);
                for (std::size_t t = 0; t < unit.size(); ++t)
                    if (unit[t] > 0) x[t] = (d[t] - chain.native[t]) / (chain.residues * unit[t]);
                p.x.back().back().push_back(std::move(x));
            }
        }
    }
    return p;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// The loss's gradient with respect to the shares.
std::vector<double> gradient(const Pairs& pairs, const std::vector<double>& share) {
    std::vector<double> g(share.size(), 0.0);
    int chains = 0;
    for (const auto& chain : pairs.x) {
        int kinds = 0;
        std::vector<double> chainG(share.size(), 0.0);
        // Empty kinds are skipped and not counted, so they do not dilute the chain's mean.
        for (const auto& kind : chain) {
            if (kind.empty()) continue;
            ++kinds;
            std::vector<double> kindG(share.size(), 0.0);
            for (const std::vector<double>& x : kind) {
                // d/da log(1 + exp(-m)) = -x / (1 + exp(m))
                const double f = -1.0 / (1.0 + std::exp(dot(share, x)));
                // The factor is -0.5 at margin 0 and goes to 0 for decoys already well separated,
                // so badly ranked decoys drive the fit.
                for (std::size_t t = 0; t < x.size(); ++t) kindG[t] += f * x[t];
            }
            for (std::size_t t = 0; t < g.size(); ++t) chainG[t] += kindG[t] / static_cast<double>(kind.size());
        }
        if (kinds == 0) continue;
        ++chains;
        for (std::size_t t = 0; t < g.size(); ++t) g[t] += chainG[t] / kinds;
    }
    if (chains > 0)
        for (double& v : g) v /= chains;
    return g;
}

}  // namespace

// The shares must refer to the same units as given here. The result has one entry per kind, 0 for
// a kind without decoys.
std::vector<double> rankedBelow(const ScoredDecoys& scored, const std::vector<double>& unit,
                                const std::vector<double>& share) {
    const Pairs pairs = scaledPairs(scored, unit);
    std::vector<double> below(scored.kinds.size(), 0.0);
    std::vector<int> chains(scored.kinds.size(), 0);
    for (const auto& chain : pairs.x) {
        for (std::size_t k = 0; k < chain.size(); ++k) {
            if (chain[k].empty()) continue;
            int ranked = 0;
            // A tie does not count as ranked below, so shares that are all 0 give 0.
            for (const std::vector<double>& x : chain[k]) ranked += dot(share, x) > 0 ? 1 : 0;
            below[k] += static_cast<double>(ranked) / static_cast<double>(chain[k].size());
            ++chains[k];
        }
    }
    for (std::size_t k = 0; k < below.size(); ++k) below[k] = chains[k] > 0 ? below[k] / chains[k] : 0.0;
    return below;
}

RankingFit fitRanking(const ScoredDecoys& scored, const std::vector<bool>& allowed) {
    RankingFit fit;
    const std::size_t terms = allowed.size();
    fit.unit = units(scored, terms);
    fit.share.assign(terms, 0.0);
    std::vector<bool> free(terms);
    std::size_t count = 0;
    for (std::size_t t = 0; t < terms; ++t) {
        // A term without spread cannot be scaled, so it stays out even when allowed.
        free[t] = allowed[t] && fit.unit[t] > 0;
        count += free[t] ? 1 : 0;
    }
    // With nothing to fit the shares stay 0; returning here also avoids the divisions by a zero
    // sum further down.
    if (count == 0) {
        fit.rankedBelow = rankedBelow(scored, fit.unit, fit.share);
        return fit;
    }
    // The updates multiply, so a share starting at 0 could never grow; all free terms therefore
    // start equal and positive.
    for (std::size_t t = 0; t < terms; ++t) fit.share[t] = free[t] ? 1.0 / static_cast<double>(count) : 0.0;
    const Pairs pairs = scaledPairs(scored, fit.unit);
    // The term with the largest gradient changes its log share by 0.5 in the first step and by 0.5
    // / sqrt(4) = 0.25 in the fourth.
    for (int step = 0; step < kSteps; ++step) {
        const std::vector<double> g = gradient(pairs, fit.share);
        double largest = 0;
        for (std::size_t t = 0; t < terms; ++t)
            if (free[t]) largest = std::max(largest, std::fabs(g[t]));
        // A zero gradient leaves nothing to improve and would be divided by below.
        if (!(largest > 0)) break;
        // Steps shrink as 1/sqrt(step), each scaled to the largest gradient, so
        // the shares settle whatever the loss's scale.
        const double eta = kStep / std::sqrt(1.0 + step) / largest;
        double total = 0;
        for (std::size_t t = 0; t < terms; ++t) {
            if (!free[t]) continue;
            fit.share[t] *= std::exp(-eta * g[t]);
            total += fit.share[t];
        }
        // Brings the sum back to 1; without it a common growth of all shares would widen the
        // margins without changing the ranking.
        for (double& a : fit.share) a /= total;
    }
    double kept = 0;
    for (double& a : fit.share) {
        if (a < kDropped) a = 0;
        kept += a;
    }
    // Hands the dropped remains to the kept terms in proportion, before the final ranking is
    // taken.
    for (double& a : fit.share) a /= kept;
    fit.rankedBelow = rankedBelow(scored, fit.unit, fit.share);
    return fit;
}
