// The phi/psi (and one-angle) cluster file.
#include "FuzzSupport.h"

#include "structure/PhiPsiCluster.h"

// Builds the clusters from the input, then looks up indices -1 to 300 under one guard, so the
// first throw skips the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        PhiPsiCluster clusters(in, "fuzz-clusters.txt", fuzz::null());
        for (int i = -1; i <= 300; ++i) (void)clusters.getClusters(i);
    });
    return 0;
}
