// The network file of the ESP_NEW burial term (layout, weights, reference
// probabilities), with a fixed profile, and the energies it gives.
#include "FuzzSupport.h"

#include "potentials/NewESPEnergy.h"

#include <limits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string path = fuzz::scratch().write("new_esp.cfg", fuzz::text(data, size));
    const std::vector<std::string> profile(9, "10 0 5 0 0 0 0 20 0 0 0 0 0 0 0 0 0 0 0 65");
    fuzz::guarded([&] {
        NewESPEnergy term;
        term.Init(path, profile, fuzz::null(), "profile");
        for (int res = -1; res <= 9; ++res)
            for (double rg : {-1.0, 9.0, 20.0, 36.0, std::numeric_limits<double>::quiet_NaN()})
                for (int count : {-1, 0, 1, 20, 21, 1000}) term.Energy(res, rg, count);
    });
    return 0;
}
