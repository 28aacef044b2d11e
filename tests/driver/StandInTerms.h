// Energy terms whose values a test sets: a stand-in for each row of the
// program's term table, recording what it was given and returning a fixed
// value or one scripted by its call number.
#pragma once

#include "driver/EnergyTerms.h"
#include "scoring/ScoringFunction.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drivertest {

class StandIn : public ScoringFunction {
public:
    StandIn(std::string key, double value, std::string name = "") : key(std::move(key)), value(value) {
        mName = std::move(name);
    }
    using ScoringFunction::evaluate;
    double evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int start) override {
        ++calls;
        lastSize = structure.size();
        lastStart = start;
        return script ? script(calls - 1) : value;
    }
    std::string key;
    double value;
    // Value of call k (0-based) in place of the fixed value; may set the
    // term's side fields (rg, ru, br, mHBEnergy, ...) too.
    std::function<double(int)> script;
    int calls = 0;
    std::size_t lastSize = 0;
    int lastStart = -1;
    EnergyTermInputs inputs;
};

// The program's table with every factory replaced by a stand-in that records
// the inputs it was given; values, names and scripts per key.
struct StandInRegistry {
    EnergyTermRegistry registry = defaultEnergyTermRegistry();
    std::map<std::string, double> values;
    std::map<std::string, std::string> names;
    std::map<std::string, std::function<double(int)>> scripts;
    std::vector<StandIn*> made;  // owned by the optimizer
    int mainTermsMade = 0;

    StandInRegistry() {
        for (EnergyTermRow& row : registry.rows) {
            const std::string key = row.key;
            row.make = [this, key](EnergyTermInputs& in) {
                auto t = std::make_unique<StandIn>(key, values.count(key) ? values[key] : 1.0, names[key]);
                if (scripts.count(key)) t->script = scripts[key];
                t->inputs = in;
                made.push_back(t.get());
                return std::unique_ptr<ScoringFunction>(std::move(t));
            };
        }
        registry.dopeMainTerm = [this] {
            ++mainTermsMade;
            return std::unique_ptr<ScoringFunction>(new StandIn("main" + std::to_string(mainTermsMade), 0.0));
        };
    }
    StandInRegistry(const StandInRegistry&) = delete;
    StandInRegistry& operator=(const StandInRegistry&) = delete;
};

}  // namespace drivertest
