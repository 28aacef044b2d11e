// Whole PDB models through BALL: the refinement (and merge) model and the
// native structure. BALL reads from a path, so the input goes to a file.
#include "FuzzSupport.h"

#include "structure/PdbModelReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string path = fuzz::scratch().write("model.pdb", fuzz::text(data, size));
    fuzz::guarded([&] {
        std::vector<RESIDUE> backbone;
        std::vector<BALL::TVector2<float>> angles;
        GetConformation(path, backbone, angles, fuzz::null());
    });
    fuzz::guarded([&] {
        std::vector<BALL::TVector3<float>> native;
        int start = 0;
        readNativeConformation(path, native, start, fuzz::null());
    });
    return 0;
}
