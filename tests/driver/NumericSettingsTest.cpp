// The numeric settings of a run configuration, checked before anything is
// built: the value the configuration store reads stays, text that is not
// wholly a number is named in a warning, and values no run can use end the
// run with one line.
#include "common/FatalError.h"
#include "driver/CommandLine.h"
#include "driver/NumericSettings.h"
#include "driver/newconfig.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Outcome {
    std::string warnings;
    std::string refusal;  // "" when the run goes on
};

Outcome check(const std::string& text, const RunSettings& settings = RunSettings()) {
    Config config(std::string("run.conf"));
    std::istringstream in(text);
    std::ostringstream ignored;
    config.readConfiguration(in, ignored);
    Outcome o;
    std::ostringstream log;
    try {
        checkNumericSettings(config, settings, log);
    } catch (const FatalError& e) {
        o.refusal = e.what();
        EXPECT_EQ(e.status(), 1) << text;
    }
    o.warnings = log.str();
    return o;
}

TEST(NumericSettings, TextThatIsNotWhollyANumberIsNamed) {
    struct Case {
        const char* line;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {"START_TEMPERATION = 500", ""},
        {"START_TEMPERATION = 5abc", "START_TEMPERATION = 5abc is not wholly a number; 5 is used"},
        {"END_TEMPERATION = abc", "END_TEMPERATION = abc is not a number; 0 is used"},
        {"MAXIMUM_ITERATION = 1e5", "MAXIMUM_ITERATION = 1e5 is not a whole number; 1 is used"},
        {"ANNEAL_STEPS = 2.5", "ANNEAL_STEPS = 2.5 is not a whole number; 2 is used"},
        {"SIMULATION_WEIGHT_COIL = many", "SIMULATION_WEIGHT_COIL = many is not a whole number; 0 is used"},
        {"MAXIMUM_ITERATION = -2147483648", ""},
        {"ENERGY_WEIGHT_BMK = 1,5", "ENERGY_WEIGHT_BMK = 1,5 is not wholly a number; 1 is used"},
        {"ENERGY_WEIGHT_dDFIRE = 2x", "ENERGY_WEIGHT_dDFIRE = 2x is not wholly a number; 2 is used"},
        // The energy composition names these itself: the term is off.
        {"ENERGY_WEIGHT_TSP = abc", ""},
        {"ENERGY_WEIGHT_DOPE = nan", ""},
        // Kept as the store reads them.
        {"ENERGY_WEIGHT_DOPE = -2", ""},
        {"ENERGY_WEIGHT_DOPE = 1e-320", ""},
        // Its value is never used.
        {"interval = abc", ""},
    };
    for (const Case& c : cases) {
        const Outcome o = check(std::string(c.line) + "\n");
        EXPECT_EQ(o.refusal, "") << c.line;
        EXPECT_EQ(o.warnings, *c.warning ? "run.conf: warning: " + std::string(c.warning) + "\n" : "") << c.line;
    }
}

TEST(NumericSettings, ValuesNoRunCanUseAreRefused) {
    RunSettings annealed;
    annealed.algorithm = ALGORITHM_MCMC;
    annealed.bUseSimulatedAnnealing = 1;
    RunSettings replicas;
    replicas.algorithm = ALGORITHM_REMC;
    struct Case {
        const char* text;
        const RunSettings* settings;
        const char* refusal;  // after "run.conf: "; "" when the run goes on
    };
    const RunSettings plain;
    const Case cases[] = {
        {"START_TEMPERATION = nan\n", &plain, "START_TEMPERATION = nan is not a finite number"},
        {"END_TEMPERATION = -inf\n", &plain, "END_TEMPERATION = -inf is not a finite number"},
        {"START_TEMPERATION = 1e999\n", &plain, "START_TEMPERATION = 1e999 is not a finite number"},
        {"MAXIMUM_ITERATION = nan\n", &plain, "MAXIMUM_ITERATION = nan is not a finite number"},
        {"ANNEAL_STEPS = inf\n", &plain, "ANNEAL_STEPS = inf is not a finite number"},
        {"ENERGY_WEIGHT_DOPE = inf\n", &plain, "ENERGY_WEIGHT_DOPE = inf is not a finite number"},
        {"ENERGY_WEIGHT_BMK = -infinity\n", &plain, "ENERGY_WEIGHT_BMK = -infinity is not a finite number"},
        {"STOP_ESP_STEP = 2147483648\n", &plain,
         "STOP_ESP_STEP = 2147483648 does not fit a whole-number setting (-2147483648 to 2147483647)"},
        {"MAXIMUM_ITERATION = -99999999999\n", &plain,
         "MAXIMUM_ITERATION = -99999999999 does not fit a whole-number setting (-2147483648 to 2147483647)"},
        // The fragment library: libLen fragments of fragLen records in memory.
        {"fragLen = 5\nlibLen = 2000000000\n", &plain,
         "libLen = 2000000000 with fragLen = 5 asks for a fragment library of 10000000000 records; the library "
         "holds at most 40000000"},
        {"fragLen = 5\nlibLen = 8000000\n", &plain, ""},
        {"fragLen = 5\nlibLen = 8000001\n", &plain,
         "libLen = 8000001 with fragLen = 5 asks for a fragment library of 40000005 records; the library holds at "
         "most 40000000"},
        {"fragLen = 0\nlibLen = 40000001\n", &plain,
         "libLen = 40000001 with fragLen = 0 asks for a fragment library of 40000001 records; the library holds at "
         "most 40000000"},
        {"fragLen = -1\nlibLen = 3\n", &plain, "fragLen = -1 is negative; it counts the records of a library fragment"},
        {"libLen = -3\n", &plain, "libLen = -3 is negative; it counts the fragments of the library"},
        // ANNEAL_STEPS where the chosen search divides by it.
        {"ANNEAL_STEPS = 0\n", &annealed,
         "ANNEAL_STEPS = 0; simulated annealing needs at least 1 step between temperature changes"},
        {"ANNEAL_STEPS = 0\n", &plain, ""},
        {"ANNEAL_STEPS = 7\n", &replicas,
         "ANNEAL_STEPS = 7; replica exchange needs at least 8 (ANNEAL_STEPS / 8 moves per replica and round)"},
        {"ANNEAL_STEPS = 8\n", &replicas, ""},
    };
    for (const Case& c : cases) {
        const Outcome o = check(c.text, *c.settings);
        EXPECT_EQ(o.refusal, *c.refusal ? "run.conf: " + std::string(c.refusal) : "") << c.text;
    }
    // Position printing and merges run no search.
    RunSettings printing = replicas;
    printing.arrPrint.push_back(PositionRange{3, 3});
    EXPECT_EQ(check("ANNEAL_STEPS = 7\n", printing).refusal, "");
}

}  // namespace
