// The profile the ESP_NEW burial term reads from the protein's .psp file
// (its rows after the header), with the example's network file, and the
// energies it gives along the chain.
#include "FuzzSupport.h"

#include "driver/ProteinInputs.h"
#include "potentials/NewESPEnergy.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        const std::vector<std::string> profile = readProfileBlocks(in);
        NewESPEnergy term;
        term.Init(fuzz::example("config/new_esp.cfg"), profile, fuzz::null(), "fuzz.psp");
        const int n = static_cast<int>(profile.size());
        for (int res : {-1, 0, 1, 2, n / 2, n - 3, n - 2, n})
            for (double rg : {9.0, 20.0, 35.5, std::numeric_limits<double>::quiet_NaN()})
                for (int count : {0, 1, 12, 21}) term.Energy(res, rg, count);
    });
    return 0;
}
