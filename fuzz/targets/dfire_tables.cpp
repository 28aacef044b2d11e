// dDFIRE's atom-kind file ("amino.dat") and pair-count table ("dfire.1"):
// the input stands in for each beside the example's other file.
#include "FuzzSupport.h"

#include "potentials/dDFIRE.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    fuzz::guarded([&] {
        dDFIRE term;
        dDFIRETables tables;
        std::istringstream kinds(bytes);
        term.rdpolar(kinds, "amino.dat", tables);
        std::ifstream counts(fuzz::example("config/dfire.1"));
        term.initEobs(counts, "dfire.1", tables);
    });
    fuzz::guarded([&] {
        dDFIRE term;
        dDFIRETables tables;
        std::ifstream kinds(fuzz::example("config/amino.dat"));
        term.rdpolar(kinds, "amino.dat", tables);
        std::istringstream counts(bytes);
        term.initEobs(counts, "dfire.1", tables);
    });
    return 0;
}
