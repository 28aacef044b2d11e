// The numeric pretag file of the gated path, read alone at several widths
// and under the fixture models of orders 1 to 3.
#include "SamplerRuns.h"

#include "sampler/GatedModelFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (int width : {0, 2, 20}) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            TokenReader tokens(in, "fuzz.pretag");
            readNumericPretag(tokens, width);
        });
    }
    const std::string pretag = fuzz::scratch().write("fuzz.pretag", bytes);
    for (int order : {1, 2, 3}) {
        const std::string stem = fuzz::testData("sampler/order" + std::to_string(order));
        fuzz::gatedRun(stem + ".weights", stem + ".labels", pretag, order);
    }
    return 0;
}
