// The fragment library, read with the example's shape (70 fragments of 5)
// and with small and empty shapes.
#include "FuzzSupport.h"

#include "driver/ProteinInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    const int shapes[][2] = {{70, 5}, {3, 2}, {0, 0}, {1, 1}};
    for (const auto& shape : shapes) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            readFragmentLibrary(in, "fuzz.lib", shape[0], shape[1]);
        });
    }
    return 0;
}
