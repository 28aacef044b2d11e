// The Ossel model's PDB reader, and writing back what it read.
#include "FuzzSupport.h"

#include "potentials/protein.h"
#include "potentials/restype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    initPRtypes(0);
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        OsselProtein p;
        p.rdpdb(in, "fuzz.pdb");
        p.initneib();
        std::ostringstream out;
        p.wrpdb(out, "fuzz-out.pdb");
    });
    return 0;
}
