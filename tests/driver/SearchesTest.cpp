// The searches on the fold fixtures: the acceptance rule's probabilities, the
// decoys each search writes, the bounds of loops that could run forever, and
// the replica-exchange start, ranking and refusals.
#include "FoldTestUtil.h"
#include "fold/DecoyCheck.h"

#include "common/FatalError.h"
#include "driver/EnergyTerms.h"
#include "driver/ReplicaExchange.h"
#include "scoring/ScoringByRadius.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using foldtest::quietly;
typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;

const int N = 34;

TEST(Searches, AcceptanceRuleProbabilities) {
    drivertest::OpenThetaTau opt;
    opt.mJumpFactor = 1.0;
    foldtest::seedAll(11);
    for (int k = 0; k < 100; ++k) EXPECT_TRUE(opt.MCSacceptMove(10.0, 10.0, 300.0));
    // exp(-2 / (300 × 0.00198576)) ≈ 0.0348; with jump factor 2, exp(-1 / ...) ≈ 0.187.
    struct Case {
        double jump, p, tolerance;
    };
    for (const Case& c : {Case{1.0, 0.0348, 0.004}, Case{2.0, 0.1867, 0.008}}) {
        opt.mJumpFactor = c.jump;
        int accepted = 0;
        const int draws = 40000;
        for (int k = 0; k < draws; ++k) accepted += opt.MCSacceptMove(10.0, 12.0, 300.0);
        EXPECT_NEAR(accepted / double(draws), c.p, c.tolerance) << c.jump;
        EXPECT_NEAR(std::exp(-2.0 / c.jump / (300 * 0.00198576)), c.p, 1e-3);
    }
}

TEST(Searches, GreedyWritesTheKeptChain) {
    ThetaTauSetup s("gated-thetatau");
    quietly([&] { s.opt.GreedySearch(s.dir.out); });
    const std::vector<std::string> files = s.dir.decoys();
    ASSERT_EQ(files.size(), 1u);
    const decoycheck::Decoy d = decoycheck::parse(drivertest::slurp(s.dir.out + "/" + files[0]));
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.ca.size(), static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        EXPECT_NEAR(d.ca[i][0], s.opt.mBestStructure[i].x, 6e-4) << i;
        EXPECT_NEAR(d.ca[i][1], s.opt.mBestStructure[i].y, 6e-4) << i;
        EXPECT_NEAR(d.ca[i][2], s.opt.mBestStructure[i].z, 6e-4) << i;
    }
    EXPECT_EQ(decoycheck::clashes(d.ca), 0);
    EXPECT_EQ(d.labels, s.opt.mBestLabel);
    // The energy remark shows the kept chain's radius, the greedy score.
    ASSERT_TRUE(d.hasEnergy);
    EXPECT_NEAR(d.energy, ScoringFunction::CalculateRadius(s.opt.mBestStructure), 1e-3);
    EXPECT_DOUBLE_EQ(s.opt.mEnergy, ScoringFunction::CalculateRadius(s.opt.mBestStructure));
}

TEST(Searches, MetropolisOnAFlatEnergyEnds) {
    // No weighted term: every energy is 0 and every move is accepted.
    ThetaTauSetup s("crf-thetatau", "MAXIMUM_ITERATION = 5\n");
    const std::string err = quietly([&] { s.opt.MCMCSearch(s.dir.out, 0, 0.9); });
    EXPECT_NE(err.find("warning: the Metropolis search ends after 50 moves (10 x MAXIMUM_ITERATION) without 2500 "
                       "rejections in a row"),
              std::string::npos)
        << err;
    EXPECT_EQ(s.dir.decoys().size(), 1u);
    EXPECT_EQ(s.opt.mCurrentSimulationStep, 0);

    // Annealed, the same energy ends by its schedule, without the bound.
    s.opt.mMaxIteration = 30;
    const std::string annealed = quietly([&] { s.opt.MCMCSearch(s.dir.out, 1, 0.9); });
    EXPECT_EQ(annealed.find("warning"), std::string::npos) << annealed;
    EXPECT_NE(annealed.find("New temperature: "), std::string::npos);
    EXPECT_EQ(s.dir.decoys().size(), 2u);

    s.opt.mAnnealSteps = 0;
    try {
        s.opt.MCMCSearch(s.dir.out, 1, 0.9);
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the run configuration: ANNEAL_STEPS = 0; simulated annealing needs at least 1 step between "
                  "temperature changes");
    }
    EXPECT_EQ(s.dir.decoys().size(), 2u);
}

TEST(Searches, FilteredGreedyRepeats) {
    ThetaTauSetup s("gated-thetatau", "MAXIMUM_ITERATION = 10\n");
    try {
        s.opt.GreedySearch(s.dir.out, 2);
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot find value for ssAcceptThreshold!");
        EXPECT_EQ(e.status(), -1);
    }
    foldtest::RunConfig withThreshold("gated-thetatau", "MAXIMUM_ITERATION = 10\nssAcceptThreshold = 0.5\n");
    quietly([&] { s.opt.GreedySearch(s.dir.out, 2); });
    // The secondary-structure term scores 0: no repeat passes, both run, the trace stays.
    EXPECT_EQ(s.dir.decoys().size(), 2u);
    EXPECT_EQ(s.opt.mStructure.size(), static_cast<std::size_t>(N));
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

TEST(ReplicaExchange, RefusesSettingsItCannotRun) {
    ThetaTauSetup s("gated-thetatau", "ANNEAL_STEPS = 7\n");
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
    ThetaTauSetup s("gated-thetatau", "ENERGY_WEIGHT_TSP = 1\nMAXIMUM_ITERATION = 4\n",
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
