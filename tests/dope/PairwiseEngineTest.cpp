// The incremental pairwise DOPE engine: its settings and term tables, the
// screening rules of a pair's energy, the energy sum against a plain sum
// over every atom pair, and the classification of hand-built helices and
// sheets (hydrogen bonds, helix runs, bridges, segments, terms).
#include "potentials/dope/dopepw_ac.h"

#include "BackboneFixtures.h"
#include "PairwiseTestUtil.h"
#include "common/AtomDistance.h"
#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <sstream>

namespace {

using namespace backbonefixtures;
using namespace pairwisetest;
typedef BackbonePairTables Tables;

TEST(PairwiseEngine, SettingsCutoffsAndProgressLines) {
    Engine e("Distance cutoff = 12.5\nPW_HH_cont_Energy coefficient = 0.25\nDEBUG = 3\n");
    const double cutoffs[8] = {12, 12, 12, 12, 12, 12, 30, 30};
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(e.engine.distancecutoffs[t], cutoffs[t]) << t;
        EXPECT_EQ(e.engine.binsizes[t], cutoffs[t] / 30) << t;
        EXPECT_EQ(e.engine.coeffs[t], t == 1 ? 0.25 : 1.0) << t;
    }
    EXPECT_TRUE(e.engine.debug);
    EXPECT_FALSE(e.engine.debug2);
    // The cutoffs are whole numbers: 12.5 reads as 12, and says so.
    std::string expected = "        Initializing DOPE-PW...\n              Loading Parameter file..." + e.cfg + "\n" +
                           e.cfg + ":1: warning: Distance cutoff = \"12.5\" is not wholly a number; it reads as 12\n";
    for (int t = 0; t < 8; ++t) expected += "  init par file: \n";
    EXPECT_EQ(e.log, expected + "   dopepw_ac Done.\n");

    Engine f("Distance cutoff 1A2A = 20\n");
    EXPECT_EQ(f.engine.distancecutoffs[5], 30.0);
    EXPECT_EQ(f.engine.distancecutoffs[6], 20.0);
    EXPECT_EQ(f.engine.distancecutoffs[0], 15.0);

    // A missing settings file: no tables, every energy 0.
    dopepw_ac none;
    std::ostringstream err, out;
    none.init_dopepw(e.dir.path() + "/missing.cfg", err, out);
    EXPECT_EQ(none.distancecutoffs[3], 30.0);
    std::vector<RESIDUE> helix = peptide("AKLVEAKLVE", -57.0, -47.0);
    none.set_system_for_dopepw(&helix, sequenceOf(helix));
    none.pre_dopepw_calc();
    double energy = -1.0;
    none.calc_dopepw_energy(energy);
    EXPECT_EQ(energy, 0.0);
}

TEST(PairwiseEngine, TermTableRecords) {
    std::ostringstream log;
    std::istringstream in(row(0, 2, 1, 3, [](int b) { return b; }) + row(0, 2, 1, 3, [](int) { return 7.0; }) +
                          row(20, 2, 1, 3, [](int) { return 1.0; }) + row(3, 8, 1, 3, [](int) { return 1.0; }));
    const auto table = DopePWTermTable::read(in, "t.tab", 30, log);
    // The later record of a row wins; codes outside the table are skipped.
    ASSERT_NE(table->row(0, 1, 2, 3), nullptr);
    EXPECT_EQ(table->row(0, 1, 2, 3)[29], 7.0);
    EXPECT_EQ(table->row(1, 0, 3, 2), nullptr);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(log.str(),
              "t.tab: warning: 2 record(s) with a residue code outside 0-19 or an atom type outside 0-7 skipped\n");
}

// A term file that falls short of its records is the file missing: no rows
// and one warning naming file and line, never the records before the damage.
TEST(PairwiseEngine, DamagedTermTableReadsAsMissing) {
    const std::string good = row(0, 2, 1, 3, [](int) { return 1.25; });
    struct Case {
        const char* what;
        std::string text;
        const char* warning;
    };
    const Case cases[] = {
        {"empty", "", "t.tab: warning: holds no records"},
        {"truncated", good + "4 6 5 7 1.5 2.5\r\n",
         "t.tab:2: warning: truncated record: expected 4 codes and 30 values, found 6 fields"},
        {"text for a value", good + "0 2 1 3 x\n" + row(2, 2, 2, 2, [](int) { return 1.0; }),
         "t.tab:2: warning: \"x\" is not a number"},
        {"a fraction for a code", good + "0 2.5 1 3\n", "t.tab:2: warning: \"2.5\" is not a whole number"},
        {"inf for a value", good + "0 2 1 3 inf\n", "t.tab:2: warning: \"inf\" is not a finite number"},
        {"cut inside the last value", good.substr(0, good.size() - 2),
         "t.tab:1: warning: no line end after the last value \"1.2\": the file may be cut short"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream log;
        const auto table = DopePWTermTable::read(in, "t.tab", 30, log);
        EXPECT_EQ(log.str(), std::string(c.warning) + "; its pair energies are 0\n") << c.what;
        EXPECT_EQ(table->rowCount(), 0) << c.what;
        EXPECT_EQ(table->row(0, 1, 2, 3), nullptr) << c.what;
    }
}

// Each term's table: ALA N-N and CB-N rising (b + 1), ALA CA-CA and CB-CB
// falling (-(b + 1)), ALA HN-CA 5; every coefficient 0.5.
Engine& rulesEngine() {
    static Engine e = [] {
        std::string table = row(0, dopepw_ac::N, 0, dopepw_ac::N, [](int b) { return b + 1.0; }) +
                            row(0, dopepw_ac::CB, 0, dopepw_ac::N, [](int b) { return b + 1.0; }) +
                            row(0, dopepw_ac::CA, 0, dopepw_ac::CA, [](int b) { return -(b + 1.0); }) +
                            row(0, dopepw_ac::CB, 0, dopepw_ac::CB, [](int b) { return -(b + 1.0); }) +
                            row(0, dopepw_ac::HN, 0, dopepw_ac::CA, [](int) { return 5.0; });
        std::string settings;
        for (const char* stem : kStems) settings += std::string(stem) + " coefficient = 0.5\n";
        return Engine(settings, std::vector<std::string>(8, table));
    }();
    return e;
}

TEST(PairwiseEngine, ScreeningRules) {
    const int N = dopepw_ac::N, HN = dopepw_ac::HN, CA = dopepw_ac::CA, CB = dopepw_ac::CB;
    struct Case {
        int term, ta, tb;
        double f;
        int s;
        double expected;
        const char* why;
    } cases[] = {
        {0, N, N, 0.6, 3, 1.0, "below the first bin centre: bin 0 as it stands"},
        {0, CA, CA, 14.9, 3, -10.5, "last bin fading: 0.7 x -30, attractive, scaled"},
        {0, CA, CA, 15.0, 3, 0.0, "at the cut-off"},
        {0, N, N, 0.0, 3, 0.0, "no distance"},
        {0, N, N, NAN, 3, 0.0, "not finite"},
        {1, N, N, 6.5, 3, 0.0, "repulsive beyond 6 A"},
        {1, N, N, 5.5, 3, 11.5, "repulsive within 6 A, unscaled"},
        {3, CA, CA, 5.5, 6, -6.0, "antiparallel attraction 6 apart: unscaled"},
        {3, CA, CA, 5.5, 8, -3.0, "antiparallel attraction 8 apart: scaled"},
        {4, CA, CA, 3.0, 3, -1.75, "parallel attraction scaled, 1 A bins"},
        {6, CA, CA, 11.0, 10, 0.0, "non-contact pair without CB beyond 10 A"},
        {6, CB, CB, 11.0, 10, -11.5, "CB pair beyond 10 A, attractive, unscaled"},
        {5, CB, N, 5.0, 4, 0.0, "CB pair repulsive beyond 4 A within 4 residues"},
        {5, CB, N, 5.0, 5, 5.5, "CB pair repulsive beyond 4 A, 5 residues apart"},
        {5, CB, N, 9.0, 8, 0.0, "CB pair repulsive beyond 8 A"},
        {5, CB, CB, 5.0, 6, 0.0, "CB pair attractive within 6 residues"},
        {5, CA, CA, 5.0, 6, 0.0, "pair without CB attractive within 6 residues"},
        {5, CA, CA, 5.0, 7, -2.75, "pair without CB attractive 7 apart: scaled"},
        {5, N, N, 4.5, 3, 0.0, "pair without CB repulsive beyond 4 A"},
        {0, HN, CA, 3.0, 3, 0.0, "HN scores nothing"},
        {2, N, N, 1.0, 3, 2.5, "halfway between bins 1 and 2"},
    };
    const dopepw_ac& e = rulesEngine().engine;
    for (const Case& c : cases)
        EXPECT_NEAR(e.pair_energy(c.term, 0, 0, c.ta, c.tb, c.f, c.s), c.expected, 1e-12) << c.why;
    // No row, no residue code, no atom type: 0.
    EXPECT_EQ(e.pair_energy(0, 1, 0, N, N, 1.0, 3), 0.0);
    EXPECT_EQ(e.pair_energy(0, -1, 0, N, N, 1.0, 3), 0.0);
    EXPECT_EQ(e.pair_energy(0, 0, 0, N, dopepw_ac::kNoType, 1.0, 3), 0.0);
}

TEST(PairwiseEngine, EnergyIsTheSumOverEveryAtomPair) {
    // Cut-offs short of the chains' extent, so most residue pairs lie beyond reach.
    Engine e(
        "Distance cutoff = 7\nDistance cutoff 1A2A = 11\nPW_0A_ncont_Energy coefficient = 0.6\n"
        "PW_HH_cont_Energy coefficient = 1.7\nPW_0EEap_ncont_Energy coefficient = 0.4\n",
        denseTables());
    std::vector<double> phi(46, -57.0), psi(46, -47.0);
    for (int i = 16; i < 30; ++i) {
        phi[i] = -120.0;
        psi[i] = 130.0;
    }
    std::vector<RESIDUE> chain = peptide("AVGKEAVGKEAVGKEAVGKEAVGKEAVGKEAVGKEAVGKEAVGKEA", phi, psi);
    chain[20].deleteAtom("O");
    std::vector<RESIDUE> hairpin = twoStrands(true, "AVKVEGGKVEVA");
    struct Chain {
        std::vector<RESIDUE>* prot;
        std::string seq;
    } chains[] = {{&chain, sequenceOf(chain)}, {&hairpin, sequenceOf(hairpin)}, {&chain, sequenceOf(chain)}};
    chains[2].seq[7] = 'X';  // a letter without a residue code
    for (Chain& c : chains) {
        const double energy = e.energy(*c.prot, c.seq);
        EXPECT_NE(energy, 0.0);
        EXPECT_EQ(energy, everyPairSum(e.engine, *c.prot, c.seq));
    }
    // Letters past the end of a short sequence have no code either.
    const double shortSeq = e.energy(chain, sequenceOf(chain).substr(0, 30));
    EXPECT_EQ(shortSeq, everyPairSum(e.engine, chain, sequenceOf(chain).substr(0, 30) + std::string(16, 'X')));
}

// Every atom moved by up to spread Å along each axis (a fixed pseudo-random pattern from seed).
void nudge(std::vector<RESIDUE>& prot, unsigned seed, double spread) {
    for (RESIDUE& r : prot)
        for (ATOM& a : r.arrAtoms)
            for (double* c : {&a.x, &a.y, &a.z}) {
                seed = seed * 1103515245u + 12345u;
                *c += (static_cast<int>((seed >> 8) % 2001) - 1000) * 1e-3 * spread;
            }
}

TEST(PairwiseEngine, OnePassGivesTheEnergyOfTheFullClassification) {
    // Against the plain sum over every atom pair under the full
    // classification: sheets whose bridges come and go as the atoms are
    // nudged, chains of random torsions (clashes included), a helix-strand-
    // turn chain; tables for every scoring atom type, and for CA and CB
    // alone as the shipped ones.
    std::string caCb;
    for (char l1 : std::string("AVGKETSD"))
        for (char l2 : std::string("AVGKETSD"))
            for (int t1 : {dopepw_ac::CA, dopepw_ac::CB})
                for (int t2 : {dopepw_ac::CA, dopepw_ac::CB}) {
                    const int c1 = kDopeOrder.code(l1), c2 = kDopeOrder.code(l2);
                    caCb += row(c1, t1, c2, t2, [&](int b) { return std::cos(0.5 * b + c1 - c2 + t1) * (2.0 - 0.05 * b); });
                }
    Engine engines[] = {Engine("PW_0A_ncont_Energy coefficient = 0.6\nPW_0EEp_ncont_Energy coefficient = 1.3\n"
                               "PW_0EEap_ncont_Energy coefficient = 0.4\n",
                               denseTables("AVGKETSD")),
                        Engine("Distance cutoff = 7\nDistance cutoff 1A2A = 11\n", denseTables("AVGKETSD")),
                        Engine("", std::vector<std::string>(8, caCb))};

    std::vector<std::vector<RESIDUE>> chains;
    for (unsigned seed = 0; seed < 12; ++seed) {
        chains.push_back(twoStrands(seed % 2 == 0));
        nudge(chains.back(), seed, seed < 4 ? 0.05 : 0.25);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> torsion(-180.0, 180.0);
    for (int k = 0; k < 6; ++k) {
        std::vector<double> phi, psi;
        for (int i = 0; i < 60; ++i) {
            phi.push_back(torsion(rng));
            psi.push_back(torsion(rng));
        }
        chains.push_back(peptide(std::string(60, 'A').replace(0, 24, "AVGKETSDAVGKETSDAVGKETSD"), phi, psi));
    }
    std::vector<double> phi, psi;
    for (int i = 0; i < 40; ++i) {
        phi.push_back(i < 12 ? -60.0 : i < 24 ? -125.0 + 3 * (i % 4) : 60.0 + 17 * (i % 5));
        psi.push_back(i < 12 ? -45.0 : i < 24 ? 135.0 - 5 * (i % 3) : 40.0 - 23 * (i % 7));
    }
    chains.push_back(peptide("AVGKETSDAVGKETSDAVGKETSDAVGKETSDAVGKETSD", phi, psi));
    nudge(chains.back(), 99, 0.3);
    chains.back()[7].deleteAtom("HN");
    chains.back()[15].deleteAtom("CB");

    int bridged = 0;
    for (Engine& e : engines)
        for (std::vector<RESIDUE>& prot : chains) {
            const std::string seq = sequenceOf(prot);
            const double full = e.energy(prot, seq);
            const double hb = e.engine._num_HB;
            const double plain = everyPairSum(e.engine, prot, seq);
            for (int i = 0; i < e.engine.nres(); ++i)
                for (int j = i + 3; j < e.engine.nres(); ++j) {
                    const int t = e.engine.term_of(i, j);
                    bridged += t == 3 || t == 4;
                }
            e.engine._num_HB = -1.0;
            double fast = 0.0;
            e.engine.set_system_for_dopepw(&prot, seq);
            e.engine.score_dopepw(fast);
            EXPECT_EQ(fast, plain);
            EXPECT_EQ(fast, full);
            EXPECT_EQ(e.engine._num_HB, hb);
        }
    EXPECT_GT(bridged, 100);  // the bridges were met
}

TEST(PairwiseEngine, KeptPairsGiveTheEnergyOfAFullPass) {
    // Scored in turn with reuse, each state gives the energy and bond count
    // of a full pass, while prefix pairs change their terms: the hairpin
    // with its second strand pulled away, put back (the first strand's
    // residues gain bridges and the strand code; the first residue put back
    // bonds to the kept ones), pulled away again, and then with the first
    // strand's torsions in the helix box (the same atoms, every residue
    // kept). Then pivot moves of a chain of random torsions, and a chain of
    // another length. A strand moved rigidly, or the residues behind a pivot,
    // keep the pairs among them: the energy is then a full pass's within
    // rounding, else bit for bit.
    const std::vector<std::string> tables = denseTables("AVTSGDKE");
    const std::string settings = "PW_0A_ncont_Energy coefficient = 0.6\nPW_0EEap_ncont_Energy coefficient = 0.4\n";
    Engine kept(settings, tables), full(settings, tables);

    std::vector<RESIDUE> hairpin = twoStrands(true);
    std::vector<RESIDUE> apart = hairpin;
    for (int i = 7; i < 12; ++i)
        for (ATOM& a : apart[i].arrAtoms) a.y += 6.0;
    std::vector<RESIDUE> helical = apart;
    for (int i = 0; i < 5; ++i) {
        helical[i].phi = -60.0;
        helical[i].psi = -40.0;
    }
    std::vector<RESIDUE> bent = hairpin;  // no rigid tail: the second strand spread apart
    for (int i = 7; i < 12; ++i)
        for (ATOM& a : bent[i].arrAtoms) a.y += 0.5 * (i - 6);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> torsion(-180.0, 180.0);
    std::vector<double> phi(30), psi(30);
    for (int i = 0; i < 30; ++i) {
        phi[i] = torsion(rng);
        psi[i] = torsion(rng);
    }
    const std::string seq = "AVTSGDKEAVTSGDKEAVTSGDKEAVTSGD";
    // Residues whose pairs are kept: the prefix, and the rigid tail (with a
    // pivot at residue p, residues p on, whose N and CA lie on the axis).
    std::vector<std::vector<RESIDUE>> chains = {apart, bent, hairpin, apart, helical};
    std::vector<int> reused = {0, 7, 12, 12, 12};
    std::vector<bool> exact = {true, true, false, false, true};
    for (int pivot : {20, 9, 25, 3}) {
        phi[pivot] += 40.0;
        chains.push_back(peptide(seq, phi, psi));
        reused.push_back(chains.size() == 6 ? 0 : 30);
        exact.push_back(chains.size() == 6);
    }
    chains.push_back(peptide(seq.substr(0, 24), -60.0, -45.0));
    reused.push_back(0);
    exact.push_back(true);

    int changedTerms = 0;
    std::vector<int> before;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        std::vector<RESIDUE>& prot = chains[k];
        const std::string s = sequenceOf(prot);
        double reusing = 0.0, plain = 0.0;
        kept.engine.set_system_for_dopepw(&prot, s);
        kept.engine.score_dopepw(reusing, true);
        full.engine.set_system_for_dopepw(&prot, s);
        full.engine.score_dopepw(plain);
        if (exact[k])
            EXPECT_EQ(reusing, plain) << k;
        else
            EXPECT_NEAR(reusing, plain, 1e-9 * std::fabs(plain)) << k;
        EXPECT_EQ(plain, full.energy(prot, s)) << k;
        EXPECT_EQ(kept.engine._num_HB, full.engine._num_HB) << k;
        EXPECT_EQ(kept.engine.reused_residues(), reused[k]) << k;
        // Terms of pairs among the reused residues that differ from the state before.
        std::vector<int> terms;
        for (int i = 0; i < full.engine.nres(); ++i)
            for (int j = i + 3; j < full.engine.nres(); ++j) {
                terms.push_back(full.engine.term_of(i, j));
                if (j < reused[k] && terms.back() != before[terms.size() - 1]) ++changedTerms;
            }
        before = terms;
    }
    EXPECT_GT(changedTerms, 10);
    EXPECT_EQ(full.engine.reused_residues(), 0);
}

TEST(PairwiseEngine, TailPairsNearAJumpAreScoredAgain) {
    // Residues 4-7 of a chain of Cα move rigidly, but for 4e-5 Å of the
    // last one (within the rigid tolerance), which takes the pair (4, 7)
    // from just below 6 Å to just above: a positive value counts below 6 Å
    // and not above, so the kept value must not be taken. Every table row
    // reads 1, and every pair is of term 2 (one segment, no helix).
    std::vector<std::string> tables(8, row(0, dopepw_ac::CA, 0, dopepw_ac::CA, [](int) { return 1.0; }));
    Engine kept("", tables), full("", tables);
    const double below = 6.0 - 2e-5;
    const double at[8][3] = {{0, 0, 0},      {3.8, 0, 0},     {7.6, 0, 0},        {11.4, 0, 0},
                             {40, 0, 0},     {43, 2, 0},      {45, 4.5, 1},       {40 + below, 0, 0}};
    std::vector<RESIDUE> before, after;
    for (int i = 0; i < 8; ++i) {
        before.push_back(dopetest::residue("ALA", i, {{"CA", at[i][0], at[i][1], at[i][2]}}));
        const double shift = i >= 4 ? 0.25 : 0.0;
        const double nudge = i == 7 ? 4e-5 : 0.0;
        after.push_back(dopetest::residue("ALA", i, {{"CA", at[i][0] + nudge, at[i][1], at[i][2] + shift}}));
    }
    double energies[2] = {0.0, 0.0};
    for (std::vector<RESIDUE>* prot : {&before, &after}) {
        const std::string s = sequenceOf(*prot);
        double reusing = 0.0, plain = 0.0;
        kept.engine.set_system_for_dopepw(prot, s);
        kept.engine.score_dopepw(reusing, true);
        full.engine.set_system_for_dopepw(prot, s);
        full.engine.score_dopepw(plain);
        EXPECT_NEAR(reusing, plain, 1e-9 * std::fabs(plain));
        energies[prot == &after] = plain;
    }
    EXPECT_EQ(kept.engine.reused_residues(), 8);  // prefix 0-3, tail 4-7
    EXPECT_NEAR(energies[0] - energies[1], 1.0, 1e-9);
}

// The residue-pair tables of one pair by the classification's rules written
// out plainly, every angle by four_atom_angle.
std::vector<int> plainPairClasses(const RESIDUE& ri, const RESIDUE& rj) {
    auto atom = [](const RESIDUE& r, const char* name) -> const ATOM* {
        const ATOM* a = r.findAtom(name);
        return a && a->present() ? a : nullptr;
    };
    const ATOM *Ni = atom(ri, "N"), *CAi = atom(ri, "CA"), *Ci = atom(ri, "C"), *Oi = atom(ri, "O"),
               *CBi = atom(ri, "CB"), *HNi = atom(ri, "HN");
    const ATOM *Nj = atom(rj, "N"), *CAj = atom(rj, "CA"), *Cj = atom(rj, "C"), *Oj = atom(rj, "O"),
               *CBj = atom(rj, "CB"), *HNj = atom(rj, "HN");
    auto angle = [](const ATOM* h1, const ATOM* t1, const ATOM* h2, const ATOM* t2) {
        std::optional<double> a;
        dopepw_ac::four_atom_angle(a, h1, t1, h2, t2);
        return a;
    };
    auto dev = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
        if (!a || !b) return std::nullopt;
        return std::sqrt((*a - 90) * (*a - 90) + (*b - 90) * (*b - 90));
    };
    auto gt = [](std::optional<double> a, double x) { return a && *a > x; };
    auto lt = [](std::optional<double> a, double x) { return a && *a < x; };
    auto bond = [](const ATOM* o, const ATOM* h) {
        if (!o || !h) return 0;
        const double d = atomDistance(*o, *h);
        return d > 1.7 && d < 2.6 ? 1 : 0;
    };
    std::vector<int> t(Tables::kTables, 0);
    t[Tables::OHHBond] = bond(Oi, HNj);
    t[Tables::HOHBond] = bond(Oj, HNi);
    t[Tables::Pap] = lt(angle(Ni, Ci, Nj, Cj), 90) ? 1 : 2;
    const auto cocoPW = dev(angle(Ci, Oi, Ci, Cj), angle(Cj, Oj, Cj, Ci));
    const auto coco = angle(Ci, Oi, Cj, Oj);
    std::optional<double> ohPW = 0.0, co0HN1, hoPW = 0.0, nhnhPW = 0.0, hn0CO1, nhNH;
    if (HNj) {
        ohPW = dev(angle(Ci, Oi, Ci, Nj), angle(Nj, HNj, Nj, Ci));
        co0HN1 = angle(Ci, Oi, Nj, HNj);
    }
    if (HNi) {
        hoPW = dev(angle(Ni, HNi, Ni, Cj), angle(Cj, Oj, Cj, Ni));
        hn0CO1 = angle(Ni, HNi, Cj, Oj);
        if (HNj) {
            nhnhPW = dev(angle(Ni, HNi, Ni, Nj), angle(Nj, HNj, Nj, Ni));
            nhNH = angle(Ni, HNi, Nj, HNj);
        }
    }
    t[Tables::COCOAlign] = gt(cocoPW, 90) && lt(coco, 30);
    t[Tables::PAlign] = gt(cocoPW, 90) && lt(coco, 30) && gt(nhnhPW, 90) && lt(nhNH, 30);
    t[Tables::APAlign] = gt(hoPW, 90) && gt(co0HN1, 140) && gt(ohPW, 90) && gt(hn0CO1, 140);
    t[Tables::NHNHAlign] = gt(nhnhPW, 90) && lt(nhNH, 30);
    t[Tables::NHCOAlign] = gt(hoPW, 90) && gt(hn0CO1, 140);
    t[Tables::CONHAlign] = gt(ohPW, 90) && gt(co0HN1, 140);
    if (CBi && CBj) {
        const auto pw = dev(angle(CAi, CBi, CAi, CAj), angle(CAj, CBj, CAj, CAi));
        if (pw && *pw > 0 && *pw <= 40) t[Tables::PropWash] = 0;
        if (pw && *pw > 40 && *pw <= 70) t[Tables::PropWash] = 1;
        if (pw && *pw > 70) t[Tables::PropWash] = 2;
    }
    return t;
}

TEST(PairwiseEngine, PairTablesFollowTheRulesOnVariedGeometry) {
    // A chain of helix, strand and turns with every backbone atom nudged by
    // up to 0.3 Å (a fixed pseudo-random pattern), two HN and a CB missing,
    // and the hand-built sheets.
    std::vector<double> phi, psi;
    for (int i = 0; i < 40; ++i) {
        phi.push_back(i < 12 ? -60.0 : i < 24 ? -125.0 + 3 * (i % 4) : 60.0 + 17 * (i % 5));
        psi.push_back(i < 12 ? -45.0 : i < 24 ? 135.0 - 5 * (i % 3) : 40.0 - 23 * (i % 7));
    }
    std::vector<RESIDUE> chain = peptide("MKLVEAGSTDRNIPQFYWHCMKLVEAGSTDRNIPQFYWHC", phi, psi);
    unsigned seed = 12345;
    for (RESIDUE& r : chain)
        for (ATOM& a : r.arrAtoms) {
            seed = seed * 1103515245u + 12345u;
            a.x += (static_cast<int>((seed >> 8) % 601) - 300) * 1e-3;
            seed = seed * 1103515245u + 12345u;
            a.y += (static_cast<int>((seed >> 8) % 601) - 300) * 1e-3;
        }
    chain[7].deleteAtom("HN");
    chain[30].deleteAtom("HN");
    chain[15].deleteAtom("CB");
    std::vector<RESIDUE> hairpin = twoStrands(true), strands = twoStrands(false);
    Engine e("");
    int classified = 0;
    for (std::vector<RESIDUE>* prot : {&chain, &hairpin, &strands}) {
        e.energy(*prot);
        const Tables& p = e.engine.pair_tables();
        const int n = static_cast<int>(prot->size());
        for (int i = 0; i < n; ++i)
            for (int j = i + 2; j < n; ++j) {
                const std::vector<int> plain = plainPairClasses((*prot)[i], (*prot)[j]);
                for (int t = 0; t < Tables::kTables; ++t) {
                    if (t == Tables::EE) continue;
                    ASSERT_EQ(p.at(Tables::Table(t), i, j), plain[t]) << i << " " << j << " " << t;
                }
                classified += plain[Tables::PropWash] > 0 || plain[Tables::COCOAlign] || plain[Tables::NHCOAlign];
            }
    }
    EXPECT_GT(classified, 50);
}

TEST(PairwiseEngine, RegistrationSkipsAbsentAtomsAndSideChainCentres) {
    Engine e("");
    std::vector<RESIDUE> prot = peptide("AGK", -60.0, -40.0);
    prot[1].addAtom(ATOM());  // a nameless slot
    prot[2].addAtom(makeAtom("SG", 1, 2, 3));
    prot[2].addAtom(makeAtom("OXT", 1, 2, 3));
    e.energy(prot);
    // A: CA CB N C O; G: CA N C O HN; K: CA CB N C O HN OXT.
    ASSERT_EQ(e.engine.natoms(), 17);
    const std::vector<int> types = {2, 3, 0, 6, 7, 2, 0, 6, 7, 1, 2, 3, 0, 6, 7, 1, 255};
    EXPECT_EQ(std::vector<int>(e.engine.niprop.begin(), e.engine.niprop.end()), types);
    EXPECT_EQ(prot[2].getAtom("OXT").idx, 16);
    EXPECT_EQ(prot[2].getAtom("SG").idx, -1);
    EXPECT_EQ(e.engine.atoms[5], prot[1].findAtom("CA"));
    EXPECT_EQ(e.engine.update_pair_count(), 0);
}

// With DEBUG set, the search's one pass writes the classification's line
// too: every atom pair more than two residues apart, reused or not.
TEST(PairwiseEngine, DebugLineCountsThePairsOnBothPaths) {
    Engine e("DEBUG = 1\n");
    std::vector<RESIDUE> prot = peptide("AGKLVEAKGA", -60.0, -40.0);
    prot[4].deleteAtom("CB");
    long long pairs = 0;
    for (std::size_t i = 0; i < prot.size(); ++i)
        for (std::size_t j = i + 3; j < prot.size(); ++j) pairs += prot[i].arrAtoms.size() * prot[j].arrAtoms.size();
    const std::string line = "Update pairs: " + std::to_string(pairs) + "\n";
    testing::internal::CaptureStdout();
    e.energy(prot);
    double energy = 0.0;
    for (bool reuse : {false, true, true}) e.engine.score_dopepw(energy, reuse);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line + line + line);
    EXPECT_GT(e.engine.reused_residues(), 0);
}

TEST(PairwiseEngine, IdealHelixIsOneHelixSegment) {
    Engine e("");
    std::vector<RESIDUE> helix = peptide("AKLVEAKLVEAKLV", -57.0, -47.0);
    e.energy(helix);
    const Tables& p = e.engine.pair_tables();
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(p.secstr[i], Tables::kHelix) << i;
        EXPECT_EQ(p.continuity[i], 0) << i;
        for (int j = i + 3; j < 14; ++j) EXPECT_EQ(e.engine.term_of(i, j), 1) << i << " " << j;
    }
    // Residues less than three apart have no term.
    EXPECT_EQ(e.engine.term_of(3, 5), -1);
    // Every O(i) -> HN(i+4) bond of the ideal helix is found.
    for (int i = 0; i + 4 < 14; ++i) EXPECT_EQ(p.at(Tables::OHHBond, i, i + 4), 1) << i;
    EXPECT_GE(e.engine._num_HB, 10.0);

    // Without the torsions the bonds alone make residues 5 on helical: the
    // bond to residue 4 does not count.
    for (RESIDUE& r : helix) r.phi = r.psi = 0.0;
    e.energy(helix);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(p.secstr[i], i < 5 ? Tables::kOther : Tables::kHelix) << i;
    EXPECT_EQ(e.engine.term_of(0, 8), 5 + p.at(Tables::PropWash, 0, 8));
    EXPECT_EQ(e.engine.term_of(5, 8), 1);
}

TEST(PairwiseEngine, HairpinHasAntiparallelBridges) {
    Engine e("");
    std::vector<RESIDUE> hairpin = twoStrands(true);
    e.energy(hairpin);
    const Tables& p = e.engine.pair_tables();
    // Pairs (0, 11), (2, 9) and (4, 7) with two bonds each.
    EXPECT_EQ(e.engine._num_HB, 6.0);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(p.at(Tables::OHHBond, i, 11 - i), 1);
        EXPECT_EQ(p.at(Tables::HOHBond, i, 11 - i), 1);
        EXPECT_EQ(p.at(Tables::Pap, i, 11 - i), 2);
    }
    const std::vector<int> secstr = {1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1};
    const std::vector<int> segments = {0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2};
    EXPECT_EQ(p.secstr, secstr);
    EXPECT_EQ(p.continuity, segments);
    // The neighbourhoods of the bridges (1, 10) and (3, 8) take term 3.
    const int bridged[][2] = {{0, 10}, {0, 11}, {1, 9}, {1, 10}, {1, 11}, {2, 8}, {2, 9},
                              {2, 10}, {3, 7},  {3, 8}, {3, 9},  {4, 7},  {4, 8}};
    for (const auto& c : bridged) {
        EXPECT_EQ(p.at(Tables::EE, c[0], c[1]), 2) << c[0] << " " << c[1];
        EXPECT_EQ(e.engine.term_of(c[0], c[1]), 3) << c[0] << " " << c[1];
    }
    EXPECT_EQ(p.at(Tables::EE, 0, 9), 0);
    EXPECT_EQ(e.engine.term_of(0, 9), 5);  // unpaired, Cβ vectors across: class 0
    EXPECT_EQ(e.engine.term_of(0, 4), 0);  // one strand
    EXPECT_EQ(e.engine.term_of(4, 7), 3);

    // Calling the step again on the same conformation changes nothing.
    e.engine.pre_dopepw_calc();
    EXPECT_EQ(e.engine._num_HB, 6.0);
    EXPECT_EQ(p.secstr, secstr);
}

TEST(PairwiseEngine, ParallelStrandsHaveParallelBridges) {
    Engine e("");
    std::vector<RESIDUE> strands = twoStrands(false);
    e.energy(strands);
    const Tables& p = e.engine.pair_tables();
    EXPECT_EQ(e.engine._num_HB, 4.0);
    const int bonds[][2] = {{0, 8}, {2, 10}};  // O -> HN
    for (const auto& b : bonds) EXPECT_EQ(p.at(Tables::OHHBond, b[0], b[1]), 1);
    EXPECT_EQ(p.at(Tables::HOHBond, 2, 8), 1);
    EXPECT_EQ(p.at(Tables::HOHBond, 4, 10), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.at(Tables::Pap, i, 7 + i), 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(p.at(Tables::PAlign, i, 7 + i), 1) << i;
        EXPECT_EQ(e.engine.term_of(i, 7 + i), 4) << i;
        EXPECT_EQ(e.engine.term_of(i - 1, 6 + i), 4) << i;
        EXPECT_EQ(e.engine.term_of(i + 1, 8 + i), 4) << i;
    }
    EXPECT_EQ(p.secstr, std::vector<int>({1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(e.engine.term_of(0, 11), 5);
}

// Residues far apart (no bonds), helical by their torsions where the mask says H.
std::vector<RESIDUE> torsionChain(const std::string& mask) {
    std::vector<RESIDUE> out;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        RESIDUE r = strandResidue('A', static_cast<int>(i), 20.0 * i, 0.0, 0.0, 1, 1, 1);
        if (mask[i] == 'H') {
            r.phi = -60.0;
            r.psi = -40.0;
        }
        out.push_back(r);
    }
    return out;
}

TEST(PairwiseEngine, HelixRunsAndHydrogenBondLimits) {
    Engine e("");
    const struct {
        std::string mask, codes;
    } runs[] = {
        {"HHHH.HHHHH..", "222220000022"},  // four stay other, five become helix
        {".......HHHHH", "222222200000"},  // a run at the chain end
        {"HHHHHHHHHHHH", "000000000000"},
        {"HHHH", "2222"},
    };
    for (const auto& r : runs) {
        std::vector<RESIDUE> chain = torsionChain(r.mask);
        e.energy(chain);
        std::string codes;
        for (int c : e.engine.pair_tables().secstr) codes += static_cast<char>('0' + c);
        EXPECT_EQ(codes, r.codes) << r.mask;
    }
    // The torsion box is strict.
    std::vector<RESIDUE> edge = torsionChain("HHHHH");
    edge[2].phi = -40.0;
    e.energy(edge);
    EXPECT_EQ(e.engine.pair_tables().secstr[0], Tables::kOther);

    // O(0)···HN(2): only strictly between 1.7 and 2.6 Å is a bond.
    for (double d : {1.7, 2.0, 2.6}) {
        std::vector<RESIDUE> chain = torsionChain("...");
        chain[0].deleteAtom("O");
        chain[0].addAtom(makeAtom("O", 0.0, 0.0, 0.0));  // an atom at the origin is present
        chain[2].deleteAtom("HN");
        chain[2].addAtom(makeAtom("HN", d, 0.0, 0.0));
        e.energy(chain);
        EXPECT_EQ(e.engine._num_HB, d == 2.0 ? 1.0 : 0.0) << d;
        EXPECT_EQ(e.engine.pair_tables().at(Tables::OHHBond, 0, 2), d == 2.0 ? 1 : 0) << d;
    }
}

TEST(PairwiseEngine, PerpendicularChainsAreAntiparallel) {
    Engine e("");
    std::vector<RESIDUE> chain = torsionChain("...");
    // Residue 2's C->N along y, residue 0's along x: exactly 90 degrees.
    chain[2].deleteAtom("N");
    chain[2].deleteAtom("C");
    const ATOM ca = chain[2].getAtom("CA");
    chain[2].addAtom(makeAtom("N", ca.x, ca.y - 1.0, ca.z));
    chain[2].addAtom(makeAtom("C", ca.x, ca.y + 1.0, ca.z));
    e.energy(chain);
    EXPECT_EQ(e.engine.pair_tables().at(Tables::Pap, 0, 2), 2);
    EXPECT_EQ(e.engine.pair_tables().at(Tables::Pap, 0, 1), 0);  // neighbours are never classified
}

TEST(PairwiseEngine, SizesChangeBetweenEvaluations) {
    Engine e("", denseTables());
    std::vector<RESIDUE> small = peptide("AVGKEAVGKE", -57.0, -47.0);
    std::vector<RESIDUE> big = peptide("AVGKEAVGKEAVGKEAVGKEAVGKEAVGKE", -120.0, 130.0);
    std::vector<RESIDUE> none;
    Engine fresh("", denseTables());
    const double smallAlone = fresh.energy(small);
    const double bigFirst = e.energy(big);
    EXPECT_EQ(e.energy(small), smallAlone);
    EXPECT_EQ(e.energy(none), 0.0);
    EXPECT_EQ(e.engine.natoms(), 0);
    EXPECT_EQ(e.energy(big), bigFirst);
    // A conformation without a single atom scores 0 as well.
    std::vector<RESIDUE> bare(3);
    EXPECT_EQ(e.energy(bare, "AAA"), 0.0);
}

TEST(PairwiseEngine, UnknownPropellerWashClassIsAnInternalError) {
    Engine e("");
    std::vector<RESIDUE> hairpin = twoStrands(true);
    e.energy(hairpin);
    const int n = e.engine.nres();
    e.engine.set_all_pair_vecs(0 * n + 11, 3);  // EE and the propeller-wash class 3
    try {
        e.engine.assign_terms();
        FAIL() << "no error";
    } catch (const FatalError& err) {
        // Residue 0's first atom is 0; residue 11's is 65 (six atoms a residue, five for glycine 5).
        EXPECT_EQ(std::string(err.what()), "Danger, fall through case for atoms (0,65)");
        EXPECT_EQ(err.status(), 1);
        EXPECT_EQ(err.stream(), ErrorStream::Stdout);
    }
}

}  // namespace
