// The table tool: energies from counts worked by hand, the corpus reader's
// refusals, and the DOPE, dDFIRE, context DOPE, hydrogen-bond, pairwise DOPE
// and propeller-wash families on one real chain against counts taken in the test.
#include "Corpus.h"
#include "PairPotential.h"
#include "TableFamily.h"

#include "common/FatalError.h"
#include "common/ResidueCodes.h"
#include "potentials/BMKhbond.h"
#include "potentials/dDFIRE.h"
#include "potentials/dope/DopeTable.h"
#include "potentials/dope/DopeX.h"
#include "potentials/dope/dopepw_ac.h"
#include "potentials/dope/ScoringByDopePW_RAMA.h"
#include "potentials/restype.h"
#include "structure/BackboneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

TEST(PairPotential, EnergiesWorkedByHand) {
    // Pooled: bin 0 never seen, bins 1 and 2 half each.
    const std::vector<std::vector<double>> counts = {
        {0, 10, 90},
        {0, 90, 10},
        {0, 0, 0},  // a kind never seen: 0 where any kind was seen
    };
    const auto e = relativeEnergies(counts, PairPotentialRecipe());
    EXPECT_EQ(e[0][0], 3.0);
    EXPECT_NEAR(e[0][1], -std::log((10 + 50 * 0.5) / 150.0 / 0.5), 1e-12);
    EXPECT_NEAR(e[0][2], -std::log((90 + 50 * 0.5) / 150.0 / 0.5), 1e-12);
    EXPECT_NEAR(e[1][1], e[0][2], 1e-12);
    EXPECT_EQ(e[2][0], 3.0);
    EXPECT_NEAR(e[2][1], 0.0, 1e-12);

    // Excluded volume before the first three observations, the clamp at ±3.
    const std::vector<std::vector<double>> sparse = {
        {1, 1, 1000, 1000},
        {1, 1, 0, 100000},
    };
    const auto s = relativeEnergies(sparse, PairPotentialRecipe());
    EXPECT_EQ(s[0][0], 3.0);
    EXPECT_EQ(s[0][1], 3.0);
    EXPECT_LT(s[0][2], 0.0);
    EXPECT_EQ(s[1][2], 3.0);  // well seen elsewhere, never here: clamped
    EXPECT_EQ(s[1][1], 3.0);
}

TEST(PairPotential, PseudocountsSpreadAsAPrior) {
    // Reference of the pooled kinds: bins 1 and 2 half each (bin 0 empty).
    const std::vector<std::vector<double>> counts = {{0, 10, 90}, {0, 90, 10}, {0, 0, 0}};
    const std::vector<std::vector<double>> priors = {{0, 0.2, 0.8}, {0, 0.5, 0.5}, {0, 0.9, 0.1}};
    const auto e = relativeEnergies(counts, PairPotentialRecipe(), priors);
    EXPECT_NEAR(e[0][1], -std::log((10 + 50 * 0.2) / 150.0 / 0.5), 1e-12);
    EXPECT_NEAR(e[0][2], -std::log((90 + 50 * 0.8) / 150.0 / 0.5), 1e-12);
    // The prior equal to the reference is the plain form.
    EXPECT_NEAR(e[1][1], relativeEnergies(counts, PairPotentialRecipe())[1][1], 1e-12);
    // A kind never seen takes its prior's energies.
    EXPECT_NEAR(e[2][1], -std::log(0.9 / 0.5), 1e-12);
    EXPECT_NEAR(e[2][2], -std::log(0.1 / 0.5), 1e-12);
    EXPECT_EQ(e[2][0], 3.0);

    // Against a given reference, with no excluded volume before the first counts.
    PairPotentialRecipe open;
    open.onsetCount = 0.0;
    open.sigma = 10.0;
    const std::vector<double> f = {0.25, 0.25, 0.5};
    const auto g = energiesAgainst({0, 10, 0}, f, f, open);
    EXPECT_NEAR(g[0], -std::log((10 * 0.25) / 20.0 / 0.25), 1e-12);
    EXPECT_NEAR(g[1], -std::log((10 + 10 * 0.25) / 20.0 / 0.25), 1e-12);
}

TEST(Corpus, MalformedFilesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"chain a\n", "c.txt:1: expected \"chain <name> <number of residues>\", found \"chain a\""},
        {"# x\nchain a 2\nA H 0 0 0\n", "c.txt:3: chain a ends after 1 of 2 residues"},
        {"chain a 1\nA H 0 0\n", "c.txt:2: expected \"<residue letter> <H|E|C> <x> <y> <z>\", found \"A H 0 0\""},
        {"chain a 1\nA H 0 nan 0\n", "c.txt:2: expected \"<residue letter> <H|E|C> <x> <y> <z>\", found \"A H 0 nan 0\""},
        {"residue A\n", "c.txt:1: expected \"chain <name> <number of residues>\", found \"residue A\""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            readCorpus(in, "c.txt");
            ADD_FAILURE() << c.text;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    std::istringstream good("# corpus\nchain a 2\nA H 1 2 3\nG C 4 5 6\n\nchain b 1\nW E 0 0 0\n");
    const auto chains = readCorpus(good, "c.txt");
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[0].sequence, "AG");
    EXPECT_EQ(chains[0].ss, "HC");
    EXPECT_EQ(chains[1].trace[0].x, 0.0f);
}

// A scratch folder holding a corpus of the one chain 2drp1 (tests/data/structure/bbq).
std::string corpusOf2drp1(std::vector<bbqtest::FixtureResidue>& fixture) {
    char pattern[] = "/tmp/tessarin-tables-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    fixture = bbqtest::readFixture(bbqtest::fixture("2drp1.pdb"));
    const std::string seq = bbqtest::sequenceOf(fixture);
    std::ofstream corpus(dir + "/corpus.txt");
    corpus << "chain 2drp1 " << fixture.size() << "\n";
    for (std::size_t i = 0; i < fixture.size(); ++i) {
        const auto& ca = fixture[i].atoms.at("CA");
        corpus << seq[i] << " C " << ca[0] << " " << ca[1] << " " << ca[2] << "\n";
    }
    return dir;
}

TEST(DopeFamily, TablesOfOneChainAgainstCountsTakenHere) {
    std::vector<bbqtest::FixtureResidue> fixture;
    const std::string dir = corpusOf2drp1(fixture);
    TableOptions options{dir + "/corpus.txt", bbqtest::shippedConfig(""), dir};
    std::ostringstream log;
    testing::internal::CaptureStderr();
    deriveDopeTables(options, log);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(log.str().find("dope: 1 chain runs, " + std::to_string(fixture.size()) + " residues"), std::string::npos);

    // The same chain assembled here; counts over residue pairs 1 and 3 apart.
    std::vector<CorpusChain> chains = readCorpusFile(dir + "/corpus.txt");
    testing::internal::CaptureStderr();
    assembleCorpus(chains, bbqtest::shippedConfig(""));
    testing::internal::GetCapturedStderr();
    const std::vector<RESIDUE>& res = chains[0].residues;
    const char* atoms[] = {"N", "CA", "C", "O", "CB"};
    for (int minSep : {1, 3}) {
        std::vector<std::vector<double>> counts(100 * 100, std::vector<double>(30));
        for (std::size_t i = 0; i < res.size(); ++i)
            for (std::size_t j = i + minSep; j < res.size(); ++j)
                for (int a = 0; a < 5; ++a)
                    for (int b = 0; b < 5; ++b) {
                        const ATOM* x = res[i].findAtom(atoms[a]);
                        const ATOM* y = res[j].findAtom(atoms[b]);
                        if (!x || !y || !x->present() || !y->present()) continue;
                        const double d = bbqtest::distance(*x, *y);
                        if (d >= 15.0) continue;
                        const int ki = kDopeOrder.code(res[i].name) * 5 + a, kj = kDopeOrder.code(res[j].name) * 5 + b;
                        counts[ki * 100 + kj][static_cast<int>(d / 0.5)] += 1;
                        counts[kj * 100 + ki][static_cast<int>(d / 0.5)] += 1;
                    }
        const auto expected = relativeEnergies(counts, PairPotentialRecipe());
        std::ifstream in(dir + (minSep == 1 ? "/dope.par" : "/dope-CB.par"));
        std::ostringstream messages;
        bool complete = false;
        auto table = DopeTable::read(in, "t", 30, true, 37, messages, &complete);
        EXPECT_TRUE(complete);
        EXPECT_EQ(messages.str(), "");
        EXPECT_EQ(table->residueCount(), 20);
        EXPECT_EQ(table->kind("GLY", "CB"), -1);
        for (int r1 = 0; r1 < 20; ++r1)
            for (int r2 = 0; r2 < 20; ++r2)
                for (int a = 0; a < 5; ++a)
                    for (int b = 0; b < 5; ++b) {
                        const std::string n1 = threeLetterName(kDopeOrder.letter(r1));
                        const std::string n2 = threeLetterName(kDopeOrder.letter(r2));
                        if ((n1 == "GLY" && a == 4) || (n2 == "GLY" && b == 4)) continue;
                        const int k1 = table->kind(n1, atoms[a]), k2 = table->kind(n2, atoms[b]);
                        for (int bin = 0; bin < 30; ++bin)
                            ASSERT_NEAR(table->energy(k1, k2, 0.25 + 0.5 * bin, 15.0),
                                        expected[(r1 * 5 + a) * 100 + r2 * 5 + b][bin], 5e-4 + 1e-12)
                                << n1 << " " << atoms[a] << " " << n2 << " " << atoms[b] << " bin " << bin;
                    }
    }
    std::ifstream cfg(dir + "/dope-CB-analysis.cfg");
    std::stringstream text;
    text << cfg.rdbuf();
    EXPECT_NE(text.str().find("Parameter file = ./config/dope-CB.par\n"), std::string::npos);
    EXPECT_NE(text.str().find("Minimum chain distance = 3\n"), std::string::npos);
    ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(DfireFamily, CountsOfOneChainAgainstPairsTakenHere) {
    std::vector<bbqtest::FixtureResidue> fixture;
    const std::string dir = corpusOf2drp1(fixture);
    {
        std::ifstream kinds(bbqtest::shippedConfig("amino.dat"));
        std::ofstream(dir + "/amino.dat") << kinds.rdbuf();
    }
    TableOptions options{dir + "/corpus.txt", bbqtest::shippedConfig(""), dir};
    std::ostringstream log;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    deriveDfireTables(options, log);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("ENERGY_WEIGHT_dDFIRE = ", 0), 0u);
    dDFIRE d;
    d.datadir = dir + "/";
    d.Init(true, true);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(log.str().find("dfire: 1 chains, " + std::to_string(fixture.size()) + " residues"), std::string::npos)
        << log.str();
    const dDFIRETables& t = d.tables();

    // Pairs of the assembled chain counted here, by unordered kind pair:
    // the atoms the term places (its templates' names, not HN or SG).
    std::vector<CorpusChain> chains = readCorpusFile(dir + "/corpus.txt");
    testing::internal::CaptureStderr();
    assembleCorpus(chains, bbqtest::shippedConfig(""));
    testing::internal::GetCapturedStderr();
    const std::vector<RESIDUE>& res = chains[0].residues;
    const int nk = t.nkind;
    std::vector<double> pairs(std::size_t(nk) * nk * 30, 0.0);
    auto kindOf = [&](const RESIDUE& r, const ATOM& a) {
        int pos = 0;
        const int type = a.present() && a.name != "SG" ? PRtype()[resDefine(r.name)].define(a.name, pos) : -1;
        return type < 0 ? -1 : t.iskind[type];
    };
    long long total = 0;
    for (std::size_t i = 0; i < res.size(); ++i)
        for (std::size_t j = i + 1; j < res.size(); ++j)
            for (const ATOM& x : res[i].arrAtoms)
                for (const ATOM& y : res[j].arrAtoms) {
                    const int a = kindOf(res[i], x), b = kindOf(res[j], y);
                    const double r = bbqtest::distance(x, y);
                    if (a < 0 || b < 0 || !(r < 15.0)) continue;
                    pairs[(std::size_t(std::min(a, b)) * nk + std::max(a, b)) * 30 + int(2 * r)] += 1;
                    ++total;
                }
    EXPECT_NE(log.str().find(" residues; " + std::to_string(total) + " atom pairs below 15 A"), std::string::npos)
        << log.str();
    int met = 0;
    for (int a = 0; a < nk; ++a)
        for (int b = a; b < nk; ++b) {
            const double* n = &pairs[(std::size_t(a) * nk + b) * 30];
            const double both = a == b ? 1 : 2;  // the pseudocounts of one or two orders
            met += n[29] > 0;
            for (int i = 0; i < 30; ++i) {
                const double shape = std::pow((i + 0.5) / 29.5, 1.61);
                const double e = std::min(0.1, -0.01 * std::log((n[i] + both * shape) / (shape * (n[29] + both))));
                ASSERT_NEAR(t.distance(a, b, i), e, 1e-6) << a << " " << b << " bin " << i;
                ASSERT_EQ(t.distance(b, a, i), t.distance(a, b, i));
            }
        }
    EXPECT_GT(met, 20);  // kind pairs seen in the last bin: the comparison is not of pseudocounts alone
    // Side-chain kinds never meet anything at run time: energy 0.
    const int cz = t.iskind[defineAtype("ARG", "CZ")];
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(t.distance(cz, 0, i), 0.0, 1e-6);
    ASSERT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// The corpus of the 2drp1 fixture chain (in coil) in a scratch folder whose
// config/ receives the tables.
struct OneChainCorpus {
    std::vector<bbqtest::FixtureResidue> chain;
    std::string dir;

    OneChainCorpus() : dir(corpusOf2drp1(chain)) { EXPECT_EQ(std::system(("mkdir " + dir + "/config").c_str()), 0); }
    ~OneChainCorpus() { EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0); }

    // Runs a family; returns its log, and its standard output in out.
    std::string derive(void (*family)(const TableOptions&, std::ostream&), std::string& out) const {
        TableOptions options{dir + "/corpus.txt", bbqtest::shippedConfig(""), dir + "/config"};
        std::ostringstream log;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        family(options, log);
        out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return log.str();
    }
    // Runs f where a run would, above config/.
    template <class F>
    void inFolder(F f) const {
        char* cwd = getcwd(nullptr, 0);
        const std::string previous = cwd;
        std::free(cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        f();
        ASSERT_EQ(chdir(previous.c_str()), 0);
    }
    std::vector<RESIDUE> assembled() const {
        std::vector<CorpusChain> chains = readCorpusFile(dir + "/corpus.txt");
        testing::internal::CaptureStderr();
        assembleCorpus(chains, bbqtest::shippedConfig(""));
        testing::internal::GetCapturedStderr();
        return chains[0].residues;
    }
};

TEST(DopeXFamily, TablesLoadAndCountEveryPairOnce) {
    const OneChainCorpus c;
    std::string out;
    const std::string log = c.derive(deriveDopeXTables, out);
    EXPECT_NE(out.find("ENERGY_WEIGHT_DOPE_X = "), std::string::npos) << out;

    // In coil every residue pair two or more apart has a table: the pairs
    // the tables report are all CA and CB pairs below 15.5 Å (bins 0 to 30).
    long long reported = 0;
    std::istringstream words(log.substr(log.find("per table:") + 10));
    for (std::string stem; words >> stem;) {
        long long n = 0;
        words >> n;
        reported += n;
    }
    const std::vector<RESIDUE> res = c.assembled();
    long long expected = 0;
    for (std::size_t i = 0; i < res.size(); ++i)
        for (std::size_t j = i + 2; j < res.size(); ++j)
            for (const char* a : {"CA", "CB"})
                for (const char* b : {"CA", "CB"}) {
                    const ATOM* x = res[i].findAtom(a);
                    const ATOM* y = res[j].findAtom(b);
                    if (x && y && x->present() && y->present() && bbqtest::distance(*x, *y) < 15.5) ++expected;
                }
    EXPECT_EQ(reported, expected) << log;

    // The settings, read from the folder above config/ as a run does, load
    // all 18 tables whole.
    DopeX dopeX;
    std::ostringstream messages;
    c.inFolder([&] { dopeX.Init("./config/dope-OD.cfg", messages); });
    EXPECT_EQ(messages.str().find("warning"), std::string::npos) << messages.str();
    int loaded = 0;
    for (int t = 0; t < DopeX::kTables; ++t) loaded += dopeX.IsLoaded(t);
    EXPECT_EQ(loaded, 18);
    for (char letter : std::string("ARNDCQEGHILKMFPSTWYV")) EXPECT_GE(dopeX.GetResidueCode(std::string(1, letter)), 0);
    EXPECT_EQ(dopeX.GetAtomCode("N"), -1);
    EXPECT_GE(dopeX.GetAtomCode("CB"), 0);
    EXPECT_EQ(dopeX.Kind(DopeX::HHCDis2, dopeX.GetResidueCode("G"), dopeX.GetAtomCode("CB")), -1);
    // The hand-set ESP list: the beta-carbon term's thresholds, hydrophobic types bury.
    EXPECT_EQ(dopeX.ESP('A', 0), 8);
    EXPECT_EQ(dopeX.ESP('G', 0), 100);
    EXPECT_EQ(dopeX.ESP('L', 1), 1);
    EXPECT_EQ(dopeX.ESP('K', 1), 0);
    EXPECT_EQ(dopeX.ESP('W', 2), 1);
}

TEST(PropWashFamily, EveryPairInTheTableOfItsClass) {
    const OneChainCorpus c;
    std::string out;
    const std::string log = c.derive(derivePropWashTables, out);

    // The term, initialised as a run would be, loads every table whole.
    ScoringByDopePW_RAMA term;
    term.setTrace(nullptr);
    testing::internal::CaptureStderr();
    c.inFolder([&] { term.Init("./config/dope-PW-RAMA.cfg"); });
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("warning"), std::string::npos) << messages;
    const DopePW_RAMA& dp = term.dp;
    for (int t = 0; t < DopePW::kTables; ++t) EXPECT_TRUE(dp.IsLoaded(t)) << t;
    for (char letter : std::string("ARNDCQEGHILKMFPSTWYV")) EXPECT_GE(dp.GetResidueCode(std::string(1, letter)), 0);
    EXPECT_EQ(dp.GetAtomCode("HN"), -1);
    const DopeTableSet& tables = dp.Tables();
    const int G = dp.GetResidueCode("G"), A = dp.GetResidueCode("A"), V = dp.GetResidueCode("V");
    const int CA = dp.GetAtomCode("CA"), CB = dp.GetAtomCode("CB");
    for (int t = 0; t < DopePW::kTables; ++t) {
        EXPECT_EQ(tables.kind(t, G, CB), -1);
        // Both orders of a pair hold the same values: the reader does not mirror.
        const double* ab = tables.energies(t, tables.kind(t, A, CA), tables.kind(t, V, CB));
        const double* ba = tables.energies(t, tables.kind(t, V, CB), tables.kind(t, A, CA));
        EXPECT_EQ(std::vector<double>(ab, ab + 30), std::vector<double>(ba, ba + 30)) << t;
    }

    // Each atom pair of residues two or more apart is counted once, in the
    // table its residue pair's class selects, below that table's cut-off.
    std::vector<RESIDUE> res = c.assembled();
    std::string seq = bbqtest::sequenceOf(c.chain), ss(res.size(), 'C');
    const double e = term.evaluate(seq, ss, res, 0);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_NE(e, 0.0);
    long long expected[DopePW::kTables] = {};
    for (std::size_t i = 0; i < res.size(); ++i)
        for (std::size_t k = i + 2; k < res.size(); ++k) {
            const DopePW_RAMA::PairClass pc = dp.ClassOf(static_cast<int>(i), static_cast<int>(k));
            const int t = DopePW_RAMA::TableOf(pc.variant, pc.classArg);
            for (const char* a : {"N", "CA", "C", "O", "CB"})
                for (const char* b : {"N", "CA", "C", "O", "CB"}) {
                    const ATOM* x = res[i].findAtom(a);
                    const ATOM* y = res[k].findAtom(b);
                    if (x && y && x->present() && y->present() && bbqtest::distance(*x, *y) < dp.CutoffOf(t))
                        ++expected[t];
                }
        }
    std::ostringstream reported;
    for (int t = 0; t < DopePW::kTables; ++t) reported << " " << DopePW::kStems[t] << " " << expected[t];
    EXPECT_NE(log.find("atom pairs per table:" + reported.str() + "\n"), std::string::npos) << log;
}

TEST(BmkFamily, BondsOfOneChainAndTheirRows) {
    const OneChainCorpus c;
    std::string out;
    const std::string log = c.derive(deriveBmkTables, out);

    // Bonds by the Kabsch-Sander energy, counted here: with every residue
    // in coil they all go to the "other" row.
    const std::vector<RESIDUE> res = c.assembled();
    int bonds = 0;
    for (std::size_t i = 0; i < res.size(); ++i)
        for (std::size_t k = 0; k < res.size(); ++k) {
            const ATOM* C = res[i].findAtom("C");
            const ATOM* O = res[i].findAtom("O");
            const ATOM* N = res[k].findAtom("N");
            const ATOM* H = res[k].findAtom("HN");
            if ((i > k ? i - k : k - i) <= 3 || !C || !O || !N || !H || !O->present() || !H->present()) continue;
            using bbqtest::distance;
            const double e = 27.888 * (1 / distance(*O, *N) + 1 / distance(*C, *H) - 1 / distance(*O, *H) -
                                       1 / distance(*C, *N));
            if (distance(*O, *H) < 3.0 && e < -0.5) ++bonds;
        }
    ASSERT_GT(bonds, 5);
    EXPECT_NE(log.find("hydrogen bonds: 0 helix-helix, 0 strand-strand, " + std::to_string(bonds) + " other"),
              std::string::npos)
        << log;

    TBMKhbond p;
    std::ostringstream messages;
    c.inFolder([&] { p.Init("./config/BMKhbond-B.cfg", messages); });
    EXPECT_EQ(messages.str(), "");
    // Rows without bonds are flat at 0; the "other" row's distance minimum
    // lies where bonds are, below the middle of the window.
    for (int t : {0, 1}) {
        EXPECT_EQ(p.delta_energy.Minimum(t), 0.0);
        EXPECT_EQ(p.chi_energy.Minimum(t), 0.0);
    }
    const double* other = p.delta_energy.values[2];
    const int best = static_cast<int>(std::min_element(other, other + 32) - other);
    EXPECT_LT(other[best], -0.5);
    EXPECT_LT(1.425 + 0.05 * best, 2.2);
    EXPECT_LT(p.HBond_Min_Energy, 0.0);
    EXPECT_NE(out.find("ENERGY_WEIGHT_BMK = "), std::string::npos);
}

TEST(DopePWFamily, EveryPairCountedOnceInTheEnginesTerm) {
    const OneChainCorpus c;
    std::string out;
    const std::string log = c.derive(deriveDopePWTables, out);
    EXPECT_NE(out.find("ENERGY_WEIGHT_DOPE_PW = "), std::string::npos) << out;

    // Per term "residue pairs / atom pairs": together every residue pair
    // three or more apart, and every CA and CB pair of them below 15 Å.
    long long residuePairs = 0, atomPairs = 0;
    std::istringstream words(log.substr(log.find("per term:") + 9));
    for (int t = 0; t < 8; ++t) {
        std::string term, slash;
        long long r = 0, a = 0;
        ASSERT_TRUE(words >> term >> r >> slash >> a) << log;
        EXPECT_EQ(term, std::to_string(t) + ":");
        residuePairs += r;
        atomPairs += a;
    }
    const std::vector<RESIDUE> res = c.assembled();
    const long long n = static_cast<long long>(res.size());
    EXPECT_EQ(residuePairs, (n - 2) * (n - 3) / 2);
    long long expected = 0;
    for (std::size_t i = 0; i < res.size(); ++i)
        for (std::size_t j = i + 3; j < res.size(); ++j)
            for (const char* a : {"CA", "CB"})
                for (const char* b : {"CA", "CB"}) {
                    const ATOM* x = res[i].findAtom(a);
                    const ATOM* y = res[j].findAtom(b);
                    if (x && y && x->present() && y->present() && bbqtest::distance(*x, *y) < 15.0) ++expected;
                }
    EXPECT_EQ(atomPairs, expected) << log;

    // The settings, read as a run reads them: every cut-off 15 Å, eight
    // tables of CA and CB rows for all twenty residue kinds (no glycine CB).
    dopepw_ac engine;
    std::ostringstream messages, dump;
    c.inFolder([&] { engine.init_dopepw("./config/dope-PW-analysis.cfg", messages, dump); });
    EXPECT_EQ(messages.str().find("warning"), std::string::npos) << messages.str();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(engine.distancecutoffs[t], 15.0);
    const int G = kDopeOrder.code('G'), W = kDopeOrder.code('W');
    EXPECT_EQ(engine.pair_energy(5, W, W, dopepw_ac::CA, dopepw_ac::CA, 0.5, 10), 3.0);  // excluded volume
    EXPECT_EQ(engine.pair_energy(0, G, W, dopepw_ac::CB, dopepw_ac::CA, 0.5, 10), 0.0);  // no such row
    EXPECT_GT(engine.tableBytes(), 8 * 39 * 39 * 30 * sizeof(double));
}

}  // namespace
