// The torsion grid table, from the interior residues of the assembled
// corpus chains (their phi and psi as the assembler computes them, rounded
// to 10°; residues at a chain end carry none and are left out):
//   tsp1-mode1.par  one 36 x 36 grid per residue (mode 1), the cell of
//                   bin k covering [-180 + 10 k, -170 + 10 k) degrees (180
//                   falls into the last one);
//   tsp1-3A.cfg     the term's settings, naming it.
// Counts n(i, j) are smoothed over the neighbouring cells (binomial weights
// 1 2 1 in each angle, periodic). With the residues pooled,
//   q(i, j) = (s(i, j) + alpha / 1296) / (N + alpha), alpha = 10,
// and for each residue
//   p(i, j) = (s_a(i, j) + sigma q(i, j)) / (N_a + sigma), sigma = 100,
//   E(i, j) = -ln(p(i, j) / (1 / 1296)), clamped to [-4, 4]:
// the energy against a uniform (phi, psi), so disallowed regions cost and a
// rarely seen residue leans on all residues' map.
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/ScoringByTSP1.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const int kBins = 36;
const int kCells = kBins * kBins;
const double kAlpha = 10.0, kSigma = 100.0, kCeiling = 4.0;

int cellOf(double angle) {
    if (angle >= 180.0) return kBins - 1;
    if (angle <= -180.0) return 0;
    return std::min(kBins - 1, static_cast<int>(std::floor((angle + 180.0) / 10.0)));
}

std::vector<double> smoothed(const std::vector<double>& n) {
    const double w[3] = {0.25, 0.5, 0.25};
    std::vector<double> s(kCells, 0.0);
    for (int i = 0; i < kBins; ++i)
        for (int j = 0; j < kBins; ++j)
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    s[((i + di + kBins) % kBins) * kBins + (j + dj + kBins) % kBins] += w[di + 1] * w[dj + 1] * n[i * kBins + j];
    return s;
}

double total(const std::vector<double>& v) {
    double t = 0.0;
    for (double x : v) t += x;
    return t;
}

}  // namespace

void deriveTspTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);

    std::vector<std::vector<double>> counts(20, std::vector<double>(kCells, 0.0));
    long long residues = 0;
    for (const CorpusChain& c : corpus)
        for (const RESIDUE& r : c.residues) {
            const int code = kDopeOrder.code(r.name);
            const ATOM* ca = r.findAtom("CA");
            const ATOM* cc = r.findAtom("C");
            // Basin 0: the assembler computed no torsions (a chain end).
            if (code < 0 || r.ramaBasin == 0 || !ca || !ca->present() || !cc || !cc->present()) continue;
            counts[code][cellOf(r.phi) * kBins + cellOf(r.psi)] += 1.0;
            ++residues;
        }

    std::vector<double> all(kCells, 0.0);
    for (const auto& n : counts)
        for (int x = 0; x < kCells; ++x) all[x] += n[x];
    const std::vector<double> pooled = smoothed(all);
    const double N = total(all);
    std::vector<double> q(kCells);
    for (int x = 0; x < kCells; ++x) q[x] = (pooled[x] + kAlpha / kCells) / (N + kAlpha);

    const std::string path = options.out + "/tsp1-mode1.par";
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    for (int a = 0; a < 20; ++a) {
        const std::vector<double> s = smoothed(counts[a]);
        const double Na = total(counts[a]);
        out << kDopeOrder.letter(a);
        for (int i = 0; i < kBins; ++i) {
            out << "\n";
            for (int j = 0; j < kBins; ++j) {
                const int x = i * kBins + j;
                const double p = (s[x] + kSigma * q[x]) / (Na + kSigma);
                const double e = std::max(-kCeiling, std::min(kCeiling, -std::log(p * kCells)));
                out << (j ? " " : "") << energyText(e, 3);
            }
        }
        out << "\n";
    }
    if (!out.flush()) failInput(path, "cannot write the table file");

    const std::string cfg = options.out + "/tsp1-3A.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the torsion grid term (ENERGY_WEIGHT_TSP), written by tools/tables\n"
                "# tsp: one (phi, psi) grid per residue from assembled native chains.\n"
                "Potential mode = 1\n"
                "Number of bins = 36\n"
                "Parameter file = ./config/tsp1-mode1.par\n"
                "Energy coefficient = 1.0\n";
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");

    log << "tsp: " << corpus.size() << " chain runs, " << residues << " residues with torsions" << std::endl;
    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        ScoringByTSP1 term;
        term.Init("./config/tsp1-3A.cfg");
        weight = perResidueWeight(corpus, term);
    });
    std::cout << "ENERGY_WEIGHT_TSP = " << weight << std::endl;
}
