#include "driver/LabelStatistics.h"

#include <algorithm>
#include <istream>
#include <ostream>

double ProbT[kLabelStatisticsSize][kLabelStatisticsSize][kLabelStatisticsSize];
double Prob2[kLabelStatisticsSize][kLabelStatisticsSize];

namespace {

bool inRange(long v) { return v >= 0 && v < kLabelStatisticsSize; }

}  // namespace

void clearLabelStatistics() {
    std::fill(&ProbT[0][0][0], &ProbT[0][0][0] + kLabelStatisticsSize * kLabelStatisticsSize * kLabelStatisticsSize,
              0.0);
    std::fill(&Prob2[0][0], &Prob2[0][0] + kLabelStatisticsSize * kLabelStatisticsSize, 0.0);
}

int readTripletStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    long a = 0, b = 0, c = 0;
    double p = 0.0;
    int stored = 0;
    for (int record = 1; in >> a >> b >> c >> p; ++record) {
        if (!inRange(a) || !inRange(b) || !inRange(c)) {
            log << source << ": record " << record << ": cluster numbers " << a << " " << b << " " << c
                << " outside 0.." << kLabelStatisticsSize - 1 << "; skipped" << std::endl;
            continue;
        }
        ProbT[a][b][c] = p;
        ++stored;
    }
    return stored;
}

int readPairStatistics(std::istream& in, const std::string& source, std::ostream& log) {
    long a = 0, b = 0;
    double p = 0.0;
    int stored = 0;
    for (int record = 1; in >> a >> b >> p; ++record) {
        if (!inRange(a) || !inRange(b)) {
            log << source << ": record " << record << ": cluster numbers " << a << " " << b << " outside 0.."
                << kLabelStatisticsSize - 1 << "; skipped" << std::endl;
            continue;
        }
        Prob2[a][b] = p;
        ++stored;
    }
    return stored;
}
