// Operations of the optimizer that the refinement stage brings: the label
// log-probability score and the merge onto a refinement model. Until then
// each ends the run with one line.
#include "driver/ConformationOptimizer.h"
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"

namespace {
[[noreturn]] void notBuilt(const char* operation) {
    throw FatalError(std::string("tessarin: ") + operation + " is not available in this build yet");
}
}  // namespace

double ConformationOptimizer::calcLSP(std::vector<RESIDUE>&, bool) { notBuilt("calcLSP"); }

void ThetaTauOptimizer::mergeDecoy(const std::string&, const std::vector<Vector2>&, const std::vector<double>&,
                                   const std::vector<Vector3>&) {
    notBuilt("mergeDecoy");
}
void ThetaTauOptimizer::writeMergedDecoy(const std::string&) { notBuilt("writing a refinement decoy"); }
