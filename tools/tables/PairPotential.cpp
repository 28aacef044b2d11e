#include "PairPotential.h"

#include <algorithm>
#include <cmath>

std::vector<std::vector<double>> relativeEnergies(const std::vector<std::vector<double>>& counts,
                                                  const PairPotentialRecipe& recipe) {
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

    std::vector<std::vector<double>> energies(counts.size(), std::vector<double>(bins, 0.0));
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const std::vector<double>& n = counts[k];
        double N = 0.0;
        for (double c : n) N += c;
        // The shortest distance seen often enough: below it, excluded volume.
        std::size_t onset = 0;
        if (N >= recipe.onsetCount) {
            double seen = 0.0;
            while ((seen += n[onset]) < recipe.onsetCount) ++onset;
        }
        for (std::size_t b = 0; b < bins; ++b) {
            double e;
            if (b < onset || !(reference[b] > 0.0)) {
                e = recipe.ceiling;
            } else {
                const double p = (n[b] + recipe.sigma * reference[b]) / (N + recipe.sigma);
                e = -std::log(p / reference[b]);
            }
            energies[k][b] = std::max(-recipe.ceiling, std::min(recipe.ceiling, e));
        }
    }
    return energies;
}
