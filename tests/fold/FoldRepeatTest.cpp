// Seeded folding runs repeat themselves: two greedy or Metropolis runs with
// the same -r write the same decoy contents, another seed other ones.
// Replica exchange reseeds itself from the random device and is left out.
#include "fold/FoldRunUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foldrun {

class SeededRun : public testing::TestWithParam<RunCase> {};

TEST_P(SeededRun, RepeatsItself) {
    const RunCase& c = GetParam();
    Work work;
    ASSERT_EQ(work.run(TESSARIN_PROGRAM, commandLine(c)).status, 0);
    const std::vector<std::string> first = contents(work, c.thetaTau);
    work.clearDecoys();
    ASSERT_EQ(work.run(TESSARIN_PROGRAM, commandLine(c)).status, 0);
    EXPECT_EQ(contents(work, c.thetaTau), first) << describe(c);
    ASSERT_FALSE(first.empty());

    work.clearDecoys();
    ASSERT_EQ(work.run(TESSARIN_PROGRAM, commandLine(c, "8")).status, 0);
    EXPECT_NE(contents(work, c.thetaTau), first) << describe(c) << ": another seed, the same decoys";
}

std::vector<RunCase> seededRuns() {
    std::vector<RunCase> runs;
    for (const RunCase& c : kRuns)
        if (std::string(c.options).find("REMC") == std::string::npos) runs.push_back(c);
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Fold, SeededRun, testing::ValuesIn(seededRuns()), caseName);

}  // namespace foldrun
