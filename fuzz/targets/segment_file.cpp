// The refinement segment file and the segments it marks on a model.
#include "FuzzSupport.h"

#include "driver/SegmentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        const SegmentAlignment alignment = readSegmentFile(in, fuzz::null());
        // The alignment is read once and applied to models of different lengths. Bonds and
        // segments are rebuilt for each length, so no run starts from another's result; with 0
        // residues the bond vector is empty.
        for (int residues : {0, 1, 34, 200}) {
            fuzz::guarded([&] {
                std::vector<double> bonds(static_cast<std::size_t>(residues), 3.8);
                std::vector<std::pair<int, int>> segments;
                applySegments(alignment.first, residues, "fuzz.pir", bonds, segments, fuzz::null());
            });
        }
    });
    return 0;
}
