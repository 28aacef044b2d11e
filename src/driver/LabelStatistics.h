// Label statistics of three and two consecutive residues ("probT.txt" and
// "2probT.txt" in the working directory), indexed by cluster number; read by
// the optimizer's set-up, used by the label log-probability score.
#pragma once

#include <iosfwd>
#include <string>

// Cluster numbers the tables hold: 0 .. kLabelStatisticsSize - 1.
const int kLabelStatisticsSize = 100;

extern double ProbT[kLabelStatisticsSize][kLabelStatisticsSize][kLabelStatisticsSize];
extern double Prob2[kLabelStatisticsSize][kLabelStatisticsSize];

// Sets every entry of both tables to 0.0.
void clearLabelStatistics();

// Whitespace-separated records "a b c p" (ProbT[a][b][c] = p) or "a b p"
// (Prob2[a][b] = p) until the first record that does not parse completely.
// A record with an index outside 0..99 is skipped with one warning on log
// naming the source. Returns the number of records stored.
int readTripletStatistics(std::istream& in, const std::string& source, std::ostream& log);
int readPairStatistics(std::istream& in, const std::string& source, std::ostream& log);
