/*
 * Draws a labelled pool of angles from randomly seeded clusters, then writes a random selection of
 * it. Each cluster is seeded, its parameters are written out, and its samples go into one flat
 * array with a parallel label array, both indexed by the running count. The final picks use
 * std::rand, so the output depends on the state of that process-wide generator.
 */
#include "structure/ClusterTestData.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/FatalError.h"
#include "structure/BivariateCluster.h"
#include "structure/MCsampler.h"
#include "structure/VonmisesCluster.h"

namespace {

const double kDegrees = 57.29577951308232;

// The clusters get no data set, since only their seeded parameter values are used. The default
// branch stands for type 2 alone, because maketestdata refuses other types first.
std::unique_ptr<Cluster> makeCluster(int thisType) {
    switch (thisType) {
        case 0: return std::make_unique<SineCluster>(0, 2, 3, nullptr);
        case 1: return std::make_unique<CosineCluster>(0, 2, 3, nullptr);
        default: return std::make_unique<VonmisesCluster>(0, 1, 2, nullptr);
    }
}

// psi in a field of width 9. A value whose text fills the field (|psi| below
// 0.1 degree, e.g. "0.0123457") gets a blank before it, so it never runs into
// phi on reading.
void writePsi(std::ostream& out, double degrees) {
    // The value is formatted apart to learn its length. copyfmt takes over the precision and flags
    // of out, and also its width, which is reset so that padding does not count as text.
    std::ostringstream text;
    text.copyfmt(out);
    text.width(0);
    text << degrees;
    // "-12.3456" has 8 characters and is padded to 9, which leaves a blank in front; a text of 9
    // would leave none.
    if (text.str().size() >= 9) {
        out << ' ' << text.str();
    } else {
        out << std::setw(9) << text.str();
    }
}

}  // namespace

void maketestdata(MCsampler& sampler, int k, int numpts, int thisType, std::ostream* coord,
                  std::ostream* label, std::ostream* param) {
    if (thisType < 0 || thisType > 2) {
        throw FatalError("maketestdata: unknown cluster type " + std::to_string(thisType) +
                         " (0 sine, 1 cosine, 2 von Mises)");
    }
    if (k < 1) throw FatalError("maketestdata: needs at least one cluster, got " + std::to_string(k));
    if (numpts < 0) throw FatalError("maketestdata: negative point count " + std::to_string(numpts));
    if (!coord || !label || !param) throw FatalError("maketestdata: missing output stream");

    const bool bivariate = thisType != 2;
    const int width = bivariate ? 2 : 1;
    // Rounding up past the quotient makes the pool larger than numpts: 10 points from 3 clusters
    // give 4 each, 12 in all. With numpts = 0 each cluster still draws one, so the modulo below
    // has a nonzero divisor.
    const int numiter = numpts / k + 1;
    const int total = k * numiter;

    std::vector<std::unique_ptr<Cluster>> clusters;
    for (int i = 0; i < k; ++i) clusters.push_back(makeCluster(thisType));

    std::cout << "here?\n";
    for (auto& c : clusters) c->randomseed();
    std::cout << "or here?\n";

    std::vector<double> samples(static_cast<std::size_t>(total) * width, 0.0);
    std::vector<int> labels(total, 0);
    int count = 0;
    for (int i = 0; i < k; ++i) {
        std::cout << "i: " << i << "\n";
        std::vector<double> p;
        clusters[i]->get_clustparam(&p);
        *param << i << ": ";
        for (double v : p) *param << v << " ";
        *param << "\n";
        // A von Mises cluster lists (kappa, 0, mu); the sampler reads (mu, kappa).
        const std::vector<double> drawParams = bivariate ? p : std::vector<double>{p[2], p[0]};
        // count runs on across clusters, so cluster i fills positions i * numiter up to (i + 1) *
        // numiter - 1 and labels stays in step with samples.
        for (int j = 0; j < numiter; ++j) {
            double* slot = &samples[static_cast<std::size_t>(count) * width];
            if (bivariate) {
                sampler.sample2Dpdf(slot, drawParams, thisType);
            } else {
                sampler.sample1Dpdf(slot, drawParams, thisType);
            }
            labels[count] = i;
            ++count;
            std::cout << count << " " << total << "\n";
        }
    }

    // Set before the loop because writePsi copies the format of this stream. The setting stays on
    // the caller's stream afterwards.
    coord->precision(6);
    for (int n = 0; n < numpts; ++n) {
        // One index serves both the label and the angles, which keeps the lines of the two outputs
        // matched. A sample may be picked repeatedly or not at all, so cluster shares vary around
        // equal parts.
        const int index = std::rand() % total;
        *label << labels[index] << "\n";
        const double* s = &samples[static_cast<std::size_t>(index) * width];
        if (bivariate) {
            *coord << std::setw(8) << s[0] * kDegrees;
            writePsi(*coord, s[1] * kDegrees);
            *coord << "\n";
        } else {
            *coord << std::setw(8) << s[0] * kDegrees << "\n";
        }
    }
}
