/*
 * Turns distance histograms of pair counts into clamped log-ratio energies. energiesAgainst does
 * the arithmetic for one kind, with pooledReference supplying the denominator and onsetBin the end
 * of the excluded volume. Its callers differ in the prior they hand it: the reference itself, a
 * given row per kind, or the kind's distribution pooled over classes. priorOfEnergies runs the
 * formula backwards, so a wider group's energies can feed a second pass. Bin counts come from the
 * first row, so all rows need the same length.
 */
#include "PairPotential.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::vector<double> pooledReference(const std::vector<std::vector<double>>& counts) {
    const std::size_t bins = counts.empty() ? 0 : counts[0].size();
    std::vector<double> reference(bins, 0.0);
    double total = 0.0;
    for (const std::vector<double>& row : counts)
        for (std::size_t b = 0; b < bins; ++b) {
            reference[b] += row[b];
            total += row[b];
        }
    // Without counts the shares stay 0 instead of becoming 0/0, and energiesAgainst then gives the
    // ceiling in every bin.
    if (total > 0.0)
        for (double& f : reference) f /= total;
    return reference;
}

std::size_t onsetBin(const std::vector<double>& n, const PairPotentialRecipe& recipe) {
    double N = 0.0;
    for (double c : n) N += c;
    std::size_t onset = 0;
    // The total must reach onsetCount, or the loop below would run past the last bin. Counts 1, 1,
    // 1000 with onsetCount 3 sum to 1, 2, 1002, so the onset is bin 2.
    if (recipe.onsetCount > 0.0 && N >= recipe.onsetCount) {
        double seen = 0.0;
        while ((seen += n[onset]) < recipe.onsetCount) ++onset;
    }
    return onset;
}

std::vector<double> energiesAgainst(const std::vector<double>& n, const std::vector<double>& reference,
                                    const std::vector<double>& prior, const PairPotentialRecipe& recipe) {
    const std::size_t bins = n.size();
    double N = 0.0;
    for (double c : n) N += c;
    const std::size_t onset = onsetBin(n, recipe);
    std::vector<double> energies(bins, 0.0);
    for (std::size_t b = 0; b < bins; ++b) {
        double e;
        if (b < onset || !(reference[b] > 0.0)) {
            e = recipe.ceiling;
        } else {
            // With n 10, N 100, sigma 50 and prior and reference both 0.5, p is 35 / 150 = 0.233
            // and the energy -ln(0.467) = 0.76.
            const double p = (n[b] + recipe.sigma * prior[b]) / (N + recipe.sigma);
            // p is 0 where count and pseudocount both vanish; the ceiling then stands in for an
            // infinite logarithm.
            e = p > 0.0 ? -std::log(p / reference[b]) : recipe.ceiling;
        }
        energies[b] = std::max(-recipe.ceiling, std::min(recipe.ceiling, e));
    }
    return energies;
}

std::vector<std::vector<double>> relativeEnergies(const std::vector<std::vector<double>>& counts,
                                                  const PairPotentialRecipe& recipe) {
    const std::vector<double> reference = pooledReference(counts);
    std::vector<std::vector<double>> energies;
    energies.reserve(counts.size());
    for (const std::vector<double>& n : counts) energies.push_back(energiesAgainst(n, reference, reference, recipe));
    return energies;
}

std::vector<std::vector<double>> relativeEnergies(const std::vector<std::vector<double>>& counts,
                                                  const PairPotentialRecipe& recipe,
                                                  const std::vector<std::vector<double>>& priors) {
    const std::vector<double> reference = pooledReference(counts);
    std::vector<std::vector<double>> energies;
    energies.reserve(counts.size());
    for (std::size_t k = 0; k < counts.size(); ++k)
        energies.push_back(energiesAgainst(counts[k], reference, priors[k], recipe));
    return energies;
}

std::string energyText(double value, int decimals) {
    char text[512];  // room for any double in %f
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    const std::string t = text;
    // -0.001 with two decimals prints as -0.00, which holds only minus, zeros and point, so the
    // sign goes; -0.05 keeps it.
    return t.find_first_not_of("-0.") == std::string::npos && t[0] == '-' ? t.substr(1) : t;
}

std::vector<std::vector<std::vector<double>>> classResolvedEnergies(
    const std::vector<std::vector<std::vector<double>>>& counts, const PairPotentialRecipe& recipe) {
    const std::size_t kinds = counts.empty() ? 0 : counts[0].size();
    const std::size_t bins = kinds == 0 ? 0 : counts[0][0].size();
    std::vector<std::vector<double>> pooled(kinds, std::vector<double>(bins, 0.0));
    for (const auto& cls : counts)
        for (std::size_t k = 0; k < kinds; ++k)
            for (std::size_t b = 0; b < bins; ++b) pooled[k][b] += cls[k][b];
    const std::vector<double> reference = pooledReference(pooled);

    // A class's own onset would put excluded volume wherever a rare class
    // happened not to be seen: the kind's pooled onset stands for it.
    PairPotentialRecipe classRecipe = recipe;
    classRecipe.onsetCount = 0.0;
    std::vector<std::vector<std::vector<double>>> energies(counts.size(), std::vector<std::vector<double>>(kinds));
    std::vector<double> q(bins);
    for (std::size_t k = 0; k < kinds; ++k) {
        double Nk = 0.0;
        for (double c : pooled[k]) Nk += c;
        for (std::size_t b = 0; b < bins; ++b) q[b] = (pooled[k][b] + recipe.sigma * reference[b]) / (Nk + recipe.sigma);
        const std::size_t onset = onsetBin(pooled[k], recipe);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            energies[c][k] = energiesAgainst(counts[c][k], reference, q, classRecipe);
            // This must follow energiesAgainst, which replaces the whole row and, with onsetCount
            // 0, marks no onset itself.
            for (std::size_t b = 0; b < onset; ++b) energies[c][k][b] = recipe.ceiling;
        }
    }
    return energies;
}

std::vector<double> priorOfEnergies(const std::vector<double>& reference, const std::vector<double>& energies) {
    const std::size_t bins = reference.size();
    std::vector<double> prior(bins, 0.0);
    double total = 0.0;
    // Inverts E = -ln(p / f) to p = f exp(-E); clamped energies need not give a sum of 1, hence
    // the division below. For f 0.5, 0.5 and E 0, 0.693 the terms are 0.5 and 0.25, giving 2/3 and
    // 1/3.
    for (std::size_t b = 0; b < bins; ++b) total += prior[b] = reference[b] * std::exp(-energies[b]);
    for (std::size_t b = 0; b < bins; ++b) prior[b] = total > 0.0 ? prior[b] / total : reference[b];
    return prior;
}
