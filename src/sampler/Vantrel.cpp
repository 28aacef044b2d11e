#include "sampler/Vantrel.h"

#include "common/FatalError.h"

namespace {
[[noreturn]] void notBuilt(const char* operation) {
    throw FatalError(std::string("tessarin: Vantrel::") + operation + " is not available in this build yet");
}
}  // namespace

Vantrel::Vantrel() = default;
Vantrel::~Vantrel() = default;

int Vantrel::InitSampler(std::string, std::string, std::string) { notBuilt("InitSampler"); }
int Vantrel::Initialize(std::string, std::string, std::string, int, int) { notBuilt("Initialize"); }
void Vantrel::UseAllowedSet(int) { notBuilt("UseAllowedSet"); }
void Vantrel::setSequenceLength(int) { notBuilt("setSequenceLength"); }
void Vantrel::setAllowedStates(int, std::vector<std::string>) { notBuilt("setAllowedStates"); }
void Vantrel::Sample(std::vector<std::string>&, int, int, int) { notBuilt("Sample"); }
double Vantrel::calc_LSP(std::vector<std::string>) { notBuilt("calc_LSP"); }
void Vantrel::printVi(int) { notBuilt("printVi"); }
