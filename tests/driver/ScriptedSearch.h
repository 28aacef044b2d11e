// A search on the fold fixture (2drp1, gated sampler, theta/tau) with its
// moves as they are, clash tests a test scripts (no clash unless told) and a
// stand-in weighted energy: with no clash every move is scored, so the
// energy's call k is move k of the search.
#pragma once

#include "FoldTestUtil.h"
#include "StandInTerms.h"
#include "structure/ThetaTauBuilder.h"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace foldtest {

class ScriptedThetaTau : public ThetaTauUnderTest {
public:
    using ThetaTauUnderTest::KeepStructure;
    void BuildStructure(int start, int end) override {
        ++moves;
        ThetaTauUnderTest::BuildStructure(start, end);
    }
    int countClashes() override { return clashes ? clashes(moves) : 0; }
    bool detectClashes() override { return countClashes() > 0; }
    void KeepStructure() override {
        ++kept;
        ThetaTauUnderTest::KeepStructure();
    }

    // Clashes of the chain built by move k (1-based); none when unset.
    std::function<int(long)> clashes;
    long moves = 0;
    long kept = 0;
};

struct ScriptedSearch {
    // extra: run configuration lines after the fixture's and the weighted
    // stand-ins' (ENERGY_WEIGHT_TSP and ENERGY_WEIGHT_ESP, weight 1 each).
    explicit ScriptedSearch(const std::string& extra = "")
        : fold("gated-thetatau", "ENERGY_WEIGHT_TSP = 1\nENERGY_WEIGHT_ESP = 1\n" + extra,
               [this](ScriptedThetaTau& o) { o.setEnergyTermRegistry(terms.registry); }) {
        // A counting seed source keeps replica exchange's rounds repeatable,
        // each with draws of its own.
        fold.opt.mReplicaSeedSource = [this](std::uint32_t) { return 12345u + static_cast<std::uint32_t>(++reseeds); };
        // The main term finds the first chain compact enough, so replica
        // exchange's greedy pre-relaxation makes a single trial.
        mainTerm([](int, ScoringFunction& t) {
            t.rg = 1.0;
            t.ru = 1.0;
            t.br = 0.5;
            return 0.0;
        });
        fold.opt.setScoringFunction(&main);
    }

    // Sets the main term's value of call k, which may set its rg, ru and br too.
    void mainTerm(std::function<double(int, ScoringFunction&)> f) {
        main.script = [this, f](int call) { return f(call, main); };
    }

    ScriptedThetaTau& opt() { return fold.opt; }
    // The weighted energy is the first stand-in's value (the second one's is 0).
    drivertest::StandIn& energy() { return *terms.made.at(0); }
    // Sets the weighted energy of call k (call 0 scores the chain the search starts from).
    void script(std::function<double(int)> f) {
        energy().script = std::move(f);
        terms.made.at(1)->value = 0.0;
    }
    std::string out() const { return fold.dir.out; }

    drivertest::StandInRegistry terms;
    drivertest::StandIn main{"main", 0.0};  // the main term, set after the set-up
    Folding<ScriptedThetaTau, ThetaTauBuilder> fold;
    int reseeds = 0;
};

// The groups (whole line first) of every line of text that matches pattern as a whole.
inline std::vector<std::vector<std::string>> linesMatching(const std::string& text, const std::string& pattern) {
    std::vector<std::vector<std::string>> found;
    const std::regex re(pattern);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, re)) found.emplace_back(m.begin(), m.end());
    }
    return found;
}

}  // namespace foldtest
