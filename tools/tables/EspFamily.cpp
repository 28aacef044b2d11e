// The burial tables, from the Cα of the assembled corpus chains:
//   esp_dravin.par  the table burial term's energies by residue, neighbour
//                   count (other Cα at least two residues away within
//                   8.5 Å, 1 to 25) and radius-of-gyration column;
//   new_esp.cfg     the network burial term's parameters: the reference
//                   probabilities of its count bins by radius column from
//                   the corpus, the network weights synthetic (there is no
//                   profile data here to train them on).
//
// Every corpus run has one radius, so a column takes its counts from the
// runs of nearby radii: run weight exp(-(rg - centre)^2 / 2h^2), h the
// larger of 1.5 Å and the distance to the tenth nearest run. With n(a, k)
// the weighted counts of residue a with k neighbours in a column:
//   f(k)    = (n(k) + tau g(k)) / (N + tau), g the counts of all columns
//             pooled, tau = 10;
//   p(k|a)  = (n(a, k) + sigma f(k)) / (N(a) + sigma), sigma = 20;
//   E(a, k) = -ln(p(k|a) / f(k)), clamped to [-3, 3]; 0 where f is 0.
// The reference probabilities of the network are f over its count bins.
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "Silence.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/CalphaNeighbours.h"
#include "potentials/ESPEnergy.h"
#include "potentials/NewESPEnergy.h"
#include "potentials/ScoringByESP.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kCounts = ESPEnergy::kCounts;    // 1..25
const int kColumns = ESPEnergy::kColumns;  // 27
const int kBins = NewESPEnergy::NUM_BIN;   // 20
const double kMinBandwidth = 1.5;
const std::size_t kNearestRuns = 10;
const double kTau = 10.0, kSigma = 20.0, kCeiling = 3.0;

// Per run: its radius, residues by (alphabetical code, count 0..kMaxCount)
// for the table term (residues 0..n-2) and by count for the network term
// (residues 2..n-3).
const int kMaxCount = 64;
struct Run {
    double rg;
    std::vector<double> table = std::vector<double>(20 * (kMaxCount + 1), 0.0);
    std::vector<double> network = std::vector<double>(kMaxCount + 1, 0.0);
};

std::vector<Run> countRuns(const std::vector<CorpusChain>& corpus, long long& scored) {
    std::vector<Run> runs;
    CalphaNeighbours calpha;
    for (const CorpusChain& c : corpus) {
        const std::vector<RESIDUE>& res = c.residues;
        const int n = static_cast<int>(res.size());
        Run run;
        run.rg = calpha.collect(res);
        calpha.count();
        for (int j = 0; j < n; ++j) {
            if (!calpha.hasCA(j)) continue;
            const int k = std::min(calpha.neighbours(j), kMaxCount);
            const int code = ESPEnergy::AANameToCode(res[j].name);
            if (j + 1 < n && code >= 0) {
                run.table[code * (kMaxCount + 1) + k] += 1.0;
                ++scored;
            }
            if (j >= 2 && j <= n - 3) run.network[k] += 1.0;
        }
        runs.push_back(run);
    }
    return runs;
}

// The run weights of a column centred at centre.
std::vector<double> columnWeights(const std::vector<Run>& runs, double centre) {
    std::vector<double> distance;
    for (const Run& r : runs) distance.push_back(std::fabs(r.rg - centre));
    std::vector<double> sorted = distance;
    std::sort(sorted.begin(), sorted.end());
    const double h = std::max(kMinBandwidth, sorted.empty() ? 0.0 : sorted[std::min(kNearestRuns, sorted.size()) - 1]);
    std::vector<double> w;
    for (double d : distance) w.push_back(std::exp(-0.5 * (d / h) * (d / h)));
    return w;
}

// f over count classes of a column: weighted counts shrunk toward the pooled ones.
std::vector<double> shrunk(const std::vector<double>& n, const std::vector<double>& pooled, double strength) {
    double N = 0.0, P = 0.0;
    for (double v : n) N += v;
    for (double v : pooled) P += v;
    std::vector<double> f(n.size(), 0.0);
    for (std::size_t k = 0; k < n.size(); ++k) f[k] = (n[k] + strength * (P > 0.0 ? pooled[k] / P : 0.0)) / (N + strength);
    return f;
}

// Centres of the table term's columns: 7-9 Å, then whole ångströms, 34-36 and 37-39 Å.
double tableCentre(int column) {
    if (column == 0) return 8.5;
    if (column == 25) return 35.5;
    if (column == 26) return 38.5;
    return column + 9.5;
}

void writeTable(const std::string& path, const std::vector<Run>& runs) {
    std::vector<double> pooled(kMaxCount + 1, 0.0);
    for (const Run& r : runs)
        for (int a = 0; a < 20; ++a)
            for (int k = 0; k <= kMaxCount; ++k) pooled[k] += r.table[a * (kMaxCount + 1) + k];
    // energy[a][k][column]
    std::vector<double> energy(20 * (kCounts + 1) * kColumns, 0.0);
    for (int col = 0; col < kColumns; ++col) {
        const std::vector<double> w = columnWeights(runs, tableCentre(col));
        std::vector<double> byResidue(20 * (kMaxCount + 1), 0.0), all(kMaxCount + 1, 0.0);
        for (std::size_t r = 0; r < runs.size(); ++r)
            for (std::size_t x = 0; x < byResidue.size(); ++x) {
                byResidue[x] += w[r] * runs[r].table[x];
                all[x % (kMaxCount + 1)] += w[r] * runs[r].table[x];
            }
        const std::vector<double> f = shrunk(all, pooled, kTau);
        for (int a = 0; a < 20; ++a) {
            const std::vector<double> mine(byResidue.begin() + a * (kMaxCount + 1), byResidue.begin() + (a + 1) * (kMaxCount + 1));
            double N = 0.0;
            for (double v : mine) N += v;
            for (int k = 1; k <= kCounts; ++k) {
                if (!(f[k] > 0.0)) continue;
                const double p = (mine[k] + kSigma * f[k]) / (N + kSigma);
                const double e = -std::log(p / f[k]);
                energy[(a * (kCounts + 1) + k) * kColumns + col] = std::max(-kCeiling, std::min(kCeiling, e));
            }
        }
    }
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    for (int a = 0; a < 20; ++a)
        for (int k = 1; k <= kCounts; ++k) {
            out << threeLetterName(kAlphabeticalOrder.letter(a)) << " " << k;
            for (int col = 0; col < kColumns; ++col)
                out << " " << energyText(energy[(a * (kCounts + 1) + k) * kColumns + col], 3);
            out << "\n";
        }
    if (!out.flush()) failInput(path, "cannot write the table file");
}

// Deterministic weights in [-scale, scale): splitmix64 of the index.
double syntheticWeight(std::uint64_t index, double scale) {
    std::uint64_t z = index + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return scale * (2.0 * static_cast<double>(z >> 11) / 9007199254740992.0 - 1.0);
}

void writeNetwork(const std::string& path, const std::vector<Run>& runs) {
    const int G = 30, D = 101, params = kBins * (kBins + 1) + kBins * G + G * D;
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the parameter file");
    // Five header lines; a key the reader does not know marks the weights as synthetic.
    out << "num_params: " << params << "\nnum_gates: " << G << "\nwindow_size: 5\ndim_features: " << D
        << "\nsynthetic_untrained_weights: 1\n";
    char text[32];
    for (int k = 0; k < params; ++k) {
        // Gate-to-bin weights of order 1, gate inputs of order 0.1 (a window
        // of five profile rows, each summing to about 1).
        const double scale = k < kBins * (kBins + 1) ? 0.0 : k < kBins * (kBins + 1) + kBins * G ? 1.0 : 0.1;
        std::snprintf(text, sizeof text, "%.6f", syntheticWeight(static_cast<std::uint64_t>(k), scale));
        out << (k ? " " : "") << (std::string(text) == "-0.000000" ? "0.000000" : text);
    }
    out << "\n";

    std::vector<double> pooled(kBins, 0.0);
    for (const Run& r : runs)
        for (int k = 0; k <= kMaxCount; ++k) pooled[NewESPEnergy::getbin(k)] += r.network[k];
    // reference[col][bin]; the network's column c covers radii c + 9 to c + 10 Å.
    std::vector<std::vector<double>> reference;
    for (int col = 0; col < NewESPEnergy::kReferenceColumns; ++col) {
        const std::vector<double> w = columnWeights(runs, col + 9.5);
        std::vector<double> n(kBins, 0.0);
        for (std::size_t r = 0; r < runs.size(); ++r)
            for (int k = 0; k <= kMaxCount; ++k) n[NewESPEnergy::getbin(k)] += w[r] * runs[r].network[k];
        reference.push_back(shrunk(n, pooled, kTau));
    }
    for (int b = 1; b < kBins; ++b) {
        out << b;
        for (const std::vector<double>& f : reference) {
            std::snprintf(text, sizeof text, "%.6f", f[b]);
            out << " " << text;
        }
        out << "\n";
    }
    if (!out.flush()) failInput(path, "cannot write the parameter file");
}

}  // namespace

void deriveEspTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    long long scored = 0;
    const std::vector<Run> runs = countRuns(corpus, scored);
    writeTable(options.out + "/esp_dravin.par", runs);
    writeNetwork(options.out + "/new_esp.cfg", runs);
    double low = 1e9, high = 0.0;
    for (const Run& r : runs) low = std::min(low, r.rg), high = std::max(high, r.rg);
    char range[64];
    std::snprintf(range, sizeof range, "%.1f to %.1f A", low, high);
    log << "esp: " << runs.size() << " chain runs (radius " << range << "), " << scored << " residues counted"
        << std::endl;

    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        Silence quiet;
        ScoringByESP term;
        term.Init("./config/esp_dravin.par");
        weight = perResidueWeight(corpus, term);
    });
    std::cout << "ENERGY_WEIGHT_ESP = " << weight << std::endl;
}
