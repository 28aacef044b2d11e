// quennel: merges per-protein profile, secondary-structure, HMM and torsion
// label files into numeric pretag files or a labelled training file, and
// writes decoy cluster lists.
#include "QuennelCommandLine.h"

#include "common/InterruptCleanup.h"

#include <iostream>

int main(int argc, char** argv) {
    // A pretag or training file cut short by a signal is removed, not left hidden.
    removeTemporaryFilesOnInterrupt();
    return quennelMain(argc, argv, std::cout, std::cerr);
}
