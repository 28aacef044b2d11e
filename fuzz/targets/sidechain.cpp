// The side-chain centre table "sidechain.comm".
#include "FuzzSupport.h"

#include "structure/SideChainCenters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        // The table is local to the guarded call, so each input fills an empty one and leaves
        // nothing behind.
        mapSideChainCenter centers;
        ReadSideChainComm(in, "sidechain.comm", centers);
    });
    return 0;
}
