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
    if (total > 0.0)
        for (double& f : reference) f /= total;
    return reference;
}

std::vector<double> energiesAgainst(const std::vector<double>& n, const std::vector<double>& reference,
                                    const std::vector<double>& prior, const PairPotentialRecipe& recipe) {
    const std::size_t bins = n.size();
    double N = 0.0;
    for (double c : n) N += c;
    // The first bin seen often enough: before it, excluded volume.
    std::size_t onset = 0;
    if (recipe.onsetCount > 0.0 && N >= recipe.onsetCount) {
        double seen = 0.0;
        while ((seen += n[onset]) < recipe.onsetCount) ++onset;
    }
    std::vector<double> energies(bins, 0.0);
    for (std::size_t b = 0; b < bins; ++b) {
        double e;
        if (b < onset || !(reference[b] > 0.0)) {
            e = recipe.ceiling;
        } else {
            const double p = (n[b] + recipe.sigma * prior[b]) / (N + recipe.sigma);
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
    return t.find_first_not_of("-0.") == std::string::npos && t[0] == '-' ? t.substr(1) : t;
}
