// Command line of the folding program: run settings, option parsing, usage
// text and generator seeding.
#pragma once

#include "driver/Edition.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum RepresentationModel { MODEL_PHIPSI = 1, MODEL_THETATAU = 2 };
enum SearchAlgorithm { ALGORITHM_GREEDY = 1, ALGORITHM_MCMC = 2, ALGORITHM_REMC = 3 };

// Positions first..last of a -p list, as given ("23" is 23..23); the list is
// never spelt out, so a range of any size costs nothing before it is checked.
struct PositionRange {
    int first = 0;
    int last = 0;
};
inline bool operator==(const PositionRange& a, const PositionRange& b) { return a.first == b.first && a.last == b.last; }

struct RunSettings {
    int model = MODEL_THETATAU;
    int algorithm = ALGORITHM_GREEDY;
    int bUseSimulatedAnnealing = 0;
    std::uint32_t randomSeed = 0;  // 0 = not given
    std::string configFile = "tessarin.conf";
    std::string outdir = "./";
    std::string sNativeFile;
    std::string refine_pdb;
    std::string segments_file;
    std::string merge_pdb;
    std::vector<PositionRange> arrPrint;
    std::string proteinName;
    double temperature_DOPE = 273.0;  // -t; read by nothing
};

// Fills settings from argv; false when the usage text is due (no arguments,
// an unknown option, a missing argument, an unusable -p list or no protein name).
bool parseCommandLine(int argc, char* argv[], const Edition& edition, RunSettings& settings);

// Appends the ranges of one -p argument: "23", "12,15,31", "12-15". False
// when a range is malformed; a number outside int ends the run (FatalError
// naming it as written), since no chain has that position.
bool appendPrintPositions(const char* list, std::vector<PositionRange>& ranges, const Edition& edition);

void Usage(const Edition& edition, std::ostream& out);

// The protein name names the input files under SeqPath and the decoys under
// the output folder: a '/' in it would reach outside both. Throws FatalError.
void checkProteinName(const std::string& proteinName, const Edition& edition);
// The output folder (-o) must exist and take new files, under names as long
// as the protein's longest decoy name; checked before any input is read, so a
// mistyped folder or a name over the file system's limit does not cost a
// whole search. Throws FatalError.
void checkOutputFolder(const std::string& outdir, const std::string& proteinName, const Edition& edition);

// A zero seed is drawn from /dev/urandom and the process id; the (possibly
// drawn) seed then seeds random (twice) and drand48.
std::uint32_t seedGenerators(std::uint32_t randomSeed);
