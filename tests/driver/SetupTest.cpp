// Optimizer set-up on the fold fixtures: what Initialize leaves behind, the
// order in which the energy terms see the protein's inputs, the set-ups it
// refuses, and the label-statistics tables.
#include "FoldTestUtil.h"

#include "common/FatalError.h"
#include "driver/Edition.h"
#include "driver/EnergyTerms.h"
#include "driver/LabelStatistics.h"
#include "sampler/Vantrel.h"
#include "scoring/ScoringFunction.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using foldtest::quietly;
typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;

TEST(Setup, ThetaTauStateAfterInitialize) {
    ThetaTauSetup s("gated-thetatau");
    const auto& o = s.opt;
    EXPECT_EQ(o.proteinSize(), 34);
    EXPECT_EQ(o.mLabel.size(), 34u);
    EXPECT_EQ(o.mBestFBVec.size(), 34u);
    EXPECT_EQ(o.mStructure.size(), 34u);
    EXPECT_EQ(o.mMaxIteration, 60);  // from the fixture's configuration
    EXPECT_EQ(o.mAnnealSteps, 8);
    EXPECT_EQ(o.mSA_StartTemperature, 500.0);
    ASSERT_NE(o.sampler(), nullptr);
    EXPECT_TRUE(o.sampler()->isGated());
    EXPECT_EQ(o.sampler()->entropies.size(), 34u);
    EXPECT_NE(o.assembler(), nullptr);
    EXPECT_NE(o.mainScoringFunction(), nullptr);
    EXPECT_EQ(o.fragmentLibrary().size(), 3u);
    // With the default weights every position 2..N-3 carries the same mass.
    for (int i = 2; i <= 31; ++i) EXPECT_NEAR(o.mProbAsSegmentStart[i], (i - 2) / 30.0, 1e-12) << i;
}

TEST(Setup, EnergyTermsSeeTheProteinsConfidences) {
    // The hydrogen-bond term copies the confidences when it is made.
    std::vector<int> seen;
    EnergyTermRegistry registry = defaultEnergyTermRegistry();
    for (EnergyTermRow& row : registry.rows)
        if (row.key == "ENERGY_WEIGHT_BMK")
            row.make = [&](EnergyTermInputs& in) {
                seen = *in.confidences;
                return std::unique_ptr<ScoringFunction>(new ScoringFunction());
            };
    ThetaTauSetup s("gated-thetatau", "ENERGY_WEIGHT_BMK = 1\n",
                    [&](foldtest::ThetaTauUnderTest& o) { o.setEnergyTermRegistry(registry); });
    // tests/data/fold/2drp1/2drp1.horiz
    const std::string digits = "6888866888666666886699999999999666";
    ASSERT_EQ(seen.size(), digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(seen[i], digits[i] - '0') << i;
    EXPECT_EQ(s.opt.scoringFunctions().size(), 1u);
}

// A set-up that must end the run with one line and the given status.
struct Refusal {
    const char* what;
    std::string extra;
    std::vector<std::string> drop;
    std::string protein;
    std::string message;
    int status;
    const Edition* edition;
};

TEST(Setup, RefusesWhatItCannotFold) {
    const Refusal cases[] = {
        {"a protein of three residues", "SeqPath = tiny\n", {}, "abc", "tiny/abc.seq: 3 residues; folding needs at least 4",
         1, &kFirstEdition},
        {"a model folder without a model", "crfModelDir = data/fold/models/none\n", {}, "2drp1",
         "data/fold/models/none/option.txt: cannot open the option file for reading", 1, &kFirstEdition},
        {"a model folder without BBQ.dat", "crfModelDir = nobbq\n", {}, "2drp1",
         "nobbq/BBQ.dat: no BBQ record read; full residues cannot be built", 1, &kFirstEdition},
        {"no pretag path", "", {"PretagPath"}, "2drp1",
         "Fatal error: please make sure the pretag path is correctly set!\nthe run configuration: no value for PretagPath", 1,
         &kFirstEdition},
        {"no CRF model setting", "", {"interval"}, "2drp1",
         "Fatal error: please make sure the CRF model setting is correct!\nthe run configuration: no value for interval", 1,
         &kFirstEdition},
        {"no cluster file", "", {"thetaTauClusterFile"}, "2drp1",
         "cannot find value for thetaTauClusterFileName in ThetaTauOptimizer", -1, &kFirstEdition},
        {"no segment-start weight in tessarin2",
         "SIMULATION_WEIGHT_ALPHA = 0\nSIMULATION_WEIGHT_BETA = 0\nSIMULATION_WEIGHT_COIL = 0\n", {}, "2drp1",
         "the run configuration: SIMULATION_WEIGHT_ALPHA, SIMULATION_WEIGHT_BETA and SIMULATION_WEIGHT_COIL give "
         "the segment starts 2..31 of 2drp1 no weight",
         1, &kSecondEdition},
    };
    for (const Refusal& c : cases) {
        foldtest::WorkDir dir;
        ASSERT_EQ(mkdir("tiny", 0755), 0);
        std::ofstream("tiny/abc.seq") << "ACD\n";
        std::ofstream("tiny/abc.newss") << "CCC\n";
        std::ofstream("tiny/abc.horiz") << "Conf: 999\n";
        ASSERT_EQ(mkdir("nobbq", 0755), 0);
        for (const char* f : {"option.txt", "cnf.weights", "cnf_label.dat"})
            ASSERT_EQ(symlink((foldtest::testData() + "/sampler/models/gated-thetatau/" + f).c_str(),
                              (std::string("nobbq/") + f).c_str()),
                      0);
        foldtest::RunConfig conf("gated-thetatau", c.extra, c.drop);
        ThetaTauBuilder builder;
        foldtest::ThetaTauUnderTest opt;
        opt.setEdition(*c.edition);
        opt.setProteinName(c.protein);
        opt.setStructureBuilder(&builder);
        try {
            quietly([&] { opt.Initialize(7); });
            ADD_FAILURE() << c.what;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            EXPECT_EQ(e.status(), c.status) << c.what;
        }
    }
}

TEST(Setup, LabelStatisticsTables) {
    clearLabelStatistics();
    std::istringstream triplets("1 2 3 0.5\n4 5\n6 0.25  7 8 9 0.125\n100 0 0 1.0\n1 1 1 1.0\n\n");
    std::ostringstream log;
    EXPECT_EQ(readTripletStatistics(triplets, "probT.txt", log), 4);
    EXPECT_EQ(ProbT[1][2][3], 0.5);
    EXPECT_EQ(ProbT[4][5][6], 0.25);  // line breaks carry no meaning
    EXPECT_EQ(ProbT[7][8][9], 0.125);
    EXPECT_EQ(ProbT[1][1][1], 1.0);  // after the record outside the table
    EXPECT_EQ(log.str(), "probT.txt: record 4: cluster numbers 100 0 0 outside 0..99; skipped\n");

    std::istringstream pairs("0 99 0.75\n-1 3 0.5\n2 2 0.5");
    std::ostringstream pairLog;
    EXPECT_EQ(readPairStatistics(pairs, "2probT.txt", pairLog), 2);
    EXPECT_EQ(Prob2[0][99], 0.75);
    EXPECT_EQ(Prob2[2][2], 0.5);
    EXPECT_EQ(pairLog.str(), "2probT.txt: record 2: cluster numbers -1 3 outside 0..99; skipped\n");

    clearLabelStatistics();
    EXPECT_EQ(ProbT[1][2][3], 0.0);
    EXPECT_EQ(Prob2[0][99], 0.0);
}

// A file that is not all records stores nothing, as a missing file, and
// says so in one line: a few records of a file cut short or overwritten
// would score some label runs and not others.
TEST(Setup, DamagedLabelStatisticsStoreNothing) {
    const struct {
        std::string text, fault;
    } cases[] = {
        {"", ": holds no record"},
        {" \n\n", ": holds no record"},
        {"1 2 3 0.5\n4 5 6 0.25\n7 8", ":3: the file ends inside record 3 (2 of its 4 numbers)"},
        {"1 2 3 0.5\n4 5 6", ":2: the file ends inside record 2 (3 of its 4 numbers)"},
        {"1 2 3 0.5\n9 9 9 x@#\n1 1 1 1.0\n", ":2: \"x@#\" is not a probability (record 2)"},
        {std::string("1 2 3 0.5\n\x9c\x01\xff 7\n", 16), ":2: \"\\x9c\\x01\\xff\" is not a cluster number (record 2)"},
    };
    for (const auto& c : cases) {
        clearLabelStatistics();
        std::istringstream in(c.text);
        std::ostringstream log;
        EXPECT_EQ(readTripletStatistics(in, "probT.txt", log), 0) << c.fault;
        EXPECT_EQ(ProbT[1][2][3], 0.0) << c.fault;
        EXPECT_EQ(log.str(), "probT.txt" + c.fault + "; its label statistics stay 0\n");
    }
    clearLabelStatistics();
    std::istringstream pairs("1 2 0.5\n3 x 0.25\n");
    std::ostringstream log;
    EXPECT_EQ(readPairStatistics(pairs, "2probT.txt", log), 0);
    EXPECT_EQ(Prob2[1][2], 0.0);
    EXPECT_EQ(log.str(), "2probT.txt:2: \"x\" is not a cluster number (record 2); its label statistics stay 0\n");
    clearLabelStatistics();
}

// The readers take numbers as `in >> long >> long >> double` does: the same
// records, the same values, on numbers of every form; a text the stream
// does not read to its end stores nothing.
TEST(Setup, LabelStatisticsReadNumbersAsTheStreamDoes) {
    const char* texts[] = {
        "1 2 1e5x 3 4 5",                       // a number ends where its form does
        "1 2 5. 3 4 .5 5 6 5.e3 7 8 -0.0",      // forms without digits on one side
        "1 2 1e 3 4 5",                         // an exponent without digits fails
        "+1 +2 +0.5 3 4 0.30000000000000004",   // signs; the nearest double
        "1 2 1e-400 3 4 0x10 5 6 7",            // underflow reads as 0; hex stops at x
        "1 2 1e-400 3 4 1e-310",                // underflow: 0 or a subnormal
        "1 2 1e999 3 4 5",                      // overflow fails
        "1 2 0.1\r\n3 4 0.2\t5 6 inf",       // CR and tabs are blanks; no inf
        "1 2 0.1\r\n3 4 0.2\t5 6 7\r\n",     // CR and tabs are blanks
        "1 2 3 4",                              // an unfinished record
        "99999999999999999999 1 1",             // an index beyond long
        "12a 3 4",
        "7 8 123456789.123456789e-5 9 9 1E+2",
    };
    for (const char* text : texts) {
        std::vector<std::pair<std::pair<long, long>, double>> expected;
        bool whole = false;
        {
            std::istringstream in(text);
            long a = 0, b = 0;
            double p = 0.0;
            std::streampos start = in.tellg();
            while (in >> a >> b >> p) {
                expected.push_back({{a, b}, p});
                start = in.tellg();
            }
            // Whole when nothing but blanks follows the last record (a
            // record that ends the text leaves no position to tell).
            in.clear();
            whole = !expected.empty() && (start == std::streampos(-1) || (in.seekg(start) >> std::ws).eof());
        }
        clearLabelStatistics();
        std::istringstream in(text);
        std::ostringstream log;
        EXPECT_EQ(readPairStatistics(in, "2probT.txt", log), whole ? static_cast<int>(expected.size()) : 0) << text;
        for (const auto& record : expected)
            EXPECT_EQ(Prob2[record.first.first][record.first.second], whole ? record.second : 0.0) << text;
        EXPECT_EQ(log.str().empty(), whole) << text << ": " << log.str();
    }
    clearLabelStatistics();
}

}  // namespace
