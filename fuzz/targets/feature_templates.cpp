// The feature-template file, loaded with a fixture model and used to make
// the features of a protein.
#include "SamplerRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string dir = fuzz::crfFolder("crf-thetatau");
    fuzz::scratch().write("templates.txt", fuzz::text(data, size));
    fuzz::crfRun(dir, dir + "/2drp1.pretag");
    return 0;
}
