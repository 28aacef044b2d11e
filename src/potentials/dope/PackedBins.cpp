/*
 * Stores a table of doubles as 16-bit indices into a palette of its distinct values, without
 * rounding. The constructor does all the work in one pass, using a temporary hash table to find
 * the palette index of each value. If the values need more than 65536 palette entries, it gives
 * up, frees both arrays and leaves mPacked false, so callers must check that before reading rows.
 */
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
    const std::size_t lineBins = kLineBytes / sizeof(std::uint16_t);
    // Rounds each row up to whole lines: with 32 indices to a line, 60 bins would take 64. The
    // padding keeps index 0.
    mStride = (bins + lineBins - 1) / lineBins * lineBins;
    mIndex.assign(rows * mStride, 0);

    // Distinct values by their bits (so -0, 0 and every NaN keep theirs), by
    // open addressing, kept at most half full; a slot's number is 0 when
    // empty, else the palette index + 1.
    constexpr std::size_t kLimit = std::size_t(1) << 16;
    struct Slot {
        std::uint64_t key;
        std::uint32_t number;
    };
    int slotBits = 10;
    std::vector<Slot> slot(std::size_t(1) << slotBits, Slot{0, 0});
    const auto find = [&](std::uint64_t key) {
        const std::size_t mask = slot.size() - 1;
        // The product's top bits choose the slot, so the shift must follow slotBits as the table
        // grows. Probing ends because at least half the slots are empty.
        std::size_t s = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - slotBits));
        while (slot[s].number != 0 && slot[s].key != key) s = (s + 1) & mask;
        return s;
    };
    std::uint16_t* index = mIndex.data();
    mPacked = true;
    // Neighbouring bins often hold the same value.
    std::uint64_t lastKey = 0;
    std::uint16_t lastIndex = 0;
    // Without this flag, a first value whose bits are all 0 would match the initial lastKey and
    // never enter the palette.
    bool last = false;
    for (std::size_t r = 0; r < rows && mPacked; ++r)
        for (std::size_t b = 0; b < bins; ++b) {
            const double v = values[r * bins + b];
            const std::uint64_t key = bitsOf(v);
            if (!last || key != lastKey) {
                std::size_t s = find(key);
                if (slot[s].number == 0) {
                    // Tested before adding, so the last index given is 65535, the largest that 16
                    // bits hold.
                    if (mPalette.size() == kLimit) {
                        mPacked = false;
                        break;
                    }
                    mPalette.push_back(v);
                    slot[s] = Slot{key, static_cast<std::uint32_t>(mPalette.size())};
                    // The 513th value doubles the first 1024 slots. Positions change with the
                    // size, so the palette is entered again and the slot of key looked up anew.
                    if (2 * mPalette.size() > slot.size()) {
                        ++slotBits;
                        slot.assign(std::size_t(1) << slotBits, Slot{0, 0});
                        for (std::size_t p = 0; p < mPalette.size(); ++p) {
                            const std::uint64_t k = bitsOf(mPalette[p]);
                            slot[find(k)] = Slot{k, static_cast<std::uint32_t>(p + 1)};
                        }
                        s = find(key);
                    }
                }
                last = true;
                lastKey = key;
                lastIndex = static_cast<std::uint16_t>(slot[s].number - 1);
            }
            index[r * mStride + b] = lastIndex;
        }
    if (mPacked) {
        mPalette.shrink_to_fit();
        return;
    }
    // Swapping releases the memory of the partial result, which clear() would keep.
    decltype(mIndex)().swap(mIndex);
    std::vector<double>().swap(mPalette);
}

std::size_t PackedBins::memoryBytes() const {
    return sizeof *this + mIndex.capacity() * sizeof(std::uint16_t) + mPalette.capacity() * sizeof(double);
}
