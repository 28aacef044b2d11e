// The tagged-column pretag file of the CRF path, read alone and under a
// fixture model.
#include "SamplerRuns.h"

#include "sampler/RealValueTaggedData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        PretagSequence seq;
        for (int i = 0; i < 1000 && nextPretagSequence(in, seq); ++i) {
        }
    });
    const std::string dir = fuzz::crfFolder("crf-thetatau");
    fuzz::crfRun(dir, fuzz::scratch().write("fuzz.pretag", bytes));
    return 0;
}
