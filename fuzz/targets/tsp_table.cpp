// The torsion grids of the TSP term, read in each mode at two grid sizes,
// and looked up over the angle plane.
#include "FuzzSupport.h"

#include "potentials/TSP1Energy.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int mode : {1, 2, 3})
        for (int n : {36, 1}) {
            fuzz::guarded([&] {
                std::istringstream in(bytes);
                const auto grids = TSP1Energy::read(in, "tsp.par", mode, n, fuzz::null());
                (void)grids;
            });
        }
    fuzz::guarded([&] {
        TSP1Energy term;
        const std::string path = fuzz::scratch().write("tsp.par", bytes);
        term.LoadFromFile(path, 1, fuzz::null());
        for (int code : {-1, 0, 7, 19, 20})
            for (double angle : {-540.0, -180.0, -0.5, 0.0, 179.9, 180.0, 720.0, nan})
                term.Energy(code, code, code, angle, -angle);
    });
    return 0;
}
