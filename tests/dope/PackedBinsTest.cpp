// Packed bins read back the values given, bit for bit, whatever the row
// length, and say so when the values are too many to index.
#include "potentials/dope/PackedBins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

// Compares doubles by their stored pattern, since == would call 0.0 and -0.0 equal and a NaN
// unequal to itself.
std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Expects values row after row, so bin b of row r is values[r * nBins + b]. A failed ASSERT_EQ
// leaves this helper only; the calling test carries on with its next statement.
void expectSameBits(const PackedBins& p, const std::vector<double>& values, std::size_t rows, int nBins) {
    for (std::size_t r = 0; r < rows; ++r) {
        const PackedBins::Row row = p.row(r);
        for (int b = 0; b < nBins; ++b)
            ASSERT_EQ(bits(row[b]), bits(values[r * nBins + b])) << "row " << r << " bin " << b;
    }
}

TEST(PackedBins, ValuesReadBackBitForBitAcrossRowLengths) {
    const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                              1.917, -1.917, 3.0};
    // The fixed seed makes each run draw the same values.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pick(0, 9), thousandths(-5000, 5000);
    struct Shape {
        std::size_t rows;
        int nBins;
    };
    // Rows shorter than, as long as and longer than a 32-bin line.
    for (const Shape s : {Shape{1, 1}, Shape{7, 30}, Shape{5, 32}, Shape{4, 33}, Shape{3, 70}, Shape{0, 30}}) {
        // For the shape with 0 rows this stays empty, and the bins must still report themselves
        // packed, with an empty palette.
        std::vector<double> values;
        for (std::size_t k = 0; k < s.rows * s.nBins; ++k)
            values.push_back(k % 3 == 0 ? special[pick(rng)] : thousandths(rng) / 1000.0);
        const PackedBins p(values.data(), s.rows, s.nBins);
        EXPECT_TRUE(p.packed());
        EXPECT_EQ(p.rows(), s.rows);
        // Keyed by bit pattern, so 0.0 and -0.0 count as two palette entries and NaNs, which have
        // no order as doubles, can be counted too.
        std::set<std::uint64_t> distinct;
        for (double v : values) distinct.insert(bits(v));
        EXPECT_EQ(p.palette().size(), distinct.size()) << s.nBins;
        expectSameBits(p, values, s.rows, s.nBins);
    }
}

TEST(PackedBins, TooManyDistinctValuesAreNotPacked) {
    for (const std::size_t distinct : {std::size_t(65536), std::size_t(65537)}) {
        const int nBins = 64;
        // Rounded up to whole rows: 65536 values fill 1024 rows exactly, while 65537 need 1025 and
        // leave 63 bins of filler.
        const std::size_t rows = (distinct + nBins - 1) / nBins;
        std::vector<double> values(rows * nBins, 0.5);
        // The filler 0.5 is also the value at k = 30 (30 * 0.25 - 7), so it adds no distinct value
        // to the count.
        for (std::size_t k = 0; k < distinct; ++k) values[k] = static_cast<double>(k) * 0.25 - 7.0;
        const PackedBins p(values.data(), rows, nBins);
        EXPECT_EQ(p.packed(), distinct <= 65536) << distinct;
        if (p.packed())
            expectSameBits(p, values, rows, nBins);
        else
            EXPECT_TRUE(p.palette().empty());
    }
}

TEST(PackedBins, ARowReadsThroughAMappedPalette) {
    const std::vector<double> values = {1.0, -2.0, 1.0, 4.0, -2.0, -8.0};
    const PackedBins p(values.data(), 2, 3);
    ASSERT_TRUE(p.packed());
    // Keeps one entry per palette entry in the same order, because a row finds its values by
    // position: row 1, given as 4, -2, -8, reads 4, -1, -4.
    std::vector<double> halved;
    for (double v : p.palette()) halved.push_back(v < 0.0 ? v / 2.0 : v);
    for (std::size_t r = 0; r < 2; ++r)
        for (int b = 0; b < 3; ++b) {
            const double v = values[r * 3 + b];
            EXPECT_EQ(p.row(r, halved.data())[b], v < 0.0 ? v / 2.0 : v);
        }
}

}  // namespace
