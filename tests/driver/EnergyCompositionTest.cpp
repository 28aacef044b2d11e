// Energy composition: the registry's key order, building terms from a
// configuration, the weighted sum, "STOP_ESP_STEP", the side values and the
// calcEnergy entry points, with stand-in terms whose values are known.
#include "driver/EnergyTerms.h"

#include "DriverTestUtil.h"
#include "StandInTerms.h"
#include "common/FatalError.h"
#include "scoring/ScoringByRadius.h"
#include "scoring/ScoringFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

// The eighteen weight keys in the order the energy is composed.
const char* const kKeyOrder[] = {
    "ENERGY_WEIGHT_RADIUS",        "ENERGY_WEIGHT_DOPE",         "ENERGY_WEIGHT_DOPE_BACK",
    "ENERGY_WEIGHT_BMK",           "ENERGY_WEIGHT_TSP",          "ENERGY_WEIGHT_ESP",
    "ENERGY_WEIGHT_DOPE_BETA",     "ENERGY_WEIGHT_DOPE_X",       "ENERGY_WEIGHT_TAVIK_SHORT14",
    "ENERGY_WEIGHT_TAVIK_SHORT15", "ENERGY_WEIGHT_TAVIK_HB",     "ENERGY_WEIGHT_TAVIK_PAIR",
    "ENERGY_WEIGHT_TAVIK_ELECTRO", "ENERGY_WEIGHT_TAVIK_PROFILE", "ENERGY_WEIGHT_TAVIK_COCN",
    "ENERGY_WEIGHT_dDFIRE",        "ENERGY_WEIGHT_DOPE_PW",      "ENERGY_WEIGHT_ESP_NEW",
};

using drivertest::StandIn;
using drivertest::StandInRegistry;

// Gives the keys in the order of the optimizer's terms, each followed by a blank, so expected
// strings need the final blank too. The static_cast is valid only while the terms come from a
// StandInRegistry; with real terms it would be undefined behaviour.
std::string keysOf(const ConformationOptimizer& opt) {
    std::string keys;
    for (const auto& e : opt.scoringFunctions()) keys += static_cast<StandIn*>(e.first)->key + " ";
    return keys;
}

TEST(EnergyTerms, RegistryHoldsTheKeysInCompositionOrder) {
    const EnergyTermRegistry& r = defaultEnergyTermRegistry();
    // The loop below indexes kKeyOrder by row number, so a size mismatch has to end the test
    // first.
    ASSERT_EQ(r.rows.size(), sizeof kKeyOrder / sizeof kKeyOrder[0]);
    for (std::size_t i = 0; i < r.rows.size(); ++i) EXPECT_EQ(r.rows[i].key, kKeyOrder[i]) << i;
    // The radius row records a weight and builds no term. Tests that compare term positions with
    // key positions are therefore off by one.
    EXPECT_EQ(r.rows[0].use, EnergyTermRow::Use::RecordRadiusWeight);
    for (const EnergyTermRow& row : r.rows) {
        // Both flags are compared for each row, so setting one on a wrong row fails as surely as
        // leaving it out on the right one.
        EXPECT_EQ(row.wholeWeight, row.key == "ENERGY_WEIGHT_dDFIRE") << row.key;
        EXPECT_EQ(row.setsDopeMainTerm, row.key == "ENERGY_WEIGHT_DOPE_BETA" || row.key == "ENERGY_WEIGHT_DOPE_PW")
            << row.key;
    }
}

TEST(EnergyComposition, TermsFollowTheTableOrderNotTheFileOrder) {
    StandInRegistry s;
    std::string config;
    // The keys are written from last to first, each with its own table index as weight. Index 0,
    // the radius key, is left out because it makes no term.
    for (int i = 17; i >= 1; --i) config += std::string(kKeyOrder[i]) + " = " + std::to_string(i) + "\n";
    drivertest::OpenThetaTau opt;
    std::ostringstream log;
    opt.setScoringFunction(drivertest::configFrom(config), s.registry, log);
    std::string expected;
    for (int i = 1; i < 18; ++i) expected += std::string(kKeyOrder[i]) + " ";
    EXPECT_EQ(keysOf(opt), expected);
    // Term i - 1 belongs to key i, and its weight must still be i. This shows that sorting into
    // table order has kept each weight with its own key.
    for (int i = 1; i < 18; ++i) EXPECT_EQ(opt.scoringFunctions()[i - 1].second, i) << kKeyOrder[i];
    // DOPE_BETA and DOPE_PW each made a DOPE main term; the second one is kept.
    EXPECT_EQ(s.mainTermsMade, 2);
    EXPECT_EQ(static_cast<StandIn*>(opt.mainScoringFunction())->key, "main2");
    EXPECT_EQ(log.str(), "SetScoringFunctions Done:)\n");
}

TEST(EnergyComposition, WeightsAndTheRadiusKey) {
    struct Case {
        const char* config;
        // The expected keys are in the format of keysOf, with a blank after each one; an empty
        // string means that no term was built.
        const char* keys;
        const char* log;
        double weightRadius;
    };
    // A term is built for a weight above zero; 0 and -2 both leave it off without a message. A
    // leading number is enough, so 2abc counts as 2. The dDFIRE weight is cut to a whole number,
    // 2.7 to 2, and the cut is reported.
    const Case cases[] = {
        {"ENERGY_WEIGHT_TSP = 0.5\nENERGY_WEIGHT_DOPE = 1.5\n", "ENERGY_WEIGHT_DOPE ENERGY_WEIGHT_TSP ", "", 0.0},
        {"ENERGY_WEIGHT_DOPE = 0\nENERGY_WEIGHT_TSP = -2\nENERGY_WEIGHT_RADIUS = 0\n", "", "", 0.0},
        // Text that is no number leaves the term off, as 0 does, with a warning.
        {"ENERGY_WEIGHT_DOPE = nan\nENERGY_WEIGHT_DOPE_X = words\nENERGY_WEIGHT_RADIUS = abc\n", "",
         "ENERGY_WEIGHT_RADIUS: warning: the weight \"abc\" is not a number; the term is off\n"
         "ENERGY_WEIGHT_DOPE: warning: the weight \"nan\" is not a number; the term is off\n"
         "ENERGY_WEIGHT_DOPE_X: warning: the weight \"words\" is not a number; the term is off\n",
         0.0},
        // A long value is quoted cut, its control bytes escaped.
        {"ENERGY_WEIGHT_BMK = \x1b[2J" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n", "",
         "ENERGY_WEIGHT_BMK: warning: the weight \"\\x1b[2Jaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\" is not a "
         "number; the term is off\n",
         0.0},
        // A number that strtod reads, however large, is a weight.
        {"ENERGY_WEIGHT_TSP = inf\nENERGY_WEIGHT_DOPE = 2abc\n", "ENERGY_WEIGHT_DOPE ENERGY_WEIGHT_TSP ", "", 0.0},
        {"ENERGY_WEIGHT_RADIUS = 2.5\n", "", "Radius weight = 2.5\n", 2.5},
        {"ENERGY_WEIGHT_dDFIRE = 3\n", "ENERGY_WEIGHT_dDFIRE ", "", 0.0},
        {"ENERGY_WEIGHT_dDFIRE = 0.9\n", "ENERGY_WEIGHT_dDFIRE ",
         "ENERGY_WEIGHT_dDFIRE: warning: the weight 0.9 is not a whole number; 0 is used\n", 0.0},
        {"ENERGY_WEIGHT_dDFIRE = 2.7\n", "ENERGY_WEIGHT_dDFIRE ",
         "ENERGY_WEIGHT_dDFIRE: warning: the weight 2.7 is not a whole number; 2 is used\n", 0.0},
    };
    for (const Case& c : cases) {
        StandInRegistry s;
        drivertest::OpenThetaTau opt;
        std::ostringstream log;
        opt.setScoringFunction(drivertest::configFrom(c.config), s.registry, log);
        // The keys, the log and the radius weight are checked together, so a case also fails if a
        // term is dropped silently or a warning appears where none is due.
        EXPECT_EQ(keysOf(opt), c.keys) << c.config;
        EXPECT_EQ(log.str(), std::string(c.log) + "SetScoringFunctions Done:)\n") << c.config;
        EXPECT_EQ(opt.weight_radius, c.weightRadius) << c.config;
        // Without a DOPE_BETA or DOPE_PW weight the main term is the radius term.
        EXPECT_NE(dynamic_cast<ScoringByRadius*>(opt.mainScoringFunction()), nullptr) << c.config;
    }
    StandInRegistry s;
    drivertest::OpenThetaTau opt;
    std::ostringstream log;
    // A dDFIRE weight of 0.9 passes the test for a weight above zero before it is cut to 0. The
    // term therefore stays in the list, unlike one whose configured weight is 0.
    opt.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_dDFIRE = 0.9\nENERGY_WEIGHT_DOPE = 1.5\n"), s.registry,
                           log);
    ASSERT_EQ(opt.scoringFunctions().size(), 2u);
    EXPECT_EQ(opt.scoringFunctions()[1].second, 0.0);  // created and weighted by zero
    EXPECT_EQ(opt.scoringFunctions()[0].second, 1.5);
}

TEST(EnergyComposition, TermsReceiveTheOptimizersConfidencesAndProfile) {
    StandInRegistry s;
    drivertest::OpenThetaTau opt;
    std::ostringstream log;
    opt.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_BMK = 1\nENERGY_WEIGHT_ESP_NEW = 1\n"), s.registry, log);
    ASSERT_EQ(s.made.size(), 2u);
    // The addresses are compared, not the contents: a term's inputs point at the optimizer's own
    // members. Replacing these by copies would cut the terms off from later changes to the
    // sequences.
    EXPECT_EQ(s.made[0]->inputs.confidences, &opt.mSSConfidenceSeq);
    EXPECT_EQ(s.made[1]->inputs.profileLines, &opt.mPSPSeq);
}

TEST(EnergyComposition, UnbuiltTermEndsTheRunNamingItsKey) {
    // A stand-in row without a factory: a term this build does not have.
    EnergyTermRegistry registry = defaultEnergyTermRegistry();
    // The new row goes into a copy of the default registry, so the shared one stays as it was for
    // the other tests.
    EnergyTermRow unbuilt;
    unbuilt.key = "ENERGY_WEIGHT_STAND_IN";
    registry.rows.push_back(unbuilt);
    drivertest::OpenThetaTau opt;
    std::ostringstream log;
    try {
        opt.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_STAND_IN = 1\n"), registry, log);
        ADD_FAILURE() << "accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "ENERGY_WEIGHT_STAND_IN: this energy term is not available in this build yet");
        EXPECT_EQ(e.status(), 1);
    }
    // A zero weight for such a term is no request for it.
    drivertest::OpenThetaTau zero;
    // The same row with weight 0 must pass, since the missing factory matters only once a term is
    // asked for.
    zero.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_STAND_IN = 0\n"), registry, log);
    EXPECT_TRUE(zero.scoringFunctions().empty());
}

TEST(EnergyComposition, EmptyConfigurationGivesRadiusMainTermAndZeroEnergy) {
    drivertest::OpenThetaTau opt;
    std::string seq = "AAA", ss = "CCC";
    // Before a main term is set, the estimate is the fixed value -1.0e7. Once the composition has
    // run, the radius term answers instead, with about 3.34 for three residues.
    EXPECT_EQ(opt.estimateNativeScore(seq, ss), -1.0e7);
    std::ostringstream log;
    opt.setScoringFunction(drivertest::configFrom(""), defaultEnergyTermRegistry(), log);
    EXPECT_TRUE(opt.scoringFunctions().empty());
    std::vector<RESIDUE> residues(3);
    // With no terms the weighted sum is exactly 0; the main term is not part of it, although one
    // is set.
    EXPECT_EQ(opt.evaluate(seq, ss, residues, 0), 0.0);
    // 2.2 × L^0.38 of the radius term.
    EXPECT_NEAR(opt.estimateNativeScore(seq, ss), 2.2 * std::pow(3.0, 0.38), 1e-12);
}

TEST(EnergyComposition, WeightedSumAndStopEspStep) {
    StandInRegistry s;
    // The values differ in size and sign, so a mixed-up weight shows in the sum: 1.5 × 2 + 0.5 ×
    // -3 + 0.25 × 10 = 3 - 1.5 + 2.5 = 4.
    s.values = {{"ENERGY_WEIGHT_DOPE", 2.0}, {"ENERGY_WEIGHT_TSP", -3.0}, {"ENERGY_WEIGHT_ESP_NEW", 10.0}};
    s.names["ENERGY_WEIGHT_ESP_NEW"] = "ESP_NEW";
    drivertest::OpenThetaTau opt;
    std::ostringstream log;
    opt.setScoringFunction(
        drivertest::configFrom("ENERGY_WEIGHT_ESP_NEW = 0.25\nENERGY_WEIGHT_TSP = 0.5\nENERGY_WEIGHT_DOPE = 1.5\n"),
        s.registry, log);
    std::string seq = "AAAA", ss = "CCCC";
    std::vector<RESIDUE> residues(4);
    opt.mStopEspSteps = 100;
    // The limit itself still counts as an active step. At 100 the ESP_NEW term contributes; at 101
    // it is left out and the sum falls from 4 to 1.5.
    opt.mCurrentSimulationStep = 100;
    EXPECT_DOUBLE_EQ(opt.evaluate(seq, ss, residues, 2), 1.5 * 2.0 + 0.5 * -3.0 + 0.25 * 10.0);
    // Each term must receive the whole chain and the start index as given, here 2, and not a chain
    // cut at that index.
    for (StandIn* t : s.made) {
        EXPECT_EQ(t->lastSize, 4u);
        EXPECT_EQ(t->lastStart, 2);
    }
    opt.mCurrentSimulationStep = 101;
    EXPECT_DOUBLE_EQ(opt.evaluate(seq, ss, residues, 0), 1.5 * 2.0 + 0.5 * -3.0);
    // Terms are made in table order, so index 2 is ESP_NEW although the configuration names it
    // first. Its single call comes from step 100.
    EXPECT_EQ(s.made[2]->calls, 1);  // skipped, not evaluated
    // calcEnergy2 is the weighted sum on the theta/tau and the phi/psi optimizer alike.
    EXPECT_DOUBLE_EQ(opt.calcEnergy2(residues, 0), 1.5);
    drivertest::OpenPhiPsi phipsi;
    StandInRegistry s2;
    s2.values = s.values;
    phipsi.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_DOPE = 1.5\n"), s2.registry, log);
    EXPECT_DOUBLE_EQ(phipsi.calcEnergy2(residues, 0), 3.0);
}

// A total that is not a finite number ends the run with one line naming
// the terms whose weighted values are not finite (evaluated again for it),
// then, for a term whose own value is not finite, a line naming the files
// it read, and one naming the BBQ table when the chain is not finite.
TEST(EnergyComposition, TotalThatIsNotFiniteEndsTheRunNamingItsTerms) {
    const double inf = HUGE_VAL, nan = std::nan("");
    struct Case {
        std::map<std::string, double> values;
        const char* config;
        const char* line;
    };
    // The three cases separate the causes. In the first, the terms return -inf and nan themselves,
    // so their files are named. In the second, -2 is finite and only 1e308 × -2 overflows, so no
    // file is named. In the third, each product is finite but their sum, 2e308, exceeds the range
    // of a double.
    const Case cases[] = {
        {{{"ENERGY_WEIGHT_DOPE", 2.0}, {"ENERGY_WEIGHT_TSP", -inf}, {"ENERGY_WEIGHT_ESP", nan}},
         "ENERGY_WEIGHT_DOPE = 1.5\nENERGY_WEIGHT_TSP = 0.5\nENERGY_WEIGHT_ESP = 1\n",
         "the run configuration: the total energy is not a finite number (nan); weighted terms that are not: "
         "ENERGY_WEIGHT_TSP (0.5 x -inf = -inf), ENERGY_WEIGHT_ESP (1 x nan = nan)\n"
         "ENERGY_WEIGHT_TSP: the term read ./config/tsp1-3A.cfg and the table it names\n"
         "ENERGY_WEIGHT_ESP: the term read ./config/esp_dravin.par"},
        {{{"ENERGY_WEIGHT_DOPE", -2.0}, {"ENERGY_WEIGHT_TSP", 1.0}}, "ENERGY_WEIGHT_DOPE = 1e308\nENERGY_WEIGHT_TSP = 1\n",
         "the run configuration: the total energy is not a finite number (-inf); weighted terms that are not: "
         "ENERGY_WEIGHT_DOPE (1e+308 x -2 = -inf)"},
        {{{"ENERGY_WEIGHT_DOPE", 1.0}, {"ENERGY_WEIGHT_TSP", 1.0}}, "ENERGY_WEIGHT_DOPE = 1e308\nENERGY_WEIGHT_TSP = 1e308\n",
         "the run configuration: the total energy is not a finite number (inf); every weighted term is finite, their "
         "sum is not"},
    };
    for (const Case& c : cases) {
        StandInRegistry s;
        s.values = c.values;
        drivertest::OpenThetaTau opt;
        std::ostringstream log;
        opt.setScoringFunction(drivertest::configFrom(c.config), s.registry, log);
        std::string seq = "AAAA", ss = "CCCC";
        std::vector<RESIDUE> residues(4);
        try {
            opt.evaluate(seq, ss, residues, 0);
            ADD_FAILURE() << c.config << ": accepted";
        } catch (const FatalError& e) {
            // The full text is compared, so the order of the terms, the line breaks and the lack
            // of a final line end are all fixed by this test.
            EXPECT_EQ(std::string(e.what()), c.line);
            EXPECT_EQ(e.status(), 1);
        }
    }

    // A chain with a coordinate that is not finite: the BBQ table built its
    // full residues. The network burial term read its profile too.
    StandInRegistry s;
    s.values = {{"ENERGY_WEIGHT_ESP_NEW", nan}};
    drivertest::OpenThetaTau opt;
    // Both names must be set on the optimizer before evaluate runs, because the message quotes
    // them: the profile in the line for the term, the BBQ table in the line for the chain.
    opt.mBBQFile = "model/BBQ.dat";
    opt.mPSPFile = "protein/p.psp";
    std::ostringstream log;
    opt.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_ESP_NEW = 1\n"), s.registry, log);
    std::string seq = "AAAA", ss = "CCCC";
    std::vector<RESIDUE> residues(4);
    ATOM ca;
    ca.name = "CA";
    // A single coordinate of one atom is enough for the chain to be reported. The chains in the
    // cases above hold no atoms and bring no such line.
    ca.y = nan;
    residues[2].addAtom(ca);
    try {
        opt.evaluate(seq, ss, residues, 0);
        ADD_FAILURE() << "accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the run configuration: the total energy is not a finite number (nan); weighted terms that are not: "
                  "ENERGY_WEIGHT_ESP_NEW (1 x nan = nan)\n"
                  "ENERGY_WEIGHT_ESP_NEW: the term read ./config/new_esp.cfg and protein/p.psp\n"
                  "the chain scored has coordinates that are not finite numbers; its full residues were built with "
                  "model/BBQ.dat");
    }
}

TEST(EnergyComposition, SideValuesCopiedFromNamedTerms) {
    struct Case {
        const char* name;
        bool copiesRadial;  // rg, ru, br
        bool copiesHB;      // mHBEnergy, mBurialPenalty
    };
    // The term is built under the same key each time, so the name it reports decides what is
    // copied. The match is exact: dopePW copies both groups, DOPEPW none.
    const Case cases[] = {
        {"dopePW", true, true}, {"dopebeta", true, false}, {"BMK", false, true},
        {"dopeX", false, false}, {"DOPEPW", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        StandInRegistry s;
        s.names["ENERGY_WEIGHT_DOPE_X"] = c.name;
        drivertest::OpenThetaTau opt;
        std::ostringstream log;
        opt.setScoringFunction(drivertest::configFrom("ENERGY_WEIGHT_DOPE_X = 1\n"), s.registry, log);
        StandIn* t = s.made.at(0);
        // The five values differ from one another, so a value copied into the wrong member is
        // noticed.
        t->rg = 11.0;
        t->ru = 12.0;
        t->br = 13.0;
        t->mHBEnergy = -4.0;
        t->mBurialPenalty = 5.0;
        opt.new_rg = opt.new_ru = opt.new_br = opt.mHBEnergy = opt.mBurialPenalty = 99.0;
        std::string seq = "A", ss = "C";
        std::vector<RESIDUE> residues(1);
        opt.evaluate(seq, ss, residues, 0);
        EXPECT_EQ(opt.new_rg, c.copiesRadial ? 11.0 : 99.0) << c.name;
        EXPECT_EQ(opt.new_ru, c.copiesRadial ? 12.0 : 99.0) << c.name;
        EXPECT_EQ(opt.new_br, c.copiesRadial ? 13.0 : 99.0) << c.name;
        EXPECT_EQ(opt.mHBEnergy, c.copiesHB ? -4.0 : 99.0) << c.name;
        EXPECT_EQ(opt.mBurialPenalty, c.copiesHB ? 5.0 : 99.0) << c.name;
    }
}

TEST(EnergyComposition, MainTermEntryPoints) {
    // The radius of three points worked by hand: squared distances 9, 16, 25
    // over n² − n = 6 pairs → sqrt(50 / 6).
    std::vector<ConformationOptimizer::Vector3> trace = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
    std::ostringstream log;
    drivertest::OpenThetaTau tt;
    drivertest::OpenPhiPsi pp;
    // An empty configuration gives both optimizers the radius term as main term, and the entry
    // points below work through it.
    for (ConformationOptimizer* opt : {static_cast<ConformationOptimizer*>(&tt), static_cast<ConformationOptimizer*>(&pp)})
        opt->setScoringFunction(drivertest::configFrom(""), defaultEnergyTermRegistry(), log);
    tt.mStructure = trace;
    pp.mStructure = trace;
    // Without arguments calcEnergy scores mStructure; the overload further down scores the
    // residues passed to it. Both must give about 2.887 for the same three points.
    EXPECT_NEAR(tt.calcEnergy(), std::sqrt(50.0 / 6.0), 1e-6);
    EXPECT_NEAR(pp.calcEnergy(), std::sqrt(50.0 / 6.0), 1e-6);

    std::vector<RESIDUE> residues(3);
    for (int i = 0; i < 3; ++i) {
        ATOM ca;
        ca.name = "CA";
        ca.x = trace[i].x;
        ca.y = trace[i].y;
        residues[i].addAtom(ca);
    }
    EXPECT_NEAR(tt.calcEnergy(residues, 0), std::sqrt(50.0 / 6.0), 1e-6);
    EXPECT_NEAR(pp.calcEnergy(residues, 0), std::sqrt(50.0 / 6.0), 1e-6);

    // A main term set from outside replaces the one the composition chose.
    StandIn fixed("outside", 0.0);
    tt.setScoringFunction(&fixed);
    EXPECT_EQ(tt.mainScoringFunction(), &fixed);
    std::string seq = "AAA", ss = "CCC";
    // The estimate has to follow the new main term. If the radius term were still in use, the
    // result would be about 3.34 for these three residues.
    EXPECT_EQ(tt.estimateNativeScore(seq, ss), 1.1754943508222875e-38);
}

}  // namespace
