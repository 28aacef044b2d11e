// The CNF option file, read alone and as the head of a fixture model.
#include "SamplerRuns.h"

#include "cnf/option.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    fuzz::guarded([&] {
        std::istringstream in(bytes);
        option o(in, "./");
    });
    const std::string dir = fuzz::crfFolder("crf-thetatau");
    fuzz::scratch().write("option.txt", bytes);
    fuzz::crfRun(dir, dir + "/2drp1.pretag");
    return 0;
}
