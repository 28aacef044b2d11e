// The searches on the fold fixtures: the acceptance rule's probabilities, the
// decoys each search writes, the bounds of loops that could run forever, and
// the replica-exchange start, ranking and refusals.
#include "ScriptedSearch.h"
#include "fold/DecoyCheck.h"

#include "common/FatalError.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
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

TEST(Searches, GreedySettingsWithoutMovesAreNamed) {
    // MAXIMUM_ITERATION bounds the greedy trials: at 0 or below none follows
    // the clash removal, and a warning says so.
    for (const int maxIteration : {-1, 0, 1}) {
        foldtest::ScriptedSearch s("MAXIMUM_ITERATION = " + std::to_string(maxIteration) + "\n");
        const std::string warning = s.opt().greedyWithoutMoves();
        quietly([&] { s.opt().GreedySearch(s.out()); });
        const long trials = s.opt().moves - 1;  // after the one clash-removal move
        if (maxIteration > 0) {
            EXPECT_EQ(warning, "") << maxIteration;
            EXPECT_GT(trials, 0) << maxIteration;
        } else {
            EXPECT_NE(warning.find(": warning: MAXIMUM_ITERATION = " + std::to_string(maxIteration) +
                                   ": the search will make no move"),
                      std::string::npos)
                << warning;
            EXPECT_EQ(trials, 0) << maxIteration;
        }
    }
}

TEST(Searches, MetropolisOnAFlatEnergyEndsAtTheCap) {
    // No weighted term: every energy is 0, every move is accepted and the
    // count of rejections in a row never grows. The cap (1,000,000 moves,
    // lowered here) ends the search with a warning, whatever
    // MAXIMUM_ITERATION says, and the decoy is written.
    EXPECT_EQ(foldtest::ThetaTauUnderTest().mMetropolisMoveCap, 1000000);
    {
        ThetaTauSetup s("crf-thetatau", "MAXIMUM_ITERATION = 5\n");
        s.opt.mMetropolisMoveCap = 3000;
        const std::string err = quietly([&] { s.opt.MCMCSearch(s.dir.out, 0, 0.9); });
        EXPECT_NE(err.find("\nwarning: the Metropolis search ends after 3000 moves without 2500 rejections in a row; "
                           "the kept state is written\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(s.dir.decoys().size(), 1u);
        EXPECT_EQ(s.opt.mCurrentSimulationStep, 0);

        // Annealed, the same energy ends by its schedule, without the cap.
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
    // Every phi/psi energy of a run without weighted terms is 0 as well.
    foldtest::Folding<foldtest::PhiPsiUnderTest, PhiPsiBuilder> p("crf-phipsi", "MAXIMUM_ITERATION = 5\n");
    p.opt.mMetropolisMoveCap = 30;
    const std::string err = quietly([&] { p.opt.MCMCSearch(p.dir.out, 0, 0.9); });
    EXPECT_NE(err.find("\nwarning: the Metropolis search ends after 30 moves without 2500 rejections in a row"),
              std::string::npos)
        << err;
    EXPECT_EQ(p.dir.decoys().size(), 1u);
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

TEST(Searches, TextsAndTheirStreams) {
    // Short runs with scripted energies, so the numbers are known; the
    // weighted stand-in named "BMK" reports the hydrogen-bond energy -4 and
    // the burial penalty 5. Each line must appear whole on its stream and
    // on no line of the other.
    foldtest::ScriptedSearch greedy("MAXIMUM_ITERATION = 4\n");
    const foldtest::Streams setUp = greedy.fold.setUp;
    const foldtest::Streams greedyRun = foldtest::captured([&] { greedy.opt().GreedySearch(greedy.out()); });

    auto withSideValues = [](foldtest::ScriptedSearch& s, std::function<double(int)> energy) {
        drivertest::StandIn& e = s.energy();
        e.mName = "BMK";
        s.script([&e, energy](int call) {
            e.mHBEnergy = -4;
            e.mBurialPenalty = 5;
            return energy(call);
        });
    };
    foldtest::ScriptedSearch metropolis;
    withSideValues(metropolis, [](int call) { return call == 0 ? 7.0 : call == 1 ? 5.0 : 1.0e6; });
    const foldtest::Streams metropolisRun =
        foldtest::captured([&] { metropolis.opt().MCMCSearch(metropolis.out(), 0, 0.9); });

    // One round of two moves per replica on a flat energy.
    foldtest::ScriptedSearch replicas("ANNEAL_STEPS = 16\nMAXIMUM_ITERATION = 4\n");
    withSideValues(replicas, [](int) { return 0.0; });
    const foldtest::Streams replicaRun = foldtest::captured([&] { replicas.opt().ReplicaExchange(replicas.out()); });

    enum Stream { Out, Err };
    struct Case {
        const foldtest::Streams* run;
        Stream stream;
        const char* line;  // a regular expression for the whole line
    };
    const Case cases[] = {
        {&setUp, Err, "ConformationOptimizer::Initialize\\(\\) done\\. START_TEMPERATION=500 MAXIMUM_ITERATION=4"},
        {&setUp, Err, "Setting constraints to the Vantrel\\.\\.\\.0x[0-9a-f]+"},
        {&setUp, Err, "Model=2; cnf_label\\.dat; cnf\\.weights"},
        {&greedyRun, Err, "One conformation without clashes found! #4"},
        {&greedyRun, Out, "0:d0 1:d0 2:f[0-9]+ .* 33:d0 "},
        {&greedyRun, Out, "Find a structural model with score=0"},
        {&metropolisRun, Err, "Inital Labels\\(34\\): .*numClashes=0; and minNumClashes=0"},
        {&metropolisRun, Err, "One conformation without clashes found!"},
        {&metropolisRun, Err, "First_Energy=7; Burial=5; mHBEnergy=-4"},
        {&metropolisRun, Err, "num of refine_segments=0Start Temperature=500"},
        {&metropolisRun, Err, " Riteration#1; HB=-4; BurialPenalty=5;  best_energy=7; new_energy=5"},
        {&metropolisRun, Out, "energy= 5; HB=-4; BMKPenalty=5 \\w{3} \\w{3} [ 0-9][0-9] [0-9:]{8} [0-9]{4}"},
        {&replicaRun, Err, "T_high=1; T_low=1\\.9; estimated Rg=8\\.40[0-9]*"},
        {&replicaRun, Err, "REP: 0; Temperature=1\\.9; Energy=0"},
        {&replicaRun, Err, "REP: 19; Temperature=1; Energy=0"},
        {&replicaRun, Err, "#<<i has inital RadialDope=0; br=0\\.5; ru=1; rg=1"},
        {&replicaRun, Err, "20 Replicus: 0; HB=-4; BurialPenalty=5"},
        {&replicaRun, Err, "  REP: 19\\(0-0:[0-9]+-[0-9]+\\); T=1; HB=-4; E=0; rg=[0-9.]+"},
        {&replicaRun, Err,
         "Riteration#1; HB=-4; BurialPenalty=5;  best_energy=0; current Step =0; weighting will start at 0"},
        {&replicaRun, Err, " BestConformers\\.size\\(\\)=1"},
        {&replicaRun, Err, "BestConformers\\.size\\(\\)=1"},
        {&replicaRun, Err, "0=0-0"},
        {&replicaRun, Out, "0#energy= 0 file= .*"},
    };
    for (const Case& c : cases) {
        const std::string& on = c.stream == Out ? c.run->out : c.run->err;
        const std::string& other = c.stream == Out ? c.run->err : c.run->out;
        EXPECT_EQ(foldtest::linesMatching(on, c.line).size(), 1u) << c.line << "\n" << on;
        EXPECT_TRUE(foldtest::linesMatching(other, c.line).empty()) << c.line;
    }
}

}  // namespace
