// Replica exchange: the temperature ladder, the acceptance and exchange
// rules with scripted draws, and the search on the fold fixture with
// scripted energies and a fixed seed source: rounds and moves, the greedy
// pre-relaxation's limits, estimated_rg, exchanges, ranking and refusals.
#include "ScriptedSearch.h"
#include "fold/DecoyCheck.h"

#include "common/FatalError.h"
#include "driver/Edition.h"
#include "driver/EnergyTerms.h"
#include "driver/ReplicaExchange.h"
#include "scoring/ScoringByRadius.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using foldtest::linesMatching;
using foldtest::quietly;
using foldtest::ScriptedSearch;

// Draws from a list, counting them; a draw past its end fails the test.
struct Draws {
    std::vector<double> values;
    std::size_t used = 0;
    UniformDraw draw() {
        return [this] {
            if (used >= values.size()) {
                ADD_FAILURE() << "an unexpected draw";
                return 0.0;
            }
            return values[used++];
        };
    }
};

TEST(ReplicaExchange, TemperatureLadder) {
    // The defaults 500 and 380 give T_high = 500 / 500 and T_low = 380 / 200:
    // replica 0 runs at 1.9 and replica 19 at 1.0.
    const std::vector<double> T = replicaTemperatures(1.9, 1.0);
    ASSERT_EQ(T.size(), 20u);
    EXPECT_DOUBLE_EQ(T[0], 1.9);
    EXPECT_NEAR(T[1], 1.9 - 0.9 / 19, 1e-12);
    EXPECT_NEAR(T[10], 1.9 - 10 * 0.9 / 19, 1e-12);
    EXPECT_NEAR(T[19], 1.0, 1e-12);
    const std::vector<double> rising = replicaTemperatures(0.5, 2.0);
    EXPECT_DOUBLE_EQ(rising[0], 0.5);
    EXPECT_NEAR(rising[19], 2.0, 1e-12);
}

TEST(ReplicaExchange, AcceptanceRule) {
    // exp((old - new) / T) with neither the jump factor nor Kb: 10 → 12 at
    // T = 1 is accepted with probability exp(-2) ≈ 0.1353 (with Kb it would
    // be about exp(-1007)); at T = 2 with exp(-1) ≈ 0.3679. A move that does
    // not raise the energy takes no draw.
    struct Case {
        double oldE, newE, T;
        std::vector<double> draws;
        bool accepted;
    };
    const Case cases[] = {
        {10, 10, 1.0, {}, true},      {10, 9, 1.0, {}, true},        {10, 12, 1.0, {0.13}, true},
        {10, 12, 1.0, {0.14}, false}, {10, 12, 2.0, {0.36}, true},   {10, 12, 2.0, {0.37}, false},
        {-5, -4, 1.0, {0.36}, true},  {-5, -4, 1.0, {0.37}, false},
    };
    for (const Case& c : cases) {
        Draws d{c.draws};
        EXPECT_EQ(acceptsReplicaMove(c.oldE, c.newE, c.T, d.draw()), c.accepted) << c.oldE << " → " << c.newE;
        EXPECT_EQ(d.used, c.draws.size()) << c.oldE << " → " << c.newE;
    }
}

TEST(ReplicaExchange, ExchangePairsAndRule) {
    auto replicas = [](const std::vector<double>& energies) {
        std::vector<Conformer> r(energies.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            r[i].energy = energies[i];
            r[i].segStart = static_cast<int>(i);  // marks the record
            r[i].Label = {std::to_string(i)};
        }
        return r;
    };
    auto order = [](const std::vector<Conformer>& r) {
        std::vector<int> o;
        for (const Conformer& c : r) o.push_back(c.segStart);
        return o;
    };
    // On the default ladder (hot to cold) a hotter replica holding the
    // lower energy always exchanges, without a draw: odd rounds swap
    // (1, 2) … (17, 18), even rounds (0, 1) … (18, 19).
    const std::vector<double> T = replicaTemperatures(1.9, 1.0);
    std::vector<double> rising(20);
    for (int i = 0; i < 20; ++i) rising[i] = i;
    for (int iter : {1, 3, 2, 832}) {
        std::vector<Conformer> r = replicas(rising);
        Draws none;
        exchangeNeighbours(r, T, iter, none.draw());
        std::vector<int> expected(20);
        for (int i = 0; i < 20; ++i) expected[i] = i;
        for (int i = iter % 2; i + 1 < 20; i += 2) std::swap(expected[i], expected[i + 1]);
        EXPECT_EQ(order(r), expected) << iter;
        for (int i = 0; i < 20; ++i) EXPECT_EQ(r[i].Label[0], std::to_string(expected[i])) << "whole records";
        EXPECT_EQ(none.used, 0u);
    }

    // delta = (1/1 - 1/2) (2 - 0) = 1 > 0: exchange when exp(-1) ≈ 0.3679 ≥
    // the draw, equality included; delta = 0 (equal energies) exchanges
    // without a draw.
    const std::vector<double> pair = {2.0, 1.0};
    for (double u : {0.36, std::exp(-1.0), 0.37}) {
        std::vector<Conformer> r = replicas({2.0, 0.0});
        Draws d{{u}};
        exchangeNeighbours(r, pair, 2, d.draw());
        const bool swapped = u <= std::exp(-1.0);
        EXPECT_EQ(order(r), (swapped ? std::vector<int>{1, 0} : std::vector<int>{0, 1})) << u;
        EXPECT_EQ(r[0].energy, swapped ? 0.0 : 2.0);
        EXPECT_EQ(d.used, 1u);
    }
    std::vector<Conformer> equal = replicas({3.0, 3.0});
    Draws none;
    exchangeNeighbours(equal, pair, 2, none.draw());
    EXPECT_EQ(order(equal), (std::vector<int>{1, 0}));
    EXPECT_EQ(none.used, 0u);
    // One draw per pair with delta > 0, in increasing i: (0, 1) takes the
    // first draw (0.99 > exp(-0.0135)) and stays, (2, 3) exchanges without
    // one, (4, 5) takes the second and exchanges.
    std::vector<Conformer> r = replicas({1, 0, 2, 3, 6, 5});
    Draws d{{0.99, 0.0}};
    exchangeNeighbours(r, replicaTemperatures(1.9, 1.0), 2, d.draw());
    EXPECT_EQ(order(r), (std::vector<int>{0, 1, 3, 2, 5, 4}));
    EXPECT_EQ(d.used, 2u);
}

TEST(ReplicaExchange, RankingKeepsTheBestAndDropsDuplicates) {
    auto conformer = [](double e) {
        Conformer c;
        c.energy = e;
        return c;
    };
    std::vector<Conformer> best = {conformer(4)};
    for (double e : {5.0, 3.0, 3.0}) mergeIntoBest(best, conformer(e), 10);
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].energy, 3);
    EXPECT_EQ(best[1].energy, 4);

    // An empty list takes the first replica; at most ten entries stay.
    std::vector<Conformer> none;
    for (int e = 20; e >= 1; --e) mergeIntoBest(none, conformer(e), 10);
    ASSERT_EQ(none.size(), 10u);
    EXPECT_EQ(none.front().energy, 1);
    EXPECT_EQ(none.back().energy, 10);

    EXPECT_TRUE(writesRankedConformer(0, -200, -200));
    EXPECT_TRUE(writesRankedConformer(1, -175, -200));   // 12.5 %
    EXPECT_FALSE(writesRankedConformer(1, -160, -200));  // 20 %
    EXPECT_FALSE(writesRankedConformer(1, -200, -200));  // duplicate
    EXPECT_TRUE(writesRankedConformer(0, 0, 0));         // the best is written even at energy 0
    EXPECT_FALSE(writesRankedConformer(1, 1, 0));
}

TEST(ReplicaExchange, RoundsMovesAndReseeds) {
    // ANNEAL_STEPS / 8 moves per replica and round, MAXIMUM_ITERATION /
    // that rounds less one; a reseed before the clash removal and before
    // every replica's round. tessarin2 leaves the step counter alone.
    struct Case {
        const Edition* edition;
        int annealSteps, maxIteration;
        int rounds, movesPerRound;
    };
    const Case cases[] = {
        {&kFirstEdition, 16, 7, 2, 2},  {&kFirstEdition, 15, 3, 2, 1},  {&kFirstEdition, 8, 1, 0, 1},
        {&kFirstEdition, 16, 4, 1, 2},  {&kFirstEdition, 16, 3, 0, 2},  {&kSecondEdition, 16, 7, 2, 2},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.edition->programName) + " ANNEAL_STEPS " +
                                 std::to_string(c.annealSteps) + " MAXIMUM_ITERATION " +
                                 std::to_string(c.maxIteration);
        ScriptedSearch s("ANNEAL_STEPS = " + std::to_string(c.annealSteps) +
                         "\nMAXIMUM_ITERATION = " + std::to_string(c.maxIteration) + "\n");
        s.opt().setEdition(*c.edition);
        s.opt().mCurrentSimulationStep = 3;
        // Settings that leave no round are named in a warning, the others not.
        const std::string warning = s.opt().replicaExchangeWithoutMoves();
        if (c.rounds > 0) {
            EXPECT_EQ(warning, "") << what;
        } else {
            EXPECT_NE(warning.find(": warning: MAXIMUM_ITERATION = " + std::to_string(c.maxIteration) +
                                   " with ANNEAL_STEPS = " + std::to_string(c.annealSteps) + " ("),
                      std::string::npos)
                << what << "\n" << warning;
        }
        const std::string err = quietly([&] { s.opt().ReplicaExchange(s.out()); });
        const int replicaMoves = 20 * c.rounds * c.movesPerRound;
        // One clash-removal move and one pre-relaxation trial come first.
        EXPECT_EQ(s.opt().moves, 2 + replicaMoves) << what;
        EXPECT_EQ(s.energy().calls, 1 + replicaMoves) << what;
        EXPECT_EQ(s.reseeds, 1 + 20 * c.rounds) << what;
        EXPECT_EQ(linesMatching(err, "  REP: .*").size(), 20u * c.rounds) << what;
        const bool first = c.edition == &kFirstEdition;
        const auto rounds = linesMatching(
            err, first ? "Riteration#([0-9]+); HB=[^;]*; BurialPenalty=[^;]*;  best_energy=[^;]*; current Step "
                         "=([0-9]+); weighting will start at 0"
                       : "Riteration#([0-9]+); HB=[^;]*; BurialPenalty=[^;]*;  best_energy=[^;]*");
        ASSERT_EQ(rounds.size(), static_cast<std::size_t>(c.rounds)) << what << "\n" << err;
        for (int k = 0; k < c.rounds; ++k) {
            EXPECT_EQ(rounds[k][1], std::to_string(k + 1)) << what;
            if (first) {
                EXPECT_EQ(rounds[k][2], std::to_string(k * c.movesPerRound)) << what;
            }
        }
        EXPECT_EQ(s.opt().mCurrentSimulationStep, first ? c.rounds * c.movesPerRound : 3) << what;
    }
}

// One "  REP: " line: replica, segment of its last uphill acceptance, the
// last move's segment, energy.
struct RepLine {
    int replica, segStart, segEnd, start, end;
    double energy;
};
std::vector<RepLine> repLines(const std::string& err) {
    std::vector<RepLine> lines;
    for (const auto& m : linesMatching(err, "  REP: ([0-9]+)\\(([0-9]+)-([0-9]+):([0-9]+)-([0-9]+)\\); T=[^;]*; "
                                            "HB=[^;]*; E=([^;]*); rg=.*"))
        lines.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                         std::stod(m[6])});
    return lines;
}

TEST(ReplicaExchange, MovesOfARound) {
    // Energies relative to the start energy 0 (call 0), one round of two
    // moves per replica. A move that does not raise the energy is kept
    // without recording its segment; a move uphill by 1e-9 is kept (the
    // draw would have to exceed 1 - 5e-10) and records its segment; one
    // uphill by 1000 never is, even with a jump factor of 1e6, which the
    // rule does not use.
    struct Case {
        const char* what;
        std::function<double(int)> energy;
        bool kept, segmentRecorded;
    };
    const Case cases[] = {
        {"equal", [](int) { return 0.0; }, true, false},
        {"downhill", [](int call) { return -1.0 * call; }, true, false},
        {"uphill by a hair", [](int call) { return 1e-9 * call; }, true, true},
        {"uphill by far", [](int call) { return call == 0 ? 0.0 : 1000.0; }, false, false},
    };
    for (const Case& c : cases) {
        ScriptedSearch s("ANNEAL_STEPS = 16\nMAXIMUM_ITERATION = 4\n");
        s.script(c.energy);
        s.opt().mJumpFactor = 1e6;
        const std::string err = quietly([&] { s.opt().ReplicaExchange(s.out()); });
        const std::vector<RepLine> lines = repLines(err);
        ASSERT_EQ(lines.size(), 20u) << c.what << "\n" << err;
        for (int r = 0; r < 20; ++r) {
            const RepLine& l = lines[r];
            EXPECT_EQ(l.replica, r);
            // Replica r's moves are calls 2r + 1 and 2r + 2.
            EXPECT_DOUBLE_EQ(l.energy, c.kept ? c.energy(2 * r + 2) : 0.0) << c.what << " replica " << r;
            if (c.segmentRecorded) {
                EXPECT_EQ(l.segStart, l.start) << c.what << " replica " << r;
                EXPECT_EQ(l.segEnd, l.end) << c.what << " replica " << r;
            } else {
                EXPECT_EQ(l.segStart, 0) << c.what;
                EXPECT_EQ(l.segEnd, 0) << c.what;
            }
        }
    }
}

TEST(ReplicaExchange, RoundsExchangeTheirReplicas) {
    // On a rising ladder (0.5 to 2.0) a colder replica holding the higher
    // energy always exchanges. Round 1 moves every replica uphill by a hair,
    // so each records its segment and replica r ends lowest the higher r is;
    // round 1 is odd, so the pairs (1, 2) … (17, 18) swap. Round 2 only goes
    // downhill, so every record still carries its segment of round 1: the
    // round-2 line of index i shows the segment of the replica now there.
    ScriptedSearch s("ANNEAL_STEPS = 16\nMAXIMUM_ITERATION = 7\nSTART_TEMPERATION = 1000\nEND_TEMPERATION = 100\n");
    s.script([](int call) {
        if (call == 0 || call > 40) return -1.0 * call;
        const int r = (call - 1) / 2, j = (call - 1) % 2;
        return 1e-9 * (100 - 2 * r + j + 1);
    });
    const std::string err = quietly([&] { s.opt().ReplicaExchange(s.out()); });
    EXPECT_NE(err.find("T_high=2; T_low=0.5;"), std::string::npos) << err;
    const std::vector<RepLine> lines = repLines(err);
    ASSERT_EQ(lines.size(), 40u) << err;
    std::vector<int> after(20);
    for (int i = 0; i < 20; ++i) after[i] = i;
    for (int i = 1; i + 1 < 20; i += 2) std::swap(after[i], after[i + 1]);
    int distinct = 0;
    for (int i = 0; i < 20; ++i) {
        const RepLine& first = lines[after[i]];
        const RepLine& second = lines[20 + i];
        EXPECT_EQ(first.segStart, first.start);  // recorded in round 1
        EXPECT_EQ(second.segStart, first.segStart) << "index " << i;
        EXPECT_EQ(second.segEnd, first.segEnd) << "index " << i;
        const RepLine& stayed = lines[i];
        distinct += stayed.segStart != first.segStart || stayed.segEnd != first.segEnd;
    }
    // The draws gave the swapped neighbours different segments, so the
    // comparison above tells an exchange from none.
    EXPECT_GE(distinct, 10);
}

TEST(ReplicaExchange, PreRelaxationLimits) {
    // The greedy pre-relaxation on the main term ends after 901 trials in a
    // row without improvement, 8000 such trials in all (10000 in tessarin2),
    // or at the first trial, improved or not, whose br < 0.8, ru < 5 and
    // rg < 2.2 × 34^0.38 ≈ 8.40. A clashing trial is a trial without
    // improvement. The weighted terms' estimated_rg becomes the rg of the
    // last improvement + 1.
    struct Trial {
        double score, rg, ru, br;
    };
    struct Case {
        const char* what;
        const Edition* edition;
        std::function<Trial(int)> trial;  // trial t, 1-based
        bool clashing;
        long trials;
        double estimatedRg;
    };
    const Trial worse = {2000, 20, 1, 0.5};
    auto betterEvery901 = [worse](int t) { return t % 901 == 0 ? Trial{1000.0 - t, 12, 1, 0.5} : worse; };
    const Case cases[] = {
        {"never better", &kFirstEdition, [worse](int) { return worse; }, false, 901, 1001},
        {"never better, tessarin2", &kSecondEdition, [worse](int) { return worse; }, false, 901, 1001},
        {"every trial clashes", &kFirstEdition, [worse](int) { return worse; }, true, 901, 1001},
        {"better every 901st trial", &kFirstEdition, betterEvery901, false, 8 * 901 + 800, 13},
        {"better every 901st trial, tessarin2", &kSecondEdition, betterEvery901, false, 11 * 901 + 100, 13},
        {"compact at trial 3, not better",
         &kFirstEdition,
         [worse](int t) { return t == 1 ? Trial{900, 20, 1, 0.5} : t == 2 ? Trial{800, 15, 1, 0.5} : Trial{850, 8.3, 4.9, 0.79}; },
         false, 3, 16},
        {"br of 0.8 is not compact", &kFirstEdition, [](int) { return Trial{2000, 1, 1, 0.8}; }, false, 901, 1001},
        {"ru of 5 is not compact", &kFirstEdition, [](int) { return Trial{2000, 1, 5, 0.5}; }, false, 901, 1001},
        {"rg of 8.5 is not compact", &kFirstEdition, [](int) { return Trial{2000, 8.5, 1, 0.5}; }, false, 901, 1001},
    };
    for (const Case& c : cases) {
        // MAXIMUM_ITERATION 1: no round follows.
        ScriptedSearch s("ANNEAL_STEPS = 8\nMAXIMUM_ITERATION = 1\n");
        s.opt().setEdition(*c.edition);
        s.mainTerm([&c](int call, ScoringFunction& t) {
            const Trial v = call == 0 ? Trial{1000, 30, 10, 1} : c.trial(call);
            t.rg = v.rg;
            t.ru = v.ru;
            t.br = v.br;
            return v.score;
        });
        if (c.clashing) s.opt().clashes = [](long move) { return move > 1 ? 1 : 0; };
        const std::string err = quietly([&] { s.opt().ReplicaExchange(s.out()); });
        EXPECT_EQ(s.opt().moves - 1, c.trials) << c.what;
        EXPECT_EQ(s.main.calls, c.clashing ? 1 : 1 + c.trials) << c.what;
        for (drivertest::StandIn* t : s.terms.made) EXPECT_EQ(t->estimated_rg, c.estimatedRg) << c.what;
        EXPECT_EQ(s.main.estimated_rg, 1000.0) << c.what << ": not a weighted term";
    }
}

TEST(ReplicaExchange, StartAboveMaxEnergyStillWritesTheBest) {
    // A start energy of 1e7 or more lists no start conformer; the ranking
    // then takes the first final replica rather than writing nothing.
    ScriptedSearch s("ANNEAL_STEPS = 8\nMAXIMUM_ITERATION = 1\n");
    s.script([](int) { return 2.0e7; });
    const foldtest::Streams out = foldtest::captured([&] { s.opt().ReplicaExchange(s.out()); });
    EXPECT_NE(out.err.find(" BestConformers.size()=0\nBestConformers.size()=1\n0=2e+07-2e+07\n"), std::string::npos)
        << out.err;
    EXPECT_EQ(out.out.find("0#energy= 2e+07"), 0u) << out.out;
    EXPECT_EQ(s.fold.dir.decoys().size(), 1u);
}

TEST(ReplicaExchange, RefusesSettingsItCannotRun) {
    foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> s("gated-thetatau", "ANNEAL_STEPS = 7\n");
    try {
        s.opt.ReplicaExchange(s.dir.out);
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "the run configuration: ANNEAL_STEPS = 7; replica exchange needs at least 8 "
                                         "(ANNEAL_STEPS / 8 moves per replica and round)");
        EXPECT_EQ(e.status(), 1);
    }
    drivertest::OpenPhiPsi phiPsi;
    EXPECT_THROW(phiPsi.ReplicaExchange(s.dir.out), FatalError);
    EXPECT_TRUE(s.dir.decoys().empty());
}

TEST(ReplicaExchange, ReplicasStartFromTheKeptChain) {
    // The weighted energy is the radius term itself, so the replicas' start
    // energy must equal the pre-relaxation's best main-term score.
    EnergyTermRegistry registry = defaultEnergyTermRegistry();
    for (EnergyTermRow& row : registry.rows)
        if (row.key == "ENERGY_WEIGHT_TSP")
            row.make = [](EnergyTermInputs&) { return std::unique_ptr<ScoringFunction>(new ScoringByRadius()); };
    foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> s(
        "gated-thetatau", "ENERGY_WEIGHT_TSP = 1\nMAXIMUM_ITERATION = 4\n",
        [&](foldtest::ThetaTauUnderTest& o) { o.setEnergyTermRegistry(registry); });
    const std::string err = quietly([&] { s.opt.ReplicaExchange(s.dir.out); });

    auto after = [&](const std::string& key) {
        const std::size_t at = err.find(key);
        EXPECT_NE(at, std::string::npos) << key;
        return at == std::string::npos ? std::string() : err.substr(at + key.size(), err.find(';', at) - at - key.size());
    };
    EXPECT_EQ(after("has inital RadialDope="), after("20 Replicus: "));
    // The radius term does not measure the shape; the pre-relaxation did.
    const std::size_t line = err.find("#<<i has inital");
    ASSERT_NE(line, std::string::npos);
    const std::size_t rgAt = err.find("; rg=", line) + 5;
    double rg = 0.0;
    ASSERT_TRUE(decoycheck::number(err.substr(rgAt, err.find('\n', rgAt) - rgAt), rg));
    EXPECT_GT(rg, 3.0);

    const std::vector<std::string> files = s.dir.decoys();
    ASSERT_FALSE(files.empty());
    std::vector<double> energies;
    for (const std::string& f : files) {
        const decoycheck::Decoy d = decoycheck::parse(drivertest::slurp(s.dir.out + "/" + f));
        ASSERT_EQ(d.error, "") << f;
        ASSERT_TRUE(d.hasEnergy && d.hasShape) << f;
        EXPECT_EQ(decoycheck::clashes(d.ca), 0) << f;
        energies.push_back(d.energy);
    }
    const double best = *std::min_element(energies.begin(), energies.end());
    for (double e : energies) EXPECT_LE(e, best * 1.15 + 1e-4);
}

}  // namespace
