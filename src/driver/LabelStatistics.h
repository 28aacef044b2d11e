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
// (Prob2[a][b] = p) to the end of the text. A record with an index outside
// 0..99 is skipped with one warning on log naming the source. A text that is
// not all records (text where a number belongs, a record the text ends
// inside, no record at all) stores nothing, as a missing file, with one line
// on log naming the source and the fault. Returns the number of records stored.
int readTripletStatistics(std::istream& in, const std::string& source, std::ostream& log);
int readPairStatistics(std::istream& in, const std::string& source, std::ostream& log);
