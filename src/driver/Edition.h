// Edition: what differs between the two builds of the folding program
// (tessarin and tessarin2) in the driver. Each program links exactly one
// definition of buildEdition(): the first build's in driver/FirstBuild.cpp,
// the second build's in sampler2/. Library code asks buildEdition(), tests
// use the two constant descriptions directly.
#pragma once

#include <vector>

struct Edition {
    const char* programName;
    // getopt option string; a leading ':' keeps getopt's own messages quiet.
    const char* optionString;
    // -R, -S and -M exist (refinement runs).
    bool refinement;
    // Usage text, one entry per line.
    std::vector<const char*> usageLines;
    // The second build always makes two decoys, refinement or not.
    bool alwaysTwoDecoys;
    // The second build's printVi prints the sampler's posterior table.
    bool printsPosteriors;

    // Searches. The theta/tau segment start is drawn from the
    // secondary-structure start distribution (second build) instead of the
    // entropy-weighted window (first build).
    bool ssWeightedSegmentStart;
    // The Metropolis search prints its starting labels, every clash-removal
    // round and the start temperature.
    bool mcmcReportsProgress;
    // Moves in a row without acceptance that end a Metropolis search without annealing.
    int mcmcTrialsWithoutAnnealing;
    // Bound of the failed-trial count of the replica-exchange pre-relaxation.
    int remcPrerelaxTrialLimit;
    // Replica exchange resets and advances the step counter and reports it.
    bool remcCountsSteps;
    // The gated sampler begins every chain with its last label (pair-state
    // orders): a theta/tau run refuses a model whose last label is not "d0".
    bool gatedLastLabelIsBoundary;
};

extern const Edition kFirstEdition;
extern const Edition kSecondEdition;

// The edition of the program being run; defined once per program.
const Edition& buildEdition();
