// Operations of the optimizer that later stages of the program bring: set-up
// for a protein, the moves and searches, and the refinement path. Until then
// each ends the run with one line.
#include "driver/ConformationOptimizer.h"
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"

namespace {
[[noreturn]] void notBuilt(const char* operation) {
    throw FatalError(std::string("tessarin: ") + operation + " is not available in this build yet");
}
}  // namespace

void ConformationOptimizer::Initialize(int) { notBuilt("Initialize"); }
void ConformationOptimizer::SampleASegment(int*, int*) { notBuilt("SampleASegment"); }
double ConformationOptimizer::calcLSP(std::vector<RESIDUE>&, bool) { notBuilt("calcLSP"); }
void ConformationOptimizer::GreedySearch(const std::string&) { notBuilt("GreedySearch"); }
void ConformationOptimizer::MCMCSearch(const std::string&, int, double) { notBuilt("MCMCSearch"); }
void ConformationOptimizer::ReplicaExchange(const std::string&) { notBuilt("ReplicaExchange"); }

void ThetaTauOptimizer::mergeDecoy(const std::string&, const std::vector<Vector2>&, const std::vector<double>&,
                                   const std::vector<Vector3>&) {
    notBuilt("mergeDecoy");
}
void ThetaTauOptimizer::writeMergedDecoy(const std::string&) { notBuilt("writing a refinement decoy"); }
