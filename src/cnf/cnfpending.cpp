// Operations of the CNF core that the decoding, training and evaluation
// units bring: Viterbi and n-best decoding, and the model's binding of a
// trainer and an evaluation. Until then each ends the run with one line.
#include "cnf/model.h"
#include "cnf/viterbi.h"

#include "common/FatalError.h"

#include <string>

namespace {
[[noreturn]] void notBuilt(const char* operation) {
    throw FatalError(std::string("CNF core: ") + operation + " is not available in this build yet");
}
}  // namespace

void viterbi::apply(dataset*) { notBuilt("decoding"); }
void viterbi::apply(dataset*, int) { notBuilt("n-best decoding"); }
void viterbi::apply_1order(sequence&) { notBuilt("decoding"); }
void viterbi::apply_1order(sequence&, int) { notBuilt("n-best decoding"); }
void viterbi::apply_2order(sequence&) { notBuilt("decoding"); }
void viterbi::apply_2order(sequence&, int) { notBuilt("n-best decoding"); }

void model::adopt_trainer(trainer*) { notBuilt("training"); }
void model::adopt_evaluation(evaluation*) { notBuilt("evaluation"); }
void model::run_trainer(std::ostream&) { notBuilt("training"); }
