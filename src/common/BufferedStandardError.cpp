#include "common/BufferedStandardError.h"

#include <cstdio>
#include <iostream>

void bufferStandardError() {
    // C leaves standard error unbuffered: a write per token.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
    std::cerr.unsetf(std::ios_base::unitbuf);
    // The programs flush their standard output lines themselves, so cerr
    // need not wait for cout (two streams tied to each other would flush
    // each other without end).
    std::cerr.tie(nullptr);
    std::cout.tie(&std::cerr);
}
