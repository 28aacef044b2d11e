// The Ossel model's residue template file ("aa20.int" form).
#include "FuzzSupport.h"

#include "potentials/restype.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        std::vector<Restype> table;
        readResidueTemplates(in, table);
    });
    return 0;
}
