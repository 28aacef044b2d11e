// The potentials' settings files, in every dialect, with a key of each kind.
#include "FuzzSupport.h"

#include "common/PotentialSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    for (const SettingsDialect* dialect :
         {&kEchoedSettings, &kQuietSettings, &kRawLineSettings, &kUnstrippedSettings, &kDopeBackSettings}) {
        // The variables, the key set and the stream are all built inside the loop, so each dialect
        // starts from the same defaults and reads the bytes from their beginning, with nothing
        // left over from the dialect before.
        fuzz::guarded([&] {
            bool flag = false;
            int number = 0;
            double real = 0;
            std::string text;
            SettingsKeys keys;
            keys.flag("normalize", flag).integer("n_bins", number).real("cutoff", real).text("file", text);
            std::istringstream in(bytes);
            readPotentialSettings(in, keys, *dialect, fuzz::null());
        });
    }
    return 0;
}
