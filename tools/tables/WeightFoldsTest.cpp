// The folds file of the full energy's weight fit: folds with their runs, and
// one line naming the file and line for each way it can be wrong.
#include "WeightFolds.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

TEST(WeightFolds, FoldsTakeTheRunsBelowThem) {
    // The first fold holds an empty line, which must not close it: 1a5z_A/1 still belongs to
    // fold1. The second fold's lines end in \r\n, and no \r may stay in the folder or run name.
    std::istringstream in("# folds\nfold /t/fold1/config\n1a5z_A/0\n\n1a5z_A/1\nfold /t/fold0/config\r\n2ptn/0\r\n");
    const std::vector<WeightFold> folds = readWeightFolds(in, "folds.txt");
    ASSERT_EQ(folds.size(), 2u);
    EXPECT_EQ(folds[0].tables, "/t/fold1/config");
    EXPECT_EQ(folds[0].runs, (std::set<std::string>{"1a5z_A/0", "1a5z_A/1"}));
    EXPECT_EQ(folds[1].tables, "/t/fold0/config");
    EXPECT_EQ(folds[1].runs, (std::set<std::string>{"2ptn/0"}));
}

TEST(WeightFolds, MalformedLinesAreRefusedWithTheirLine) {
    // Each message is matched as a substring, so the ones ending before the "found" part leave out
    // the quoted line. In the last case the repeated x/0 is the fourth line, fold lines included.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1a5z_A/0\n", "folds.txt:1: run 1a5z_A/0 before the first \"fold\" line"},
        {"fold\n", "folds.txt:1: expected \"fold <tables folder>\""},
        {"fold a b\n", "folds.txt:1: expected \"fold <tables folder>\""},
        {"fold a\nx/0 y/0\n", "folds.txt:2: expected one run name"},
        {"fold a\nx/0\nfold b\nx/0\n", "folds.txt:4: run x/0 is in two folds"},
    };
    for (const auto& [text, message] : cases) {
        std::istringstream in(text);
        try {
            readWeightFolds(in, "folds.txt");
            // Reached only when nothing was thrown; it records the failure without ending the
            // test, so the remaining cases still run.
            ADD_FAILURE() << text << " accepted";
        } catch (const FatalError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}
