#include "potentials/dope/PackedBins.h"

#include <cstring>

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

}  // namespace

PackedBins::PackedBins(const double* values, std::size_t rows, int nBins) : mRows(rows) {
    const std::size_t bins = nBins > 0 ? static_cast<std::size_t>(nBins) : 0;
    const std::size_t lineBins = sizeof(Line) / sizeof(std::uint16_t);
    mStride = (bins + lineBins - 1) / lineBins * lineBins;
    const std::size_t lines = rows * mStride / lineBins;
    mIndex.assign(lines, Line());

    // Distinct values by their bits (so -0, 0 and every NaN keep theirs), by
    // open addressing; slot value 0 is empty, else the palette index + 1.
    constexpr std::size_t kLimit = std::size_t(1) << 16;
    const std::size_t slots = kLimit * 4;
    std::vector<std::uint32_t> slot(slots, 0);
    std::uint16_t* index = mIndex.empty() ? nullptr : mIndex.data()->bins;
    mPacked = true;
    for (std::size_t r = 0; r < rows && mPacked; ++r)
        for (std::size_t b = 0; b < bins; ++b) {
            const double v = values[r * bins + b];
            const std::uint64_t key = bitsOf(v);
            std::size_t s = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 46) & (slots - 1);
            while (slot[s] != 0 && bitsOf(mPalette[slot[s] - 1]) != key) s = (s + 1) & (slots - 1);
            if (slot[s] == 0) {
                if (mPalette.size() == kLimit) {
                    mPacked = false;
                    break;
                }
                mPalette.push_back(v);
                slot[s] = static_cast<std::uint32_t>(mPalette.size());
            }
            index[r * mStride + b] = static_cast<std::uint16_t>(slot[s] - 1);
        }
    if (mPacked) {
        mPalette.shrink_to_fit();
        return;
    }
    std::vector<Line>().swap(mIndex);
    std::vector<double>().swap(mPalette);
    mStride = bins;
    mValues.assign(values, values + rows * bins);
}

std::size_t PackedBins::memoryBytes() const {
    return sizeof *this + mIndex.capacity() * sizeof(Line) + mPalette.capacity() * sizeof(double) +
           mValues.capacity() * sizeof(double);
}
