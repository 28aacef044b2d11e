// tessarin2's gated model files (orders 2 and 4): the input stands in for
// the weight file and then for the label file, beside the fixtures.
#include "SamplerRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string file = fuzz::scratch().write("fuzz.model", fuzz::text(data, size));
    const std::string pretag = fuzz::testData("sampler2/n7.pretag");
    for (int order : {2, 4}) {
        const std::string stem = fuzz::testData("sampler2/order" + std::to_string(order));
        fuzz::gatedRun(file, stem + ".labels", pretag, order);
        fuzz::gatedRun(stem + ".weights", file, pretag, order);
    }
    return 0;
}
