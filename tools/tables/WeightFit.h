// Weights of energy terms fitted so that natives score below their decoys:
// every (native, decoy) pair has the margin
//     m = sum over terms t of a_t (E_t(decoy) - E_t(native)) / (n u_t),
// n the chain's residues and u_t the term's unit (its decoy spread per
// residue, the mean over the chains of the standard deviation of its decoys'
// energies, all kinds pooled, over n), and the shares a_t >= 0, summing to 1,
// minimise the logistic loss log(1 + exp(-m)) averaged over a chain's decoys
// of one kind, then over its kinds, then over the chains, so that neither
// the many threading decoys nor the long chains outweigh the rest. The loss
// is minimised by exponentiated gradient (Kivinen & Warmuth, Inf. Comput.
// 132:1, 1997) from equal shares for a fixed number of steps, so the result
// is a fixed function of the energies; shares below 0.001 are set to 0.
#pragma once

#include "DecoySeparation.h"

#include <vector>

struct RankingFit {
    std::vector<double> unit;         // u_t; 0 for a term whose decoys never differ
    std::vector<double> share;        // a_t
    std::vector<double> rankedBelow;  // per decoy kind: share of pairs with m > 0, averaged over chains
};

// Terms not allowed, and terms with unit 0, get share 0.
RankingFit fitRanking(const ScoredDecoys& scored, const std::vector<bool>& allowed);

// The margins' share of pairs with m > 0 per decoy kind, for the given shares
// and units (as rankedBelow).
std::vector<double> rankedBelow(const ScoredDecoys& scored, const std::vector<double>& unit,
                                const std::vector<double>& share);
