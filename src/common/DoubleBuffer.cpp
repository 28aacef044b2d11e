/*
 * Holds an array of doubles either on the C heap or, from kMappedBytes up, in an anonymous mapping
 * aligned for huge pages. mMapped is the mapping's length in bytes and 0 for a heap block, so it
 * also decides how the block is resized and released. Elements gained by construction or resize
 * read as zero, while reallocate moves values without clearing new room.
 */
#include "common/DoubleBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

const std::size_t kHuge = std::size_t(1) << 21;

std::size_t pageSize() {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// bytes (whole pages) of zeros at a huge-page boundary.
double* mapAligned(std::size_t bytes) {
    // One extra huge page guarantees an aligned start inside the mapping. For 4 MiB mapped at 5
    // MiB, the start is 6 MiB, and 1 MiB is cut off at either end.
    void* p = mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = roundUp(base, kHuge);
    if (start > base) munmap(p, start - base);
    const std::uintptr_t end = start + bytes, mappedEnd = base + bytes + kHuge;
    if (mappedEnd > end) munmap(reinterpret_cast<void*>(end), mappedEnd - end);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);  // a hint: without it, small pages
    return reinterpret_cast<double*>(start);
}

}  // namespace

DoubleBuffer::DoubleBuffer(std::size_t n) {
    if (n == 0) return;
    if (n * sizeof(double) >= kMappedBytes) {
        // mSize is still 0, so nothing is copied, and fresh anonymous pages already read as zero.
        reallocate(n);
        mSize = n;
        return;
    }
    mData = static_cast<double*>(std::calloc(n, sizeof(double)));
    if (!mData) throw std::bad_alloc();
    mSize = mCapacity = n;
}

DoubleBuffer::DoubleBuffer(const DoubleBuffer& other) {
    reserve(other.mSize);
    if (other.mSize) std::memcpy(mData, other.mData, other.mSize * sizeof(double));
    mSize = other.mSize;
}

void DoubleBuffer::swap(DoubleBuffer& other) noexcept {
    std::swap(mData, other.mData);
    std::swap(mSize, other.mSize);
    std::swap(mCapacity, other.mCapacity);
    std::swap(mMapped, other.mMapped);
}

void DoubleBuffer::resize(std::size_t n) {
    reserve(n);
    // Shrinking keeps the old values in memory, so growing again must clear them.
    if (n > mSize) std::memset(mData + mSize, 0, (n - mSize) * sizeof(double));
    mSize = n;
}

void DoubleBuffer::reallocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(double);
    // A buffer once mapped stays mapped here, even below the limit. If realloc fails, the old
    // block is still owned and intact.
    if (bytes < kMappedBytes && !mMapped) {
        void* p = std::realloc(mData, bytes);
        if (!p) throw std::bad_alloc();
        mData = static_cast<double*>(p);
        mCapacity = n;
        return;
    }
    // Whole huge pages: a tail in small pages would cost a fault per 4 kB.
    // Room never written costs nothing, and trimming gives back what the
    // values do not fill.
    const std::size_t mapped = roundUp(bytes, kHuge);
    double* data = mapAligned(mapped);
    if (mSize) std::memcpy(data, mData, std::min(mSize, n) * sizeof(double));
    // The old block goes only after the copy; a failed mapping throws earlier and leaves the
    // buffer unchanged.
    release();
    mData = data;
    mMapped = mapped;
    mCapacity = n;
}

void DoubleBuffer::shrinkToFit() {
    if (mSize == 0) {
        release();
        mData = nullptr;
        mCapacity = mMapped = 0;
        return;
    }
    if (!mMapped) {
        if (mCapacity > mSize) reallocate(mSize);
        return;
    }
    // Unmapping the tail moves nothing.
    const std::size_t keep = roundUp(mSize * sizeof(double), pageSize());
    if (keep < mMapped) munmap(reinterpret_cast<char*>(mData) + keep, mMapped - keep);
    // release unmaps mMapped bytes, so the length must follow the trimming.
    mMapped = keep;
    mCapacity = mSize;
}

void DoubleBuffer::release() noexcept {
    if (mMapped)
        munmap(mData, mMapped);
    else
        std::free(mData);
}
