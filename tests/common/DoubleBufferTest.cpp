// The table buffer keeps its values through growth past the size it maps
// apart, trimming, copying and moving; zeros where it is made zero.
#include "common/DoubleBuffer.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(DoubleBuffer, KeepsItsValuesThroughGrowthTrimmingAndCopies) {
    const std::size_t mapped = DoubleBuffer::kMappedBytes / sizeof(double);
    for (std::size_t n : {std::size_t(1), std::size_t(1000), mapped - 1, mapped, 3 * mapped + 17}) {
        SCOPED_TRACE(n);
        DoubleBuffer b;
        for (std::size_t i = 0; i < n; ++i) b.push_back(0.5 * static_cast<double>(i) - 3.0);
        ASSERT_EQ(b.size(), n);
        b.reserve(2 * n + mapped);  // from malloc to mapped memory, or a larger mapping
        b.shrinkToFit();
        EXPECT_EQ(b.capacity(), n);
        const DoubleBuffer copy = b;
        DoubleBuffer moved = std::move(b);
        int differing = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double want = 0.5 * static_cast<double>(i) - 3.0;
            differing += copy[i] != want;
            differing += moved[i] != want;
        }
        EXPECT_EQ(differing, 0);
        moved.resize(n + 5);
        for (std::size_t i = n; i < n + 5; ++i) EXPECT_EQ(moved[i], 0.0);
        moved.resize(0);
        moved.shrinkToFit();
        EXPECT_EQ(moved.capacity(), 0u);
        EXPECT_EQ(moved.data(), nullptr);

        const DoubleBuffer zeros(n);
        int nonzero = 0;
        for (std::size_t i = 0; i < n; ++i) nonzero += zeros[i] != 0.0;
        EXPECT_EQ(nonzero, 0);
    }
}
