// The life of one run of the folding program, from the command line to the
// last decoy. main wraps it and turns a FatalError into its exit status.
#pragma once

#include "driver/Edition.h"

#include <memory>

class Config;
class ConformationOptimizer;
class StructureBuilder;

// What a run creates, held by main so that a fatal message is printed before
// the objects go (the sampler's destructors write to standard error).
// Destroyed in the order optimizer, builder, configuration.
struct RunObjects {
    RunObjects();
    ~RunObjects();
    RunObjects(const RunObjects&) = delete;
    RunObjects& operator=(const RunObjects&) = delete;

    std::unique_ptr<Config> configuration;  // the global config while it lives
    std::unique_ptr<StructureBuilder> builder;
    std::unique_ptr<ConformationOptimizer> optimizer;
};

// Returns the exit status: 0 for a finished run, 2 after the usage text, 1
// when the configuration file cannot be read (after its warning).
int runTessarin(int argc, char* argv[], const Edition& edition, RunObjects& objects);
