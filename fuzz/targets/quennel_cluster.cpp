// quennel's decoy-clustering score matrix.
#include "FuzzSupport.h"

#include "ClusterList.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        ClusterMatrix matrix;
        matrix.read(in, "fuzz.matrix");
        const auto& decoys = matrix.decoys();
        // The pairwise loop grows with the square of the decoy count, so the cap holds it to 64 x
        // 64 = 4096 lookups; an empty matrix gives none.
        const std::size_t n = std::min<std::size_t>(decoys.size(), 64);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c) matrix.at(decoys[r].id, decoys[c].id);
    });
    return 0;
}
