// The first build's Vantrel::printVi: posterior tables are the second
// build's (it links its own definition in place of this unit).
#include "sampler/Vantrel.h"

void Vantrel::printVi(int) {}
