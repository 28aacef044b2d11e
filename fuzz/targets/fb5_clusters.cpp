// The FB5 cluster file, and a draw and a density from every cluster it
// gives (the Kent parameters go straight into GSL's Bessel functions).
#include "FuzzSupport.h"

#include "structure/FB5Cluster.h"
#include "structure/GslErrorHandler.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    installGslErrorHandler();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        FB5Cluster clusters(in, "fuzz-fb5.txt");
        srand48(1);
        for (int i = 0; i < clusters.getNumClusters() && i < 64; ++i) {
            fuzz::guarded([&] {
                double v[3];
                clusters.sample(v, i);
                clusters.getProb(1.5, 0.5, i);
            });
        }
    });
    return 0;
}
