// The Tavik family's tables, from the assembled corpus chains (Cα trace and
// the side-chain centres "SG" the assembly places; three-state secondary
// structure from mkdssp):
//   CA13.comm            Cα(i)–Cα(i+2), two bins split at 6.03 Å, every window;
//   CA14.comm, CA14h.comm  Cα(i)–Cα(i+3) signed by handedness, 24 bins; the h
//                        table from windows whose four residues are all H, the
//                        general table from every other window, as the term
//                        chooses them;
//   CA15.comm, CA15h.comm  Cα(i)–Cα(i+4), 16 bins, split the same way;
//   CA14s.comm, CA15s.comm  synthetic, all 0: the term takes them for windows
//                        "SEEE"/"SEEEE", and three-state secondary structure
//                        has no S;
//   contact3.comm        contact distance R0 and contact energy e of residue
//                        types (a, b) in each orientation class, from
//                        side-chain centre pairs six or more apart;
//   contact_profile.comm energy of a residue's contact counts per class, the
//                        contacts counted as the contact-profile term counts
//                        them with the R0 above.
// Binned energies come from relativeEnergies (PairPotential.h).
#include "Corpus.h"
#include "PairPotential.h"
#include "Silence.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"
#include "scoring/ScoringFunctionByTavik.h"
#include "scoring/TavikTableWriters.h"
#include "scoring/TavikTrace.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Side-chain centres farther apart than this are no neighbours: the sample
// from which a contact distance is taken.
const double kNeighbourDistance = 10.0;
// R0 puts this share of the neighbour distances of (a, b, class) below the
// shell's inner bound 0.83 R0.
const double kInnerShare = 0.05;
// Weight, in pairs, of the all-types inner bound a type pair's own is pulled toward.
const double kInnerPseudoPairs = 20.0;

// One corpus chain as the terms see it: types, Cα, side-chain centres and
// the trace vectors.
struct TracedChain {
    const CorpusChain* chain;
    std::vector<int> types;
    TavikTrace trace;
};

std::vector<TracedChain> traced(const std::vector<CorpusChain>& corpus, long long& degenerate) {
    std::vector<TracedChain> out;
    for (const CorpusChain& c : corpus) {
        TracedChain t;
        t.chain = &c;
        t.trace.readAtoms(c.residues);
        if (!t.trace.buildVectors(false)) {
            ++degenerate;
            continue;
        }
        for (int k = 0; k < t.trace.size(); ++k) t.types.push_back(tavikTypeAt(c.sequence, k));
        out.push_back(std::move(t));
    }
    return out;
}

// Counts of (type a, type b, bin) in two sets of windows of span residues:
// the helix set (every residue of the window H) and the rest.
struct WindowCounts {
    int bins;
    std::vector<std::vector<double>> general, helix;
    long long generalWindows = 0, helixWindows = 0;

    explicit WindowCounts(int binCount)
        : bins(binCount),
          general(400, std::vector<double>(static_cast<std::size_t>(binCount))),
          helix(400, std::vector<double>(static_cast<std::size_t>(binCount))) {}

    // bin(i) gives the window's bin, or -1 to leave it out.
    void add(const std::vector<TracedChain>& chains, int span, const std::function<int(const TracedChain&, int)>& bin) {
        for (const TracedChain& t : chains) {
            const std::string& ss = t.chain->ss;
            for (int i = 0; i + span < t.trace.size(); ++i) {
                const int a = t.types[static_cast<std::size_t>(i)], b = t.types[static_cast<std::size_t>(i + span)];
                const int k = bin(t, i);
                if (a < 0 || b < 0 || k < 0) continue;
                const bool inHelix = ssWindow(ss, i, span + 1, 'H', 'H');
                (inHelix ? helix : general)[static_cast<std::size_t>(a * 20 + b)][static_cast<std::size_t>(k)] += 1.0;
                ++(inHelix ? helixWindows : generalWindows);
            }
        }
    }
};

template <class Table>
std::unique_ptr<Table> binnedTable(const std::vector<std::vector<double>>& counts, const PairPotentialRecipe& recipe) {
    const std::vector<std::vector<double>> e = relativeEnergies(counts, recipe);
    auto table = std::make_unique<Table>();
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int k = 0; k < Table::Bins; ++k)
                table->v[a][b][k] = e[static_cast<std::size_t>(a * 20 + b)][static_cast<std::size_t>(k)];
    return table;
}

template <class Writer>
void writeFile(const std::string& path, Writer write) {
    std::ofstream out(path);
    if (!out) failInput(path, "cannot create the table file");
    write(out);
    if (!out.flush()) failInput(path, "cannot write the table file");
}

// Every residue pair i < j six or more apart, both interior (their
// side-chain directions exist), both typed and with a side-chain centre.
template <class Visit>
void forContactPairs(const std::vector<TracedChain>& chains, Visit visit) {
    for (const TracedChain& t : chains) {
        const int n = t.trace.size();
        for (int i = 1; i <= n - 2; ++i) {
            const int a = t.types[static_cast<std::size_t>(i)];
            if (a < 0 || !t.trace.hasSG(i)) continue;
            for (int j = i + 6; j <= n - 2; ++j) {
                const int b = t.types[static_cast<std::size_t>(j)];
                if (b < 0 || !t.trace.hasSG(j)) continue;
                const int g = tavikOrientationClass(t.trace.d(i) * t.trace.d(j));
                visit(t, i, j, a, b, g, (t.trace.S(j) - t.trace.S(i)).getLength());
            }
        }
    }
}

// The q-quantile of values (sorted in place); 0 for none.
double quantile(std::vector<double>& values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t k = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[k];
}

}  // namespace

void deriveTavikTables(const TableOptions& options, std::ostream& log) {
    std::vector<CorpusChain> corpus = readCorpusFile(options.corpus);
    assembleCorpus(corpus, options.assembly);
    long long degenerate = 0;
    const std::vector<TracedChain> chains = traced(corpus, degenerate);
    long long residues = 0;
    for (const TracedChain& t : chains) residues += t.trace.size();
    const std::string out = options.out + "/";

    // Local distance tables.
    WindowCounts c13(2), c14(24), c15(16);
    c13.add(chains, 2, [](const TracedChain& t, int i) {
        return tavikBin13((t.trace.P(i + 2) - t.trace.P(i)).getLength());
    });
    c14.add(chains, 3, [](const TracedChain& t, int i) {
        const TavikTrace& p = t.trace;
        return tavikBin14(tavikHandedness(p.P(i), p.P(i + 1), p.P(i + 2), p.P(i + 3)) * (p.P(i + 3) - p.P(i)).getLength());
    });
    c15.add(chains, 4, [](const TracedChain& t, int i) {
        return tavikBin15((t.trace.P(i + 4) - t.trace.P(i)).getLength());
    });
    PairPotentialRecipe twoBins;
    twoBins.onsetCount = 0.0;  // a split, not a distance scale: no excluded volume below it
    const std::vector<std::vector<double>> c13all = [&] {
        std::vector<std::vector<double>> all = c13.general;
        for (std::size_t k = 0; k < all.size(); ++k)
            for (std::size_t b = 0; b < 2; ++b) all[k][b] += c13.helix[k][b];
        return all;
    }();
    const auto t13 = binnedTable<TavikE13Table>(c13all, twoBins);
    const auto t14 = binnedTable<TavikE14Table>(c14.general, PairPotentialRecipe());
    const auto t14h = binnedTable<TavikE14Table>(c14.helix, PairPotentialRecipe());
    const auto t15 = binnedTable<TavikE15Table>(c15.general, PairPotentialRecipe());
    const auto t15h = binnedTable<TavikE15Table>(c15.helix, PairPotentialRecipe());
    const auto zero14 = std::make_unique<TavikE14Table>();
    const auto zero15 = std::make_unique<TavikE15Table>();
    const std::string derived = "  (tools/tables tavik)";
    const std::string synthetic = "  synthetic: all 0 (no S state in three-state secondary structure)";
    writeFile(out + "CA13.comm", [&](std::ostream& o) { writeTavikBinTable(o, *t13, derived); });
    writeFile(out + "CA14.comm", [&](std::ostream& o) { writeTavikBinTable(o, *t14, derived); });
    writeFile(out + "CA14h.comm", [&](std::ostream& o) { writeTavikBinTable(o, *t14h, derived); });
    writeFile(out + "CA14s.comm", [&](std::ostream& o) { writeTavikBinTable(o, *zero14, synthetic); });
    writeFile(out + "CA15.comm", [&](std::ostream& o) { writeTavikBinTable(o, *t15, derived); });
    writeFile(out + "CA15h.comm", [&](std::ostream& o) { writeTavikBinTable(o, *t15h, derived); });
    writeFile(out + "CA15s.comm", [&](std::ostream& o) { writeTavikBinTable(o, *zero15, synthetic); });

    // Contact distances: the inner bound 0.83 R0 is the kInnerShare quantile
    // of the neighbour distances of (a, b, class), pulled toward the
    // all-types quantile of the class by kInnerPseudoPairs; both orders of a
    // pair count, so the table is symmetric.
    std::vector<std::vector<double>> near(1200), nearOfClass(3);
    long long pairs = 0;
    forContactPairs(chains, [&](const TracedChain&, int, int, int a, int b, int g, double r) {
        ++pairs;
        if (!(r < kNeighbourDistance)) return;
        near[static_cast<std::size_t>((a * 20 + b) * 3 + g)].push_back(r);
        if (a != b) near[static_cast<std::size_t>((b * 20 + a) * 3 + g)].push_back(r);
        nearOfClass[static_cast<std::size_t>(g)].push_back(r);
    });
    auto table = std::make_unique<TavikContactTable>();
    long long neighbours = 0;
    for (int g = 0; g < 3; ++g) {
        neighbours += static_cast<long long>(nearOfClass[static_cast<std::size_t>(g)].size());
        const double pooled = quantile(nearOfClass[static_cast<std::size_t>(g)], kInnerShare);
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b) {
                std::vector<double>& own = near[static_cast<std::size_t>((a * 20 + b) * 3 + g)];
                const double n = static_cast<double>(own.size());
                const double inner = (n * quantile(own, kInnerShare) + kInnerPseudoPairs * pooled) / (n + kInnerPseudoPairs);
                table->R0[a][b][g] = std::round(inner / 0.83 * 1e4) / 1e4;
            }
    }

    // Contact energies: of all pairs of (a, b, class), the share inside the
    // shell [0.83 R0, 1.17 R0) against the share of all kinds pooled.
    std::vector<std::vector<double>> shell(1200, std::vector<double>(2));
    long long contacts = 0;
    forContactPairs(chains, [&](const TracedChain&, int, int, int a, int b, int g, double r) {
        const double R = table->R0[a][b][g];
        const int inside = r >= 0.83 * R && r < 1.17 * R ? 0 : 1;
        contacts += inside == 0;
        shell[static_cast<std::size_t>((a * 20 + b) * 3 + g)][static_cast<std::size_t>(inside)] += 1.0;
        if (a != b) shell[static_cast<std::size_t>((b * 20 + a) * 3 + g)][static_cast<std::size_t>(inside)] += 1.0;
    });
    PairPotentialRecipe contactRecipe;
    contactRecipe.onsetCount = 0.0;
    const std::vector<std::vector<double>> e = relativeEnergies(shell, contactRecipe);
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int g = 0; g < 3; ++g) table->e[a][b][g] = e[static_cast<std::size_t>((a * 20 + b) * 3 + g)][0];
    writeFile(out + "contact3.comm", [&](std::ostream& o) {
        writeTavikContactTable(o, *table,
                               "contact3.comm: Tavik contact energies e and distances R0 of side-chain centres, "
                               "derived by tools/tables tavik");
    });

    // Contact profiles: each interior residue's contact counts per class,
    // counted by the contact-profile term itself with the distances above.
    std::vector<std::vector<double>> profiles(20, std::vector<double>(729));
    long long profiled = 0, overfull = 0, counted = 0;
    {
        ScoringByTavikProfile counter;
        Silence quiet;  // the term writes its energy line per evaluation
        counter.ReadContact3_mm(out + "contact3.comm");
        for (const TracedChain& t : chains) {
            std::string sequence = t.chain->sequence, ss = t.chain->ss;
            std::vector<RESIDUE> residues = t.chain->residues;
            counter.evaluate(sequence, ss, residues, 0);
            for (int i = 1; i + 1 < t.trace.size(); ++i) {
                const int a = t.types[static_cast<std::size_t>(i)];
                const int na = counter.contactCount(i, 2), nm = counter.contactCount(i, 1), np = counter.contactCount(i, 0);
                counted += na + nm + np;
                if (a < 0) continue;
                if (na > 8 || nm > 8 || np > 8) {
                    ++overfull;
                    continue;
                }
                profiles[static_cast<std::size_t>(a)][static_cast<std::size_t>(na * 81 + nm * 9 + np)] += 1.0;
                ++profiled;
            }
        }
    }
    PairPotentialRecipe profileRecipe;
    profileRecipe.onsetCount = 0.0;
    profileRecipe.sigma = 200.0;  // 729 cells a type: lean on the pooled profile
    const std::vector<std::vector<double>> v = relativeEnergies(profiles, profileRecipe);
    auto profile = std::make_unique<TavikProfileTable>();
    for (int t = 0; t < 20; ++t)
        for (int cell = 0; cell < 729; ++cell)
            profile->V[cell / 81][cell / 9 % 9][cell % 9][t] = v[static_cast<std::size_t>(t)][static_cast<std::size_t>(cell)];
    writeFile(out + "contact_profile.comm",
              [&](std::ostream& o) { writeTavikProfileTable(o, *profile, "  (tools/tables tavik)"); });

    log << "tavik: " << chains.size() << " chains (" << degenerate << " degenerate left out), " << residues
        << " residues; windows (general/helix): i+2 " << c13.generalWindows + c13.helixWindows << ", i+3 "
        << c14.generalWindows << "/" << c14.helixWindows << ", i+4 " << c15.generalWindows << "/" << c15.helixWindows
        << "; " << pairs << " side-chain pairs six or more apart, " << neighbours << " within " << kNeighbourDistance
        << " A, " << contacts << " in the contact shell; " << profiled << " residue profiles (" << overfull
        << " with more than 8 contacts in a class left out), " << static_cast<double>(counted) / residues
        << " contacts a residue" << std::endl;
}
