// The backbone hydrogen-bond tables: BMKhbond-B.cfg and its twelve rows
// (delta, theta, psi, chi for helix-helix, strand-strand and other bonds).
//
// Bonds: on every assembled corpus chain (so HN is the assembler's), every
// acceptor C=O(i) and donor N-H(k) more than 3 residues apart, H...O below
// 3.0 Å (the end of the tables), whose Kabsch-Sander electrostatic energy
//   E = 0.084 x 332 (1/rON + 1/rCH - 1/rOH - 1/rCN) kcal/mol
// is below -0.5 (the criterion of DSSP; Biopolymers 22:2577, 1983), both
// directions along the chain. A bond's class comes from the mkdssp states
// of its two residues, as the term's interaction type does.
//
// Energies per class and quantity, as E = -ln(p(b) / f(b)) (Kortemme,
// Morozov & Baker, J. Mol. Biol. 326:1239, 2003): counts smoothed once with
// the kernel (1 2 1)/4 (chi periodic), f the reference of uncorrelated
// atoms (delta: r^2, the volume of a shell; theta and psi: sin, the area of
// a ring on the sphere; chi: uniform), p with 10 pseudocounts spread as f
// (relativeEnergies' form), excluded volume before the first three bonds
// (not for chi, which has no start), clamped to [-3, 3].
#include "Corpus.h"
#include "PairPotential.h"
#include "RunWeight.h"
#include "TableFamily.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "potentials/BMKhbond.h"
#include "potentials/ScoringByBMKHBBond.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.14159265358979;

// Bins of the tables: delta 1.4 ... 3.0 Å by 0.05, theta and psi 0 ... 180
// by 5 degrees, chi -180 ... 180 by 5 degrees.
enum class Reference { Shell, Ring, Uniform };
struct Quantity {
    const char* name;  // file and key stem
    const char* key;
    int bins;
    double low, width;
    Reference reference;
    bool periodic;
};
const Quantity kQuantities[4] = {
    {"Delta", "DELTA", 32, 1.4, 0.05, Reference::Shell, false},
    {"Theta", "THETA", 36, 0.0, 5.0, Reference::Ring, false},
    {"Psi", "PSI", 36, 0.0, 5.0, Reference::Ring, false},
    {"Chi", "CHI", 72, -180.0, 5.0, Reference::Uniform, true},
};
const char* const kRows[3] = {"helix", "strand", "other"};
const char* const kRowKeys[3] = {"HELIX", "STRAND", "OTHER"};

struct BondCounts {
    // [class][quantity][bin]
    std::vector<double> counts[3][4];
    long long bonds[3] = {0, 0, 0};

    BondCounts() {
        for (auto& row : counts)
            for (int q = 0; q < 4; ++q) row[q].assign(kQuantities[q].bins, 0.0);
    }

    void add(int type, const ScoringByBMKHBBond::BondGeometry& g) {
        const double values[4] = {g.delta, g.theta, g.psi, g.chi};
        for (int q = 0; q < 4; ++q) {
            const Quantity& Q = kQuantities[q];
            int bin = static_cast<int>(std::floor((values[q] - Q.low) / Q.width));
            if (bin == Q.bins && values[q] == Q.low + Q.width * Q.bins) bin = Q.bins - 1;  // the closed end
            if (bin >= 0 && bin < Q.bins) counts[type][q][bin] += 1.0;
        }
        ++bonds[type];
    }
};

// Kabsch-Sander: a hydrogen bond when the electrostatic energy of the
// C=O...H-N pair is below -0.5 kcal/mol.
bool bonded(const ATOM& C, const ATOM& O, const ATOM& N, const ATOM& H) {
    const double e = 0.084 * 332.0 *
                     (1.0 / atomDistance(O, N) + 1.0 / atomDistance(C, H) - 1.0 / atomDistance(O, H) -
                      1.0 / atomDistance(C, N));
    return e < -0.5;
}

const ATOM* present(const RESIDUE& r, const char* name) {
    const ATOM* a = r.findAtom(name);
    return a && a->present() ? a : nullptr;
}

void countBonds(const CorpusChain& c, BondCounts& counts) {
    const std::vector<RESIDUE>& res = c.residues;
    const int n = static_cast<int>(res.size());
    for (int i = 0; i < n; ++i) {
        const ATOM* C = present(res[i], "C");
        const ATOM* O = present(res[i], "O");
        if (!C || !O) continue;
        for (int k = 0; k < n; ++k) {
            if (std::abs(i - k) <= 3) continue;
            const ATOM* N = present(res[k], "N");
            const ATOM* H = present(res[k], "HN");
            if (!N || !H || !(atomDistance(*O, *H) < 3.0) || !bonded(*C, *O, *N, *H)) continue;
            ScoringByBMKHBBond::BondGeometry g;
            if (!ScoringByBMKHBBond::bondGeometry(res[i], res[k], g)) continue;
            const int type = TBMKhbond::IntType(ScoringByBMKHBBond::SSCode(c.ss[i]), ScoringByBMKHBBond::SSCode(c.ss[k]));
            counts.add(type, g);
        }
    }
}

std::vector<double> smoothed(const std::vector<double>& n, bool periodic) {
    const int bins = static_cast<int>(n.size());
    std::vector<double> out(bins);
    for (int b = 0; b < bins; ++b) {
        const int lo = b > 0 ? b - 1 : periodic ? bins - 1 : b;
        const int hi = b + 1 < bins ? b + 1 : periodic ? 0 : b;
        out[b] = 0.25 * n[lo] + 0.5 * n[b] + 0.25 * n[hi];
    }
    return out;
}

std::vector<double> reference(const Quantity& Q) {
    std::vector<double> f(Q.bins);
    double total = 0.0;
    for (int b = 0; b < Q.bins; ++b) {
        const double centre = Q.low + Q.width * (b + 0.5);
        switch (Q.reference) {
            case Reference::Shell: f[b] = centre * centre; break;
            case Reference::Ring: f[b] = std::sin(centre * kPi / 180.0); break;
            case Reference::Uniform: f[b] = 1.0; break;
        }
        total += f[b];
    }
    for (double& v : f) v /= total;
    return f;
}

void writeRow(const std::string& path, const std::vector<double>& energies) {
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    for (std::size_t b = 0; b < energies.size(); ++b)
        out << energyText(energies[b], 3) << ((b + 1) % 8 == 0 || b + 1 == energies.size() ? "\n" : " ");
    if (!out.flush()) failInput(path, "cannot write the table file");
}

}  // namespace

void deriveBmkTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    BondCounts counts;
    for (const CorpusChain& c : corpus) countBonds(c, counts);

    PairPotentialRecipe recipe;
    recipe.sigma = 10.0;
    for (int t = 0; t < 3; ++t)
        for (int q = 0; q < 4; ++q) {
            const Quantity& Q = kQuantities[q];
            PairPotentialRecipe r = recipe;
            if (Q.periodic) r.onsetCount = 0.0;
            const std::vector<double> f = reference(Q);
            writeRow(options.out + "/BMK-" + Q.name + "-" + kRows[t] + ".par",
                     energiesAgainst(smoothed(counts.counts[t][q], Q.periodic), f, f, r));
        }

    const std::string cfg = options.out + "/BMKhbond-B.cfg";
    std::ofstream settings(cfg);
    settings << "# Settings of the backbone hydrogen-bond term (ENERGY_WEIGHT_BMK), written by\n"
                "# tools/tables bmk from the bonds of assembled native chains. Windows and\n"
                "# burial settings are the potential's defaults.\n"
                "MIN CHAIN DIST = 3\n"
                "ENERGY COEFFICIENT = 1.0\n"
                "PENALTY COEFFICIENT = 0.0\n"
                "MINIMUM DELTA = 1.7\n"
                "MAXIMUM DELTA = 2.6\n"
                "MINIMUM THETA = 85.0\n"
                "MAXIMUM THETA = 180.0\n"
                "MINIMUM PSI = 75.0\n"
                "MAXIMUM PSI = 180.0\n";
    for (const Quantity& Q : kQuantities)
        for (int t = 0; t < 3; ++t)
            settings << Q.key << " " << kRowKeys[t] << " FILE = ./config/BMK-" << Q.name << "-" << kRows[t] << ".par\n";
    if (!settings.flush()) failInput(cfg, "cannot write the settings file");

    long long residues = 0;
    for (const CorpusChain& c : corpus) residues += static_cast<long long>(c.residues.size());
    settings.close();

    double weight = 0.0;
    asARunBuildsTerms(options.out, [&] {
        ScoringByBMKHBBond term;
        term.Init("./config/BMKhbond-B.cfg", std::vector<int>());
        weight = perResidueWeight(corpus, term);
    });
    log << "bmk: " << corpus.size() << " chain runs, " << residues << " residues; hydrogen bonds: " << counts.bonds[0]
        << " helix-helix, " << counts.bonds[1] << " strand-strand, " << counts.bonds[2] << " other" << std::endl;
    std::cout << "ENERGY_WEIGHT_BMK = " << weight << std::endl;
}
