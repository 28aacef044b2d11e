// The Cα-only PDB reader.
#include "FuzzSupport.h"

#include "structure/SimPDB.h"

// Parses the input as a PDB stream and fetches its Cα result; a refused input still returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        SimPDB pdb(in, "fuzz.pdb");
        (void)pdb.getCAlpha();
    });
    return 0;
}
