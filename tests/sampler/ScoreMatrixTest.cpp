/*
 * Checks the bounds, sizing and row operations of a dense score matrix, and then addition of
 * numbers kept as logarithms. Failures are tested by their full message through fatalMessage,
 * which also demands status 1. Values compared with EXPECT_EQ are exact in binary; results of log
 * and exp get a tolerance.
 */
#include "SamplerTestUtil.h"

#include "common/ScoreMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using samplertest::fatalMessage;

TEST(ScoreMatrix, SizingWithZeroRowsOrColumnsIsFatal) {
    EXPECT_EQ(fatalMessage([] { ScoreMatrix m(0, 5); }), " ERROR: 0 rows; 5 cols.");
    ScoreMatrix m(2, 2);
    EXPECT_EQ(fatalMessage([&] { m.resize(3, 0); }), " ERROR: 3 rows; 0 cols.");
    // Negative sizes must be refused like zero, before they could turn into a huge allocation.
    EXPECT_EQ(fatalMessage([&] { m.resize(-1, 4); }), " ERROR: -1 rows; 4 cols.");
}

TEST(ScoreMatrix, AccessOutsideTheMatrixIsFatal) {
    ScoreMatrix m(2, 3);
    struct Case {
        int row, col;
        std::string message;
    };
    const std::vector<Case> cases = {
        {2, 0, "ERROR: ScoreMatrix 2 vs. 2; 0 vs. 3"},
        {0, 3, "ERROR: ScoreMatrix 0 vs. 2; 3 vs. 3"},
        {-1, 0, "ERROR: ScoreMatrix -1 vs. 2; 0 vs. 3"},
        {1, -2, "ERROR: ScoreMatrix 1 vs. 2; -2 vs. 3"},
    };
    for (const Case& c : cases) {
        // Reading, setting and adding must share one check, so all three are held to the same
        // message, which gives row against rows and then column against cols.
        EXPECT_EQ(fatalMessage([&] { m(c.row, c.col); }), c.message);
        EXPECT_EQ(fatalMessage([&] { m.set(c.row, c.col, 1.0); }), c.message);
        EXPECT_EQ(fatalMessage([&] { m.add(c.row, c.col, 1.0); }), c.message);
    }
    m(1, 2) = 4.0;  // the last valid cell
    EXPECT_EQ(m(1, 2), 4.0);
    // A default matrix is 0 by 0, so even cell (0, 0) is outside. Being const, it also covers
    // access without write permission.
    const ScoreMatrix empty;
    EXPECT_EQ(fatalMessage([&] { empty(0, 0); }), "ERROR: ScoreMatrix 0 vs. 0; 0 vs. 0");
}

TEST(ScoreMatrix, CellsAddFillAndResize) {
    ScoreMatrix m(2, 3);
    // add returns the cell's new value, not the old one or the amount added: 1.5 first, then 3.0.
    EXPECT_EQ(m.add(0, 0, 1.5), 1.5);
    EXPECT_EQ(m.add(0, 0, 1.5), 3.0);
    m.set(1, 1, -2.0);
    EXPECT_EQ(m(1, 1), -2.0);
    m.Fill(7.0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), 7.0);
    // Resizing to the size it already has must still clear the 7.0 left by Fill.
    m.resize(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), 0.0);
    m.resize(4, 1);
    EXPECT_EQ(m.rows, 4);
    EXPECT_EQ(m.cols, 1);
    EXPECT_EQ(m(3, 0), 0.0);
}

TEST(ScoreMatrix, RowNormalizeReturnsTheSumAndKeepsZeros) {
    ScoreMatrix m(3, 3);
    m(1, 1) = 2;
    m(1, 2) = 6;
    m(2, 0) = 9;  // rows are independent
    // The return value is the sum before scaling, 2 + 6 = 8, and the cells become 2/8 and 6/8.
    EXPECT_EQ(m.row_normalize(1), 8.0);
    EXPECT_EQ(m(1, 0), 0.0);
    EXPECT_EQ(m(1, 1), 0.25);
    EXPECT_EQ(m(1, 2), 0.75);
    // An all-zero row has no sum to divide by; it must return 0 and stay zero, where a plain
    // division would leave NaN in each cell.
    EXPECT_EQ(m.row_normalize(0), 0.0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m(0, c), 0.0);
    EXPECT_EQ(m(2, 0), 9.0);
    m.clearRow(2);
    EXPECT_EQ(m(2, 0), 0.0);
}

TEST(LogScore, LookupCutsOffAndAccumulates) {
    // The lookup stands for log(1 + exp(x)). At 60 the 1 is lost in double precision, so x itself
    // comes back; at -60 the result is cut to exactly 0.
    EXPECT_EQ(LogScore_LOOKUP(60), 60);
    EXPECT_EQ(LogScore_LOOKUP(-60), 0);
    EXPECT_NEAR(LogScore_LOOKUP(0), std::log(2.0), 1e-15);

    LogScore x = LogScore_ZERO;
    LogScore_PLUS_EQUALS(x, 3);
    EXPECT_EQ(x, 3);
    LogScore_PLUS_EQUALS(x, LogScore_ZERO);  // adding log 0 changes nothing
    EXPECT_EQ(x, 3);
    // Two equal terms double the sum, which adds log 2 in log space.
    x = 1;
    LogScore_PLUS_EQUALS(x, 1);
    EXPECT_NEAR(x, 1 + std::log(2.0), 1e-15);

    // Against the plain formula, in both argument orders.
    srand48(7);
    // Both values lie between -20 and 20, so exp cannot overflow in the plain formula. Swapping
    // the arguments covers the larger term arriving first as well as second.
    for (int i = 0; i < 200; ++i) {
        const double a = 40 * drand48() - 20, b = 40 * drand48() - 20;
        const double expected = std::log(std::exp(a) + std::exp(b));
        LogScore p = a, q = b;
        LogScore_PLUS_EQUALS(p, b);
        LogScore_PLUS_EQUALS(q, a);
        EXPECT_NEAR(p, expected, 1e-12);
        EXPECT_NEAR(q, expected, 1e-12);
    }
}
