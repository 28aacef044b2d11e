// The Metropolis schedule on the fold fixture with a scripted energy: when
// the search ends with and without annealing, the jump factor, the
// temperatures and the refinement start temperature.
#include "ScriptedSearch.h"

#include "driver/Edition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using foldtest::linesMatching;
using foldtest::quietly;
using foldtest::ScriptedSearch;

const int N = 34;

// An energy that rejects every move but those listed, each of which lowers it.
std::function<double(int)> acceptingOnly(std::vector<int> accepted) {
    return [accepted](int call) {
        if (call == 0) return 0.0;
        if (std::find(accepted.begin(), accepted.end(), call) != accepted.end()) return -1.0 * call;
        return 1.0e6;  // exp(-1e6 / (T Kb)) is 0: never accepted
    };
}

TEST(Metropolis, JumpFactorAfterAnAcceptance) {
    const double cases[][2] = {{2.0, 1.0}, {1.9, 1.0}, {4.0, 2.0}, {1.0, 1.0}, {1024.0, 512.0}};
    for (const auto& c : cases) EXPECT_EQ(ConformationOptimizer::jumpFactorAfterAcceptance(c[0]), c[1]) << c[0];
}

TEST(Metropolis, WhenTheSearchEnds) {
    // Without annealing a rejection counts and an acceptance restarts the
    // count: 2500 rejections in a row from the start end the search, 2501
    // after an acceptance (150 and 151 in tessarin2), whatever
    // MAXIMUM_ITERATION says. With annealing MAXIMUM_ITERATION moves are made.
    struct Case {
        const char* what;
        const Edition* edition;
        int annealing;
        const char* config;
        std::vector<int> accepted;
        long moves;
    };
    const Case cases[] = {
        {"none accepted, MAXIMUM_ITERATION 0", &kFirstEdition, 0, "MAXIMUM_ITERATION = 0\n", {}, 2500},
        {"none accepted, MAXIMUM_ITERATION 5", &kFirstEdition, 0, "MAXIMUM_ITERATION = 5\n", {}, 2500},
        {"move 100 accepted", &kFirstEdition, 0, "MAXIMUM_ITERATION = 5\n", {100}, 100 + 2501},
        {"moves 1 and 2 accepted", &kFirstEdition, 0, "", {1, 2}, 2 + 2501},
        {"tessarin2, none accepted", &kSecondEdition, 0, "MAXIMUM_ITERATION = 5\n", {}, 150},
        {"tessarin2, move 10 accepted", &kSecondEdition, 0, "MAXIMUM_ITERATION = 5\n", {10}, 10 + 151},
        {"annealed, MAXIMUM_ITERATION 5", &kFirstEdition, 1, "MAXIMUM_ITERATION = 5\nANNEAL_STEPS = 1000\n", {2}, 5},
    };
    for (const Case& c : cases) {
        ScriptedSearch s(c.config);
        s.opt().setEdition(*c.edition);
        s.script(acceptingOnly(c.accepted));
        const std::string err = quietly([&] { s.opt().MCMCSearch(s.out(), c.annealing, 0.9); });
        // One clash-removal move, then the search's own.
        EXPECT_EQ(s.opt().moves - 1, c.moves) << c.what;
        EXPECT_EQ(s.energy().calls, 1 + c.moves) << c.what;
        EXPECT_EQ(linesMatching(err, " Riteration#.*").size(), c.accepted.size()) << c.what;
        EXPECT_EQ(err.find("warning"), std::string::npos) << c.what;
        EXPECT_EQ(s.fold.dir.decoys().size(), 1u) << c.what;
    }
}

TEST(Metropolis, AnnealingSchedule) {
    // Each "New temperature" line shows the k-th temperature
    // 0.9^k (500 - 380) + 380 and the jump factor, which doubles after every
    // ANNEAL_STEPS moves without acceptance and halves at an acceptance
    // (which also restarts that count). The search leaves at the first
    // temperature change with a jump factor above 512: without acceptances
    // that is after 11 × ANNEAL_STEPS moves, so the exit after
    // 20 × ANNEAL_STEPS moves without acceptance can never come first.
    // Accepting every move, annealing ends at the 40th temperature change,
    // where the temperature is within 1.9 of the end temperature.
    struct Case {
        const char* what;
        int annealSteps;
        std::function<double(int)> energy;
        std::vector<double> jumpFactors;
        long moves;
    };
    const std::vector<double> doubling = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    const Case cases[] = {
        {"none accepted", 3, acceptingOnly({}), doubling, 33},
        // Worked by hand, prints at the even moves: the doublings at moves 2,
        // 5 and 7; the acceptance at move 3 halves 2 to 1 and moves the next
        // doubling to move 5; the one at move 8 halves 4 to 2 and moves the
        // next doubling from move 9 to move 10, after the print there.
        {"moves 3 and 8 accepted", 2, acceptingOnly({3, 8}),
         {1, 1, 2, 4, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024}, 28},
        {"every move accepted", 1, [](int call) { return -1.0 * call; }, std::vector<double>(40, 1.0), 40},
    };
    for (const Case& c : cases) {
        ScriptedSearch s("ANNEAL_STEPS = " + std::to_string(c.annealSteps) + "\nMAXIMUM_ITERATION = 10000\n");
        s.script(c.energy);
        const std::string err = quietly([&] { s.opt().MCMCSearch(s.out(), 1, 0.9); });
        const auto lines = linesMatching(err, "New temperature: ([-0-9.e+]+); mJumpFactor=([0-9.e+]+); best Energy=.*");
        ASSERT_EQ(lines.size(), c.jumpFactors.size()) << c.what << "\n" << err;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(std::stod(lines[k][2]), c.jumpFactors[k]) << c.what << " line " << k;
            EXPECT_NEAR(std::stod(lines[k][1]), std::pow(0.9, k + 1.0) * 120 + 380, 1e-3) << c.what << " line " << k;
        }
        EXPECT_EQ(s.opt().moves - 1, c.moves) << c.what;
        EXPECT_EQ(s.fold.dir.decoys().size(), 1u) << c.what;
    }
}

TEST(Metropolis, SettingsThatLeaveNoMoveAreNamed) {
    // The main loop runs only when the step limit is positive and the start
    // temperature lies above the end temperature by more than 1/200 of it.
    // The warning names the settings exactly when the search then makes no
    // move after the clash removal; the schedule itself stays.
    struct Case {
        const char* config;
        int annealing;
        const char* warning;  // "" when the search moves
    };
    const Case cases[] = {
        {"", 1, ""},
        {"START_TEMPERATION = 0\n", 1, "START_TEMPERATION = 0 is not above END_TEMPERATION = 380 by more than 1.9 "},
        {"START_TEMPERATION = -1\n", 0, "START_TEMPERATION = -1 is not above END_TEMPERATION = 380 by more than 1.9 "},
        {"END_TEMPERATION = 600\n", 1, "START_TEMPERATION = 500 is not above END_TEMPERATION = 600 by more than 3 "},
        // 381.9 - 380 falls just short of 380 / 200 = 1.9; 382 is above it.
        {"START_TEMPERATION = 381.9\n", 1, "START_TEMPERATION = 381.9 is not above END_TEMPERATION = 380 "},
        {"START_TEMPERATION = 382\n", 1, ""},
        {"MAXIMUM_ITERATION = 0\n", 1, "MAXIMUM_ITERATION = 0: the search will make no move"},
        {"MAXIMUM_ITERATION = -1\n", 1, "MAXIMUM_ITERATION = -1: the search will make no move"},
        // Without annealing the search ends after 2500 rejections in a row.
        {"MAXIMUM_ITERATION = 0\n", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.config) + (c.annealing ? " annealed" : "");
        ScriptedSearch s(std::string("ANNEAL_STEPS = 10\n") + c.config);
        s.script(acceptingOnly({}));
        const std::string warning = s.opt().metropolisWithoutMoves(c.annealing);
        quietly([&] { s.opt().MCMCSearch(s.out(), c.annealing, 0.9); });
        const long moves = s.opt().moves - 1;  // after the one clash-removal move
        if (*c.warning == '\0') {
            EXPECT_EQ(warning, "") << what;
            EXPECT_GT(moves, 0) << what;
        } else {
            EXPECT_NE(warning.find(": warning: " + std::string(c.warning)), std::string::npos) << what << "\n" << warning;
            EXPECT_NE(warning.find("the search will make no move"), std::string::npos) << warning;
            EXPECT_EQ(moves, 0) << what;
        }
        EXPECT_EQ(s.fold.dir.decoys().size(), 1u) << what;
    }
}

TEST(Metropolis, RefinementStartTemperatureSkipsTheSearch) {
    // Annealed with refinement segments the start temperature is 500 / 40 =
    // 12.5, within 1.9 of the end temperature 380: no move follows the clash
    // removal, which with refinement segments stops at four clashes.
    ScriptedSearch s;
    quietly([&] {
        s.opt().moveSegment(0, N - 1);
        s.opt().KeepStructure();
    });
    s.opt().refine_segments = {{10, 20}};
    s.opt().initCAs = s.opt().mBestStructure;  // the refinement model the decoy is merged onto
    s.opt().clashes = [](long) { return 4; };
    s.opt().moves = 0;
    const std::string err = quietly([&] { s.opt().MCMCSearch(s.out(), 1, 0.9); });
    EXPECT_NE(err.find("sample segment:10-20\n"), std::string::npos) << err;
    EXPECT_NE(err.find("numClashes=4; and minNumClashes=4\nOne conformation without clashes found!\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("num of refine_segments=1Start Temperature=12.5\n"), std::string::npos) << err;
    EXPECT_NE(s.opt().metropolisWithoutMoves(1).find(
                  ": warning: START_TEMPERATION = 500 (divided by 40 with refinement segments: 12.5) is not above "
                  "END_TEMPERATION = 380 by more than 1.9 (END_TEMPERATION / 200): the search will make no move"),
              std::string::npos)
        << s.opt().metropolisWithoutMoves(1);
    EXPECT_EQ(s.opt().moves, 2);  // the segment's move and one clash-removal move
    EXPECT_EQ(s.energy().calls, 1);
    EXPECT_EQ(s.fold.dir.decoys().size(), 1u);
}

}  // namespace
