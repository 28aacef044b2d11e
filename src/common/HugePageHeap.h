// The process heap's growth in huge pages.
//
// On a virtual machine the first touch of each 4 kB page costs a trap out of
// the guest (15-60 µs measured here): a run's set-up, which fills a few
// megabytes of maps, feature lists and tables, paid more for its page faults
// than for its reading. A huge page costs one such trap for 2 MB.
#pragma once

#include <cstddef>

// Grows the heap by reserve bytes at once (address space only: a page costs
// memory once it is touched), advises the system to back it with huge pages,
// and lets later allocations, large blocks included, start at a huge-page
// boundary no page of which was touched before (one touched page would keep
// its 2 MB in small pages). Call it first thing in main; later calls do
// nothing. Where the heap does not grow by brk (a sanitizer's or another
// allocator, a refused brk) it changes nothing. True when the heap is set up.
bool useHugePageHeap(std::size_t reserve = std::size_t(64) << 20);
