// The life of one run of the folding program, from the command line to the
// last decoy. main wraps it and turns a FatalError into its exit status.
#pragma once

#include "driver/Edition.h"

// Returns the exit status: 0 for a finished run, 2 after the usage text.
int runTessarin(int argc, char* argv[], const Edition& edition);
