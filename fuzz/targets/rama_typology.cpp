// "RamaTypology.par" (read from a path, as the program does) and basin
// lookups over the whole angle plane.
#include "FuzzSupport.h"

#include "structure/RamaTypology.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string path = fuzz::scratch().write("RamaTypology.par", fuzz::text(data, size));
    fuzz::guarded([&] {
        RamaTypology typology;
        typology.LoadFromFile(path);
        for (double phi = -540; phi <= 540; phi += 90)
            for (double psi = -540; psi <= 540; psi += 90) typology.PhiPsiToRBasin(phi, psi);
    });
    return 0;
}
