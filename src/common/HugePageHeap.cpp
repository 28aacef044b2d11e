#include "common/HugePageHeap.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TESSARIN_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSARIN_SANITIZED_HEAP 1
#endif

#if defined(__GLIBC__) && !defined(TESSARIN_SANITIZED_HEAP)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::uintptr_t kHuge = std::uintptr_t(1) << 21;

std::uintptr_t programBreak() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

// glibc's settings, for a heap that did not grow as expected.
void defaultSettings() {
    mallopt(M_TOP_PAD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace

bool useHugePageHeap(std::size_t reserve) {
    static const bool done = [reserve] {
        // Blocks up to 32 MB (glibc's largest threshold) come from the heap
        // as well, not each from a mapping of its own in small pages. The top
        // of the heap is never given back: grown again, it would be memory
        // without the advice.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, -1);
        mallopt(M_TOP_PAD, static_cast<int>(reserve < INT_MAX ? reserve : INT_MAX));
        const std::uintptr_t before = programBreak();
        char* probe = static_cast<char*>(std::malloc(kHuge));
        const std::uintptr_t after = programBreak();
        mallopt(M_TOP_PAD, 128 * 1024);  // growth past the reserve in the usual steps

        // The probe was carved from the top of the heap and made it grow;
        // the growth wrote the new top's header just past it, inside the
        // huge page that holds at + kHuge. From the next one on, no page has
        // been touched.
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(probe);
        const std::uintptr_t touched = (at + kHuge) & ~(kHuge - 1);
        const std::uintptr_t clean = touched + kHuge, end = after & ~(kHuge - 1);
        if (!probe || after <= before || at > before || clean >= end) {
            std::free(probe);
            defaultSettings();
            return false;
        }
        madvise(reinterpret_cast<void*>(clean), end - clean, MADV_HUGEPAGE);
        // Stretched up to the first untouched huge page (in place: the top
        // follows it) and kept for the life of the process, the probe makes
        // every later allocation start there. Its pages stay untouched: it
        // costs address space, not memory.
        static void* const kept = std::realloc(probe, clean - at - 64);
        return kept != nullptr;
    }();
    return done;
}

#else

bool useHugePageHeap(std::size_t) { return false; }

#endif
