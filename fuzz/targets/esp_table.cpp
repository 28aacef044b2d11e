// The burial table of the ESP term, and its lookups over names, counts
// and radii.
#include "FuzzSupport.h"

#include "potentials/ESPEnergy.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        ESPEnergy term;
        const auto table = ESPEnergy::read(in, "esp.par", fuzz::null());
        (void)table;
        for (const char* name : {"ALA", "VAL", "XYZ", ""})
            for (int n : {-1, 0, 1, 25, 26})
                for (double rg : {-1.0, 0.0, 9.0, 20.5, 35.9, 1e300, std::numeric_limits<double>::quiet_NaN()})
                    term.Energy(name, n, rg, fuzz::null());
    });
    return 0;
}
