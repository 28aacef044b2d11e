// Helpers of the tests that set an optimizer up on the fold fixtures
// (tests/data/fold): a working directory with the links the run
// configurations expect, the global configuration for the length of a test,
// and optimizers whose protected state a test may read and set.
#pragma once

#include "DriverTestUtil.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/PhiPsiOptimizer.h"
#include "driver/newconfig.h"
#include "structure/BallDataPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foldtest {

inline std::string testData() { return TESSARIN_TEST_DATA; }

// A scratch folder holding data -> tests/data, config -> examples/config and
// out/, entered for the object's lifetime.
class WorkDir {
public:
    WorkDir() {
        char pattern[] = "/tmp/tessarin-fold-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        EXPECT_EQ(symlink(testData().c_str(), (path + "/data").c_str()), 0);
        EXPECT_EQ(symlink((testData() + "/../../examples/config").c_str(), (path + "/config").c_str()), 0);
        out = path + "/out";
        EXPECT_EQ(mkdir(out.c_str(), 0755), 0);
        char* cwd = getcwd(nullptr, 0);
        previous = cwd ? cwd : "/";
        std::free(cwd);
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~WorkDir() {
        if (chdir(previous.c_str()) != 0) return;
        const std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    // Names of the decoys written to out/, sorted.
    std::vector<std::string> decoys() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(out.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string path;
    std::string out;
    std::string previous;
};

// The run configuration of a fixture followed by extra lines (a later line
// of a key replaces an earlier one), installed as the global configuration.
class RunConfig {
public:
    // drop: keys whose lines are left out of the fixture's configuration.
    RunConfig(const std::string& fixture, const std::string& extra = "", const std::vector<std::string>& drop = {})
        : mConfig(drivertest::configFrom(fixtureText(fixture, drop) + "\n" + extra)) {
        config = &mConfig;
    }
    ~RunConfig() { config = nullptr; }
    RunConfig(const RunConfig&) = delete;
    RunConfig& operator=(const RunConfig&) = delete;

private:
    static std::string fixtureText(const std::string& fixture, const std::vector<std::string>& drop) {
        std::istringstream in(drivertest::slurp(testData() + "/fold/" + fixture + "/tessarin.conf"));
        std::string text, line;
        while (std::getline(in, line)) {
            bool keep = true;
            for (const std::string& key : drop) keep = keep && line.compare(0, key.size() + 1, key + " ") != 0;
            if (keep) text += line + "\n";
        }
        return text;
    }

    Config mConfig;
};

// What a call wrote to standard output and to standard error.
struct Streams {
    std::string out, err;
};

// Runs f with both standard streams captured.
template <class F>
Streams captured(F f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        throw;
    }
    Streams s;
    s.out = testing::internal::GetCapturedStdout();
    s.err = testing::internal::GetCapturedStderr();
    return s;
}

// Runs f with both standard streams captured; returns standard error.
template <class F>
std::string quietly(F f) {
    return captured(f).err;
}

inline void seedAll(long seed) {
    srandom(static_cast<unsigned>(seed));
    srand48(seed);
}

// A replica-exchange seed source that gives the same seeds on every run (the
// optimizer's own reads the clock), one sequence per salt.
inline std::function<std::uint32_t(std::uint32_t)> fixedReplicaSeeds(std::uint32_t salt) {
    return [salt](std::uint32_t previous) { return previous * 2654435761u + salt; };
}

class ThetaTauUnderTest : public ThetaTauOptimizer {
public:
    using ThetaTauOptimizer::entropyWeightedStart;
    using ThetaTauOptimizer::fillSegmentStartDistribution;
    using ThetaTauOptimizer::mBestFBVec;
    using ThetaTauOptimizer::mBestLabel;
    using ThetaTauOptimizer::mBestStructure;
    using ThetaTauOptimizer::mClashRemovalCap;
    using ThetaTauOptimizer::mMetropolisMoveCap;
    using ThetaTauOptimizer::mReplicaSeedSource;
    using ThetaTauOptimizer::mFBVec;
    using ThetaTauOptimizer::mLabel;
    using ThetaTauOptimizer::moveSegment;
    using ThetaTauOptimizer::mProbAsSegmentStart;
    using ThetaTauOptimizer::mProteinSize;
    using ThetaTauOptimizer::mSecStruSeq;
    using ThetaTauOptimizer::mSSConfidenceSeq;
    using ThetaTauOptimizer::mStructure;
    using ThetaTauOptimizer::mVantrel;
    using ThetaTauOptimizer::removeClashes;
};

class PhiPsiUnderTest : public PhiPsiOptimizer {
public:
    using PhiPsiOptimizer::mAngles;
    using PhiPsiOptimizer::mBestAngles;
    using PhiPsiOptimizer::mBestLabel;
    using PhiPsiOptimizer::mBestStructure;
    using PhiPsiOptimizer::mLabel;
    using PhiPsiOptimizer::mMetropolisMoveCap;
    using PhiPsiOptimizer::moveSegment;
    using PhiPsiOptimizer::mProteinSize;
    using PhiPsiOptimizer::mStructure;
};

// An optimizer set up (Initialize with seed 7) on a fold fixture in a fresh
// working directory, the generators then seeded with 7.
template <class Optimizer, class Builder>
struct Folding {
    // prepare runs on the optimizer before its set-up.
    explicit Folding(const std::string& fixture, const std::string& extra = "",
                     const std::function<void(Optimizer&)>& prepare = nullptr)
        : conf(fixture, extra) {
        opt.setProteinName("2drp1");
        opt.setStructureBuilder(&builder);
        if (prepare) prepare(opt);
        setUp = captured([&] { opt.Initialize(7); });
        seedAll(7);
    }
    WorkDir dir;
    RunConfig conf;
    bool ballData = (ensureBallDataPath(), true);  // before the phi/psi builder opens BALL's fragments
    Builder builder;
    Optimizer opt;
    Streams setUp;  // what the set-up printed
};

}  // namespace foldtest
