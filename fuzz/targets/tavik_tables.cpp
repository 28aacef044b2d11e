// The Tavik contact, distance-bin and contact-profile tables.
#include "FuzzSupport.h"

#include "scoring/TavikTables.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietStandardStreams();
    const std::string bytes = fuzz::text(data, size);
    // The table is taken by reference, so the reader fills the caller's object, while every call
    // opens a new stream at the start of the bytes.
    auto read = [&](auto reader, auto& table) {
        fuzz::guarded([&] {
            std::istringstream in(bytes);
            reader(in, table);
        });
    };
    auto contact = std::make_unique<TavikContactTable>();
    read(readTavikContactTable, *contact);
    auto e13 = std::make_unique<TavikE13Table>();
    // The reader is a template, so its table type must be spelled out: an auto parameter cannot
    // deduce it from the bare name.
    read(readTavikBinTable<TavikE13Table>, *e13);
    auto e14 = std::make_unique<TavikE14Table>();
    read(readTavikBinTable<TavikE14Table>, *e14);
    auto e15 = std::make_unique<TavikE15Table>();
    read(readTavikBinTable<TavikE15Table>, *e15);
    auto profile = std::make_unique<TavikProfileTable>();
    read(readTavikProfileTable, *profile);
    return 0;
}
