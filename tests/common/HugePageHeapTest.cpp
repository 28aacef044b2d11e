// Blocks allocated after the heap is set up lie in memory advised for huge
// pages, and where the system gives huge pages, touching megabytes of them
// takes a fault per 2 MB instead of one per 4 kB (the kernel's own counts).
#include "common/HugePageHeap.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

// The "VmFlags" line of the mapping that holds p, from /proc/self/smaps.
std::string flagsOfMappingHolding(const void* p) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long begin = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> begin >> dash >> end && dash == '-') {
            inside = begin <= at && at < end;
            continue;
        }
        if (inside && line.compare(0, 8, "VmFlags:") == 0) return line;
    }
    return "";
}

std::string firstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

long counter(const std::string& name) {
    std::ifstream in("/proc/vmstat");
    std::string key;
    long value = 0;
    while (in >> key >> value)
        if (key == name) return value;
    return -1;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

TEST(HugePageHeap, LaterBlocksLieInAdvisedMemoryAndFaultPerHugePage) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator has its own heap";
    ASSERT_TRUE(useHugePageHeap());
    EXPECT_TRUE(useHugePageHeap());  // a second call keeps what the first set up

    // 8 MB of small blocks, the first after the set-up: 2048 small pages, or
    // four or five huge ones if no page of them was touched before.
    const std::string mode = firstLine("/sys/kernel/mm/transparent_hugepage/enabled");
    const bool huge = !mode.empty() && mode.find("[never]") == std::string::npos;
    const long fallbacksBefore = counter("thp_fault_fallback");
    const long faultsBefore = minorFaults();
    std::vector<char*> small;
    for (int i = 0; i < 8 * 1024; ++i) {
        small.push_back(static_cast<char*>(std::malloc(1000)));
        small.back()[0] = 1;
        small.back()[999] = 1;
    }
    const long faults = minorFaults() - faultsBefore;
    for (char* p : small) std::free(p);
    if (huge && counter("thp_fault_fallback") == fallbacksBefore) {
        EXPECT_LT(faults, 64);
    }

    // Blocks carved from the top (small ones may reuse chunks freed before),
    // and large ones, which would otherwise get mappings of their own.
    std::vector<std::pair<char*, std::size_t>> blocks;
    for (std::size_t size : {100000u, 1u << 20, 3u << 20})
        for (int k = 0; k < 3; ++k) {
            char* p = static_cast<char*>(std::malloc(size));
            ASSERT_NE(p, nullptr);
            std::memset(p, static_cast<int>(size + k) & 0x7f, size);
            blocks.push_back({p, size});
        }
    // (The first block's first bytes lie just before the advised memory.)
    for (const auto& [p, size] : blocks) {
        SCOPED_TRACE(size);
        const std::string flags = flagsOfMappingHolding(p + size - 1);
        EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    }
    int wrong = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (std::size_t i = 0; i < blocks[b].second; i += 4093)
            wrong += blocks[b].first[i] != (static_cast<int>(blocks[b].second + b % 3) & 0x7f);
    EXPECT_EQ(wrong, 0);
    for (const auto& block : blocks) std::free(block.first);
}
