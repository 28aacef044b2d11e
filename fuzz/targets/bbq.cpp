// The BBQ table "BBQ.dat", and rebuilding a short chain from it (the
// records feed the kd-tree and the frames).
#include "FuzzSupport.h"

#include "structure/bbq.h"

namespace {

RESIDUE residue(const std::string& name, int seq, double x, double y, double z) {
    RESIDUE r;
    r.name = name;
    r.seq = seq;
    r.addAtom(makeAtom("CA", x, y, z));
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        BBQ table(in, "BBQ.dat");
        // A helix-like turn, with a glycine and a repeated Cα.
        std::vector<RESIDUE> chain = {residue("ALA", 0, 0, 0, 0),       residue("GLY", 1, 3.8, 0, 0),
                                      residue("SER", 2, 5.0, 3.6, 0),   residue("LEU", 3, 3.0, 5.0, 3.0),
                                      residue("LEU", 4, 3.0, 5.0, 3.0), residue("ALA", 5, 6.0, 7.0, 5.0)};
        table.generate(chain);
    });
    return 0;
}
