// The run configuration file and the typed lookups the driver makes of it.
#include "FuzzSupport.h"

#include "driver/newconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    fuzz::guarded([&] {
        std::istringstream in(fuzz::text(data, size));
        Config c;
        c.readConfiguration(in);
        std::string s;
        double d = 0;
        int i = 0;
        bool b = false;
        for (const auto& entry : c.entries()) {
            c.getValue(entry.first, &s);
            c.getValue(entry.first, &d);
            c.getValue(entry.first, &i);
            c.getValue(entry.first, &b);
        }
    });
    return 0;
}
