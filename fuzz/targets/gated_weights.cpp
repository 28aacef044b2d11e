// The gated model's weight file, under the fixture label and pretag files
// of orders 1 to 3.
#include "SamplerRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string weights = fuzz::scratch().write("fuzz.weights", fuzz::text(data, size));
    for (int order : {1, 2, 3}) {
        const std::string stem = fuzz::testData("sampler/order" + std::to_string(order));
        fuzz::gatedRun(weights, stem + ".labels", stem + ".pretag", order);
    }
    return 0;
}
