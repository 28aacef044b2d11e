// Knowledge-based energies from pair counts: E = -ln(p(b) / f(b)) for every
// pair kind and distance bin b, with
//   f(b) = the bin's share of the counts of all kinds pooled (the averaged
//          reference state; Sippl, J. Mol. Biol. 213:859, 1990),
//   p(b) = (n(b) + sigma f(b)) / (N + sigma), the kind's own distribution
//          with sigma pseudocounts spread as the reference is, so a sparsely
//          seen kind tends to 0 instead of to noise,
// the ceiling (excluded volume) in the bins before a kind's first
// onsetCount observations and wherever no kind was ever seen, and every
// value clamped to [-ceiling, ceiling].
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PairPotentialRecipe {
    double sigma = 50.0;
    double ceiling = 3.0;
    double onsetCount = 3.0;  // 0: no excluded volume before the first observations
};

// counts[kind][bin] -> energies[kind][bin]
std::vector<std::vector<double>> relativeEnergies(const std::vector<std::vector<double>>& counts,
                                                  const PairPotentialRecipe& recipe);

// As above, but each kind's pseudocounts are spread as priors[kind] (a
// distribution over the bins) instead of as the reference, so a sparsely
// seen kind tends to the energies of its prior.
std::vector<std::vector<double>> relativeEnergies(const std::vector<std::vector<double>>& counts,
                                                  const PairPotentialRecipe& recipe,
                                                  const std::vector<std::vector<double>>& priors);

// The pooled reference f: every bin's share of all counts (all 0 without counts).
std::vector<double> pooledReference(const std::vector<std::vector<double>>& counts);

// The energies of one kind's counts n against a given reference f, with
// pseudocounts spread as prior.
std::vector<double> energiesAgainst(const std::vector<double>& n, const std::vector<double>& reference,
                                    const std::vector<double>& prior, const PairPotentialRecipe& recipe);

// An energy as the tables write it: fixed-point with the given number of
// decimals, a value that rounds to -0 written as 0.
std::string energyText(double value, int decimals);

// The first bin of n seen often enough (onsetCount observations up to it);
// the bins before it are excluded volume. 0 with too few counts or an
// onsetCount of 0.
std::size_t onsetBin(const std::vector<double>& n, const PairPotentialRecipe& recipe);

// The energies resolved further into classes (the basin classes of a
// residue pair): counts[class][kind][bin] -> energies[class][kind][bin]. A
// class's distribution of a kind shrinks toward that kind's distribution
// pooled over the classes rather than toward the reference:
//   q(b) = (n_kind(b) + sigma f(b)) / (N_kind + sigma),
//   p(b) = (n_class,kind(b) + sigma q(b)) / (N_class,kind + sigma),
// so a rarely seen class tends to the class-blind energy of its kind; the
// excluded-volume onset is the pooled kind's. f pools every class and kind.
std::vector<std::vector<std::vector<double>>> classResolvedEnergies(
    const std::vector<std::vector<std::vector<double>>>& counts, const PairPotentialRecipe& recipe);

// A prior over the bins shaped by energies E of a wider group: f(b) exp(-E(b))
// normalised, f itself where that sums to 0. A kind whose pseudocounts are
// spread so tends to its group's energies when seldom seen.
std::vector<double> priorOfEnergies(const std::vector<double>& reference, const std::vector<double>& energies);
