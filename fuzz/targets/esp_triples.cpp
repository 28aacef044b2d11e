// The ESP triple list of the context-dependent DOPE term.
#include "FuzzSupport.h"

#include "potentials/dope/EspTripleList.h"

// Reads the list, then looks up each letter at columns -1 to kColumns, one past either end; the
// letters include lower case and byte 0x80, negative where char is signed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        EspTripleList list;
        list.read(in);
        long sum = 0;
        for (char letter : std::string("ARNDCQEGHILKMFPSTWYVBXZaz\x80"))
            for (int column = -1; column <= EspTripleList::kColumns; ++column) sum += list.at(letter, column);
        (void)sum;
    });
    return 0;
}
