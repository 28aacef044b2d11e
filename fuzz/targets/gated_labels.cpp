// The gated model's label file (names and allowed-transition flags), under
// the fixture weight and pretag files of orders 1 to 3.
#include "SamplerRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string labels = fuzz::scratch().write("fuzz.labels", fuzz::text(data, size));
    for (int order : {1, 2, 3}) {
        const std::string stem = fuzz::testData("sampler/order" + std::to_string(order));
        fuzz::gatedRun(stem + ".weights", labels, stem + ".pretag", order);
    }
    return 0;
}
