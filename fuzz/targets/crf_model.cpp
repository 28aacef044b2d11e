// The CRF-path model file (context predicates, labels, features, weights),
// loaded under a fixture's options and templates, then sampled.
#include "SamplerRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string dir = fuzz::crfFolder("crf-thetatau");
    fuzz::scratch().write("model.txt", fuzz::text(data, size));
    fuzz::crfRun(dir, dir + "/2drp1.pretag");
    return 0;
}
