#include "driver/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// getopt permutes argv, so each parse gets its own mutable copy.
bool parse(std::vector<std::string> args, RunSettings& settings, const Edition& edition = kFirstEdition) {
    args.insert(args.begin(), "tessarin");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parseCommandLine(static_cast<int>(args.size()), argv.data(), edition, settings);
}

TEST(CommandLine, Defaults) {
    RunSettings s;
    ASSERT_TRUE(parse({"1abc"}, s));
    EXPECT_EQ(s.proteinName, "1abc");
    EXPECT_EQ(s.model, MODEL_THETATAU);
    EXPECT_EQ(s.algorithm, ALGORITHM_GREEDY);
    EXPECT_EQ(s.bUseSimulatedAnnealing, 0);
    EXPECT_EQ(s.randomSeed, 0u);
    EXPECT_EQ(s.configFile, "tessarin.conf");
    EXPECT_EQ(s.outdir, "./");
    EXPECT_TRUE(s.arrPrint.empty());
    EXPECT_EQ(s.temperature_DOPE, 273.0);
}

TEST(CommandLine, OptionTable) {
    struct Case {
        std::vector<std::string> args;
        int model;
        int algorithm;
        std::vector<int> print;
    };
    const std::vector<Case> cases = {
        {{"-m", "thetatau", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-m", "PhiPsi", "p"}, MODEL_PHIPSI, ALGORITHM_GREEDY, {}},
        {{"-m", "phipsi", "-m", "thetatau", "p"}, MODEL_PHIPSI, ALGORITHM_GREEDY, {}},
        {{"-a", "greedy", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-a", "whatever", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-a", "remc", "p"}, MODEL_THETATAU, ALGORITHM_REMC, {}},
        {{"-a", "MCMC", "-a", "other", "p"}, MODEL_THETATAU, ALGORITHM_MCMC, {}},
        {{"-p", "23", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {23}},
        {{"-p", "12,15,31", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {12, 15, 31}},
        {{"-p", "12-15", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {12, 13, 14, 15}},
        {{"-p", "3", "-p", "1,2", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {3, 1, 2}},
        {{"-p", "7-7,9", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {7, 9}},
        {{"p", "-a", "mcmc"}, MODEL_THETATAU, ALGORITHM_MCMC, {}},  // name before the options
    };
    for (const Case& c : cases) {
        RunSettings s;
        ASSERT_TRUE(parse(c.args, s)) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(s.proteinName, "p");
        EXPECT_EQ(s.model, c.model) << c.args[1];
        EXPECT_EQ(s.algorithm, c.algorithm) << c.args[1];
        EXPECT_EQ(s.arrPrint, c.print) << c.args[1];
    }
}

TEST(CommandLine, ValuesAndRepeats) {
    RunSettings s;
    ASSERT_TRUE(parse({"-r", "42abc", "-f", "a.conf", "-f", "b.conf", "-o", "out", "-t", "300.5", "-s", "x", "-e",
                       "dope", "-n", "native.pdb", "-R", "m.pdb", "-S", "seg.pir", "-M", "merge.pdb", "prot", "extra"},
                      s));
    EXPECT_EQ(s.randomSeed, 42u);
    EXPECT_EQ(s.configFile, "b.conf");
    EXPECT_EQ(s.outdir, "out");
    EXPECT_EQ(s.temperature_DOPE, 300.5);
    EXPECT_EQ(s.bUseSimulatedAnnealing, 1);
    EXPECT_EQ(s.sNativeFile, "native.pdb");
    EXPECT_EQ(s.refine_pdb, "m.pdb");
    EXPECT_EQ(s.segments_file, "seg.pir");
    EXPECT_EQ(s.merge_pdb, "merge.pdb");
    EXPECT_EQ(s.proteinName, "prot");

    RunSettings zero;
    ASSERT_TRUE(parse({"-r", "0", "p"}, zero));
    EXPECT_EQ(zero.randomSeed, 0u);  // 0 counts as not given
}

TEST(CommandLine, UsageCases) {
    const std::vector<std::vector<std::string>> bad = {
        {},                      // no arguments
        {"-x", "p"},             // unknown option
        {"p", "-e"},             // missing argument
        {"p", "-s"},             // -s takes an argument too
        {"-s", "1abc"},          // ... so this leaves no protein name
        {"-p", "15-12", "p"},    // reversed range
        {"-p", "12-", "p"},      // open range
        {"-a", "mcmc"},          // no protein name
    };
    for (const auto& args : bad) {
        RunSettings s;
        EXPECT_FALSE(parse(args, s)) << (args.empty() ? "(none)" : args[0]);
    }
    RunSettings s;
    EXPECT_FALSE(parse({"-R", "m.pdb", "p"}, s, kSecondEdition));  // no refinement in the second build
}

TEST(CommandLine, UsageText) {
    std::ostringstream first, second;
    Usage(kFirstEdition, first);
    Usage(kSecondEdition, second);
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    };
    const auto a = lines(first.str()), b = lines(second.str());
    ASSERT_EQ(a.size(), 14u);
    ASSERT_EQ(b.size(), 13u);
    EXPECT_EQ(a.back(), "\tBuilt Date: 20080403");
    EXPECT_EQ(a[6], "\ttemperature: the absolute temperature used for DOPE. Default value is 273.0 ");
    EXPECT_EQ(a[7], "\t-s: this option enables the MCMC search to use Simulated Annealing ");
    // Lines 3-14 of the first build are the second build's lines 2-13.
    for (size_t i = 2; i < a.size(); ++i) EXPECT_EQ(a[i], b[i - 1]);
}

TEST(CommandLine, SeedingIsReproducible) {
    // A given seed seeds random and drand48, so the same seed gives the same draws.
    EXPECT_EQ(seedGenerators(7u), 7u);
    const long r1 = random();
    const double d1 = drand48();
    seedGenerators(7u);
    EXPECT_EQ(random(), r1);
    EXPECT_EQ(drand48(), d1);
    // A zero seed is drawn, never kept at 0 (pid * pid alone is non-zero).
    EXPECT_NE(seedGenerators(0u), 0u);
}

}  // namespace
