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
};

extern const Edition kFirstEdition;
extern const Edition kSecondEdition;

// The edition of the program being run; defined once per program.
const Edition& buildEdition();
