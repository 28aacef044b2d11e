// A DOPE-family atom-pair table, read both ways, then looked up.
#include "FuzzSupport.h"

#include "potentials/dope/DopeTable.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (bool symmetric : {false, true}) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            bool toEnd = false;
            const auto table = DopeTable::read(in, "fuzz.par", 30, symmetric, 37, fuzz::null(), &toEnd);
            const int ka = table->kind("ALA", "CA");
            const int kb = table->kind("GLY", "N");
            for (double d : {0.1, 0.7, 3.0, 14.9, 15.0, 40.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
                table->energy(ka, kb, d, 15.0);
                table->energy(kb, ka, d, 15.0);
                table->energy(ka, ka, d, 15.0);
            }
        });
    }
    return 0;
}
