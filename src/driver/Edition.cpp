/*
 * Fills in one constant record of driver settings for each of the two programs, so that other code
 * asks for a setting rather than for a build. Both usage texts come from one helper, which puts a
 * program's own first lines before a shared tail. The records hold vectors and are therefore built
 * at start-up, so initialisers of globals in other source files must not rely on them.
 */
#include "driver/Edition.h"

#include <initializer_list>
#include <iterator>

namespace {
// Usage lines both builds share, after their own first lines.
const char* const kUsageTail[] = {
    "\t-p: this option prints the sampling probability table(Vi) for the postions in numbers. Example: 23, "
    "12-15, or 12,15,31",
    "\tmodel: protein representation model: thetatau or phipsi (def=thetatau)",
    "\talgorithm: conformation optimization algorithm: greedy, Monte Carlo(MCMC) or Replica Exchange(REMC). "
    "(def=greedy)",
    "\tscoring: the scoring function: by radius or a true scoring function (def=radius)",
    "\ttemperature: the absolute temperature used for DOPE. Default value is 273.0 ",
    "\t-s: this option enables the MCMC search to use Simulated Annealing ",
    "\trandom_seed: the seed for random generator. If not specified, the program will generate the seed from "
    "system state. This seed will also be used to name the result file.",
    "\tconfig_file: configuration file name (def=tessarin.conf)",
    "\tout_dir: output directory (def=./)",
    "\tnative_path: the path of the native protein (used for calculating the RMSD during sampling for test).",
    "\tproteinName: protein name, its corresponding sequence file and ss file are proteinName.seq and "
    "proteinName.newss, respectively.",
    "\tBuilt Date: 20080403",
};

std::vector<const char*> usage(std::initializer_list<const char*> head) {
    std::vector<const char*> lines(head);
    lines.insert(lines.end(), std::begin(kUsageTail), std::end(kUsageTail));
    return lines;
}
}  // namespace

// Values match the members of Edition by position alone, so a new member needs its value at the
// same place in both records; two swapped flags would still compile.
const Edition kFirstEdition = {
    "tessarin",
    ":R:S:M:m:n:a:e:r:f:o:t:s:p:",
    true,
    usage({"Usage: Tessarin [-R refinementPDB [-S refineSegments] [-M mergePDB]] [-p numbers] [-m model ] "
           "[-a algorithm] [-e scoring] [-t temperature] [-s] [-r random_seed] [-f config_file] [-o out_dir] "
           "[-n native_path] proteinName",
           "\t-R the PDB file for refinement. when the -R option is used, -S must be used to give a description "
           "file to indicate the segments for refinement. A *.pir file will suffice."}),
    false,
    false,
    false,
    true,
    2500,
    7999,
    true,
    false,
};

// Without a leading ':' getopt prints its own messages here, and R, S and M are absent to agree
// with refinement being false.
const Edition kSecondEdition = {
    "tessarin2",
    "m:n:a:e:r:f:o:t:s:p:",
    false,
    usage({"Usage: Tessarin [-p numbers] [-m model ] [-a algorithm] [-e scoring] [-t temperature] [-s] "
           "[-r random_seed] [-f config_file] [-o out_dir] [-n native_path] proteinName"}),
    true,
    true,
    true,
    false,
    150,
    9999,
    false,
    true,
};
