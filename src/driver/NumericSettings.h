// The numeric settings of the run configuration, checked once after it is
// read and before anything is built. A value keeps what the configuration
// store reads from its text (strtod or strtol from the start: "5abc" is 5),
// but text that is not wholly a number gets one warning; a value that is not
// a finite number, does not fit its type, or that no run of these options can
// use ends the run with one line naming the file, key and value.
#pragma once

#include <iosfwd>
#include <string>

class Config;
struct RunSettings;

// Throws FatalError for a refused value; writes warnings on log.
void checkNumericSettings(const Config& config, const RunSettings& settings, std::ostream& log);

// The line that refuses ANNEAL_STEPS for an annealed Metropolis search (at
// least 1) or for replica exchange (at least 8), naming file; "" when the
// steps suffice.
std::string annealStepsProblem(const std::string& file, int steps, bool replicaExchange);

// Most records (libLen × fragLen, with at least libLen) the fragment library
// may hold: 24 bytes each, about 1 GB.
const long long kMaxFragmentRecords = 40000000;
