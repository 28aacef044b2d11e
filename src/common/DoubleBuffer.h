// A growable array of doubles for tables read from files. A table file read
// straight into one becomes the table without a copy: trimming it gives
// back the room its values did not fill without moving them.
//
// Arrays of 2 MB and more are mapped apart, in whole huge pages where the
// system gives them: the first touch of each 4 kB page is the dearest part
// of loading a large table (tens of microseconds on a virtual machine), and
// a huge page is touched once for 512 of them. A huge page is zeroed whole
// when first touched, so room is best reserved close to what is filled, and
// trimmed once filled: trimming gives back the pages past the values.
#pragma once

#include <cstddef>

class DoubleBuffer {
public:
    DoubleBuffer() = default;
    // n zeros. Fresh pages from the system are zero already and stay
    // untouched until written.
    explicit DoubleBuffer(std::size_t n);
    DoubleBuffer(const DoubleBuffer& other);
    DoubleBuffer(DoubleBuffer&& other) noexcept { swap(other); }
    DoubleBuffer& operator=(DoubleBuffer other) noexcept {
        swap(other);
        return *this;
    }
    ~DoubleBuffer() { release(); }

    void swap(DoubleBuffer& other) noexcept;

    std::size_t size() const { return mSize; }
    std::size_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    double* data() { return mData; }
    const double* data() const { return mData; }
    double& operator[](std::size_t i) { return mData[i]; }
    const double& operator[](std::size_t i) const { return mData[i]; }

    void reserve(std::size_t n) {
        if (n > mCapacity) reallocate(n);
    }
    void push_back(double v) {
        if (mSize == mCapacity) reallocate(mCapacity ? 2 * mCapacity : 16);
        mData[mSize++] = v;
    }
    // Growing fills with zeros; shrinking keeps the room.
    void resize(std::size_t n);
    void clear() { mSize = 0; }
    // Gives back the room past the values.
    void shrinkToFit();

    // Arrays of at least this many bytes are mapped apart.
    static constexpr std::size_t kMappedBytes = std::size_t(1) << 21;

private:
    void reallocate(std::size_t n);
    void release() noexcept;

    double* mData = nullptr;
    std::size_t mSize = 0, mCapacity = 0;
    std::size_t mMapped = 0;  // bytes mapped apart; 0 for memory from malloc
};
