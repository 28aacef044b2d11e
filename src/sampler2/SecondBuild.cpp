// The second build's side of the seams it replaces in the driver.
#include "driver/Edition.h"

const Edition& buildEdition() { return kSecondEdition; }
