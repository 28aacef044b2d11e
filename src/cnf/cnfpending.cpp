// Operations of the CNF core that the training and evaluation units bring:
// the model's binding of a trainer and an evaluation. Until then each ends
// the run with one line.
#include "cnf/model.h"

#include "common/FatalError.h"

#include <string>

namespace {
[[noreturn]] void notBuilt(const char* operation) {
    throw FatalError(std::string("CNF core: ") + operation + " is not available in this build yet");
}
}  // namespace

void model::adopt_trainer(trainer*) { notBuilt("training"); }
void model::adopt_evaluation(evaluation*) { notBuilt("evaluation"); }
void model::run_trainer(std::ostream&) { notBuilt("training"); }
