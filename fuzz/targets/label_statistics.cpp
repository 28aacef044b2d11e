// The label statistics "probT.txt" and "2probT.txt".
#include "FuzzSupport.h"

#include "driver/LabelStatistics.h"

// Feeds the same bytes to the triplet reader and then the pair reader, each with its own stream
// and guard, so a refusal by the first does not stop the second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readTripletStatistics(in, "probT.txt", fuzz::null());
    });
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        readPairStatistics(in, "2probT.txt", fuzz::null());
    });
    return 0;
}
