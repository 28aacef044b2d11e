// The distance bins of a set of energy rows held as 16-bit indices into the
// distinct values the rows take: a quarter of the memory of the doubles, and
// a row of up to 32 bins in one 64-byte cache line. The pair loops of the
// DOPE terms look up tables of megabytes in random order, so the lines they
// miss, not the arithmetic, set their pace. A value read back is the value
// given, bit for bit. Rows taking more than 65536 distinct values are not
// packed: their readers keep to the doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class PackedBins {
public:
    // The bins of one row; a light handle, valid while the PackedBins lives.
    class Row {
    public:
        double operator[](int bin) const { return mPalette[mIndex[bin]]; }

    private:
        friend class PackedBins;
        const std::uint16_t* mIndex = nullptr;
        const double* mPalette = nullptr;
    };

    PackedBins() = default;
    // rows rows of nBins values, row r at values[r * nBins ...]; packed()
    // tells whether they could be.
    PackedBins(const double* values, std::size_t rows, int nBins);

    // Row r, when packed().
    Row row(std::size_t r) const { return row(r, mPalette.data()); }
    // Row r read through palette, a mapping of palette() value by value
    // (when packed()).
    Row row(std::size_t r, const double* palette) const {
        Row e;
        e.mIndex = mIndex.data() + r * mStride;
        e.mPalette = palette;
        return e;
    }
    // The distinct values, in the order of the indices (empty when not packed()).
    const std::vector<double>& palette() const { return mPalette; }
    std::size_t rows() const { return mRows; }
    bool packed() const { return mPacked; }
    std::size_t memoryBytes() const;

private:
    // A row starts on a cache line and takes whole lines.
    static constexpr std::size_t kLineBytes = 64;
    template <class T>
    struct LineAligned {
        using value_type = T;
        LineAligned() = default;
        template <class U>
        LineAligned(const LineAligned<U>&) {}
        T* allocate(std::size_t n) {
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(kLineBytes)));
        }
        void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(kLineBytes)); }
        friend bool operator==(const LineAligned&, const LineAligned&) { return true; }
        friend bool operator!=(const LineAligned&, const LineAligned&) { return false; }
    };

    std::size_t mRows = 0;
    std::size_t mStride = 0;  // bins from one row to the next
    bool mPacked = false;
    std::vector<std::uint16_t, LineAligned<std::uint16_t>> mIndex;  // rows * mStride indices
    std::vector<double> mPalette;                                   // the distinct values
};
