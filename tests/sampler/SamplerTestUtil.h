// Shared helpers of the sampler tests: fixture paths, temporary files, the
// FatalError probe, and an independent reading of the synthetic gated models
// (tests/data/sampler) that the tests take as their truth.
#pragma once

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class bCNFSampler;

namespace samplertest {

std::string dataPath(const std::string& name);
std::string readFile(const std::string& path);

// A temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return mPath + "/" + name; }
    // Writes content to name and returns the path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string mPath;
};

// Runs f and returns the message of the FatalError it must throw (status 1).
template <class F>
std::string fatalMessage(F&& f) {
    try {
        f();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.status(), 1) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no FatalError";
    return std::string();
}

// The window feature vector of position t: the pretag rows (bias not
// included) around t with their bias 1, all zero outside the chain, then 1.
std::vector<double> windowFeatures(const std::vector<std::vector<double>>& rows, int t, int window);

// A fixture model read without the sampler's code: weights, names, flags,
// pretag rows, and the log state factors v(y, t) computed from scratch.
struct ModelSpec {
    int order = 0;
    int L = 0;   // labels
    int G = 0;   // gates
    int W = 0;   // window
    int D = 0;   // dim_one_pos
    int DF = 0;  // dim_features
    int n = 0;   // residues
    std::vector<double> w;
    std::vector<std::string> names;
    std::vector<std::vector<int>> flags;   // [state][label]
    std::vector<std::vector<double>> rows; // pretag rows, bias not included
    std::vector<std::vector<double>> v;    // [t][label] log factor

    int O() const { return (L + 1) * L; }
    int states() const { return order == 1 ? L : order == 2 ? O() : (O() + 1) * L; }
    int successor(int s, int y) const;
    double weightT(int previous, int y) const { return w[static_cast<std::size_t>(y + L * (previous + 1))]; }
    // Transition factor g -> target as the model defines it; 0 when none.
    double transition(int g, int target) const;
    // Sources and targets of set flags, ascending.
    std::vector<int> validStates() const;
    int label(const std::string& name) const;
};

// Reads tests/data/sampler/order<order>.{weights,labels,pretag}.
ModelSpec readSpec(int order);

// A sampler loaded from the fixture files of the given order.
std::unique_ptr<bCNFSampler> loadFixture(int order);

}  // namespace samplertest
