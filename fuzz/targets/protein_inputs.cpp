// The per-protein inputs: ".seq", ".newss", ".horiz" and ".psp". Every
// reader sees every input; the readers are cheap and a file of one kind
// is a good mutation of another.
#include "FuzzSupport.h"

#include "driver/ProteinInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readProteinSequence(in, "fuzz.seq", fuzz::null());
    });
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readSequenceLines(in);
    });
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readConfidences(in);
    });
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readProfileBlocks(in);
    });
    return 0;
}
