// quennel's command line: the options, the usage text, and the choice
// between the merge job and the cluster-list job.
#pragma once

#include <ostream>

// The 13-line usage text.
void Usage(std::ostream& err);

// Runs quennel as a program with the given arguments and returns its exit
// status: 0 after a job and after the usage text for a short command line,
// 255 for an unknown option or a missing argument, 2 for an option value
// no run can use (-s above 2, a label column no line holds; a negative -s
// reads no secondary structure, as 0 does), 1 for a fatal problem (its one
// line written to err).
int quennelMain(int argc, char** argv, std::ostream& out, std::ostream& err);
