// The energy-term registry: one row per "ENERGY_WEIGHT_" key, in the order the
// energy composition builds them, each with the factory that creates and
// initialises its term. A row without a factory is a term this program does
// not have yet; a positive weight for it ends the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ScoringFunction;

// What a term's Init may receive from the optimizer besides its fixed files.
struct EnergyTermInputs {
    const std::vector<int>* confidences = nullptr;    // one per residue
    std::vector<std::string>* profileLines = nullptr;  // 80-character profile blocks
    std::string profileFile;                           // where they came from, for messages
};

// Creates a term with its empty constructor and runs its Init.
typedef std::function<std::unique_ptr<ScoringFunction>(EnergyTermInputs&)> EnergyTermFactory;
typedef std::function<std::unique_ptr<ScoringFunction>()> MainTermFactory;

struct EnergyTermRow {
    enum class Use {
        RecordRadiusWeight,  // no term: the weight is stored in weight_radius and printed
        Term,                // a weighted term
    };
    std::string key;
    Use use = Use::Term;
    EnergyTermFactory make;         // empty until the term is part of the program
    bool wholeWeight = false;       // the weight is truncated toward zero
    bool setsDopeMainTerm = false;  // the main term becomes a DOPE term
    // The files the term reads, for a message about a value it gave.
    std::string reads;
    bool readsProfile = false;  // it also reads the protein's ".psp" file
};

struct EnergyTermRegistry {
    std::vector<EnergyTermRow> rows;
    MainTermFactory dopeMainTerm;     // DOPE on "./config/dope.par"
    MainTermFactory defaultMainTerm;  // the radius term
};

// The program's table.
const EnergyTermRegistry& defaultEnergyTermRegistry();

// True when key is the "ENERGY_WEIGHT_" key of a row of the program's table.
bool namesEnergyTerm(const std::string& key);
