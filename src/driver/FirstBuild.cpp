// The first build's side of the seams the second build replaces.
#include "driver/Edition.h"

const Edition& buildEdition() { return kFirstEdition; }
