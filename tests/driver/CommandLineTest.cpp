/*
 * Feeds argument lists to the command-line parser and checks the settings, the refusals and the
 * usage text that come back. The parse helper turns a list of strings into a main-style argv, and
 * every call gets a fresh RunSettings, so no value carries over from one case to the next. Bad
 * syntax is expected as a false return, a position outside int as a FatalError. The edition
 * defaults to the first; cases about the second name it. Usage and seedGenerators are called
 * directly, without the parser.
 */
#include "driver/CommandLine.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// getopt permutes argv, so each parse gets its own mutable copy.
bool parse(std::vector<std::string> args, RunSettings& settings, const Edition& edition = kFirstEdition) {
    // Option scanning starts at argv[1], so slot 0 needs a program name. It goes in before any
    // pointer is taken, because the insertion moves the strings.
    args.insert(args.begin(), "tessarin");
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not change from here until the
    // parser returns.
    for (std::string& a : args) argv.push_back(a.data());
    // argv ends in a null pointer as in main; argc is taken from args and does not count it.
    argv.push_back(nullptr);
    // getopt keeps its scan position in globals and many parses run in one process, so the cases
    // also rely on each call starting a new scan.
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
        std::vector<PositionRange> print;
    };
    // Names match in any case, and one that is not recognised leaves the algorithm as it was: "-a
    // MCMC -a other" stays MCMC. Likewise "-m phipsi -m thetatau" stays phipsi, so a later default
    // does not undo an earlier choice. Each -p appends in the order written, a single number n
    // becoming {n, n}: "-p 3 -p 1,2" gives 3, 1, 2, unsorted.
    const std::vector<Case> cases = {
        {{"-m", "thetatau", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-m", "PhiPsi", "p"}, MODEL_PHIPSI, ALGORITHM_GREEDY, {}},
        {{"-m", "phipsi", "-m", "thetatau", "p"}, MODEL_PHIPSI, ALGORITHM_GREEDY, {}},
        {{"-a", "greedy", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-a", "whatever", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {}},
        {{"-a", "remc", "p"}, MODEL_THETATAU, ALGORITHM_REMC, {}},
        {{"-a", "MCMC", "-a", "other", "p"}, MODEL_THETATAU, ALGORITHM_MCMC, {}},
        {{"-p", "23", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{23, 23}}},
        {{"-p", "12,15,31", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{12, 12}, {15, 15}, {31, 31}}},
        {{"-p", "12-15", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{12, 15}}},
        {{"-p", "3", "-p", "1,2", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{3, 3}, {1, 1}, {2, 2}}},
        {{"-p", "7-7,9", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{7, 7}, {9, 9}}},
        // A range is kept as its two ends, however long.
        {{"-p", "0-2147483647", "p"}, MODEL_THETATAU, ALGORITHM_GREEDY, {{0, 2147483647}}},
        {{"p", "-a", "mcmc"}, MODEL_THETATAU, ALGORITHM_MCMC, {}},  // name before the options
    };
    for (const Case& c : cases) {
        RunSettings s;
        // The message reads args[0] and args[1], so each row needs at least two arguments.
        ASSERT_TRUE(parse(c.args, s)) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(s.proteinName, "p");
        EXPECT_EQ(s.model, c.model) << c.args[1];
        EXPECT_EQ(s.algorithm, c.algorithm) << c.args[1];
        EXPECT_EQ(s.arrPrint, c.print) << c.args[1];
    }
}

TEST(CommandLine, ValuesAndRepeats) {
    RunSettings s;
    // One line covers several rules: the seed takes the leading digits of "42abc", the second -f
    // wins, and the word after the protein name is ignored.
    ASSERT_TRUE(parse({"-r", "42abc", "-f", "a.conf", "-f", "b.conf", "-o", "out", "-t", "300.5", "-s", "x", "-e",
                       "dope", "-n", "native.pdb", "-R", "m.pdb", "-S", "seg.pir", "-M", "merge.pdb", "prot", "extra"},
                      s));
    EXPECT_EQ(s.randomSeed, 42u);
    EXPECT_EQ(s.configFile, "b.conf");
    EXPECT_EQ(s.outdir, "out");
    EXPECT_EQ(s.temperature_DOPE, 300.5);
    // The flag is set by the presence of -s; its argument here is just "x".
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
    // The protein name is present, so only -R can cause the refusal; the first edition accepts it
    // in ValuesAndRepeats.
    EXPECT_FALSE(parse({"-R", "m.pdb", "p"}, s, kSecondEdition));  // no refinement in the second build
}

// A number that no int holds is refused as it is written (strtol's long
// would hold 4294967301 and an int take it as 5).
TEST(CommandLine, PositionsOutsideIntAreRefusedAsWritten) {
    // Each row pairs the -p list with the part the message must quote. In "2,3-2147483648" the 2
    // and 3 fit and only the range's end is refused, one above the largest int, which OptionTable
    // accepts. The 30-digit number does not fit a 64-bit long either, so the message has to quote
    // the text, not a converted value.
    const std::pair<const char*, const char*> cases[] = {
        {"4294967301", "4294967301"},
        {"99999999999", "99999999999"},
        {"2,3-2147483648", "2147483648"},
        {"-2147483649", "-2147483649"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const auto& [list, written] : cases) {
        RunSettings s;
        try {
            parse({"-p", list, "p"}, s, kSecondEdition);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << list << ": not refused";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("tessarin2: -p position ") + written + " is outside any chain (positions count from 0)");
            EXPECT_EQ(e.status(), 1);
        }
    }
}

TEST(CommandLine, UsageText) {
    // Written out here rather than taken from the table the program prints.
    const std::string tail =
        "\t-p: this option prints the sampling probability table(Vi) for the postions in numbers. Example: 23, "
        "12-15, or 12,15,31\n"
        "\tmodel: protein representation model: thetatau or phipsi (def=thetatau)\n"
        "\talgorithm: conformation optimization algorithm: greedy, Monte Carlo(MCMC) or Replica Exchange(REMC). "
        "(def=greedy)\n"
        "\tscoring: the scoring function: by radius or a true scoring function (def=radius)\n"
        "\ttemperature: the absolute temperature used for DOPE. Default value is 273.0 \n"
        "\t-s: this option enables the MCMC search to use Simulated Annealing \n"
        "\trandom_seed: the seed for random generator. If not specified, the program will generate the seed from "
        "system state. This seed will also be used to name the result file.\n"
        "\tconfig_file: configuration file name (def=tessarin.conf)\n"
        "\tout_dir: output directory (def=./)\n"
        "\tnative_path: the path of the native protein (used for calculating the RMSD during sampling for test).\n"
        "\tproteinName: protein name, its corresponding sequence file and ss file are proteinName.seq and "
        "proteinName.newss, respectively.\n"
        "\tBuilt Date: 20080403\n";
    const std::string first =
        "Usage: Tessarin [-R refinementPDB [-S refineSegments] [-M mergePDB]] [-p numbers] [-m model ] [-a algorithm] "
        "[-e scoring] [-t temperature] [-s] [-r random_seed] [-f config_file] [-o out_dir] [-n native_path] "
        "proteinName\n"
        "\t-R the PDB file for refinement. when the -R option is used, -S must be used to give a description file to "
        "indicate the segments for refinement. A *.pir file will suffice.\n" +
        tail;
    // The second edition's text lacks the -R, -S and -M options and the line explaining them; the
    // rest is shared through tail, so a change to the common wording is made there once.
    const std::string second =
        "Usage: Tessarin [-p numbers] [-m model ] [-a algorithm] [-e scoring] [-t temperature] [-s] [-r random_seed] "
        "[-f config_file] [-o out_dir] [-n native_path] proteinName\n" +
        tail;
    std::ostringstream a, b;
    Usage(kFirstEdition, a);
    Usage(kSecondEdition, b);
    EXPECT_EQ(a.str(), first);
    EXPECT_EQ(b.str(), second);
}

TEST(CommandLine, SeedingIsReproducible) {
    // A given seed seeds random and drand48, so the same seed gives the same draws.
    EXPECT_EQ(seedGenerators(7u), 7u);
    // random and drand48 keep separate states, so one draw from each is needed to show that both
    // were seeded.
    const long r1 = random();
    const double d1 = drand48();
    seedGenerators(7u);
    EXPECT_EQ(random(), r1);
    EXPECT_EQ(drand48(), d1);
    // A zero seed is drawn, never kept at 0 (pid * pid alone is non-zero).
    EXPECT_NE(seedGenerators(0u), 0u);
}

}  // namespace
