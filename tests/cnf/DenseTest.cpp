/*
 * Exercises the dense vector and matrix types, then the mathlib product that combines them. The
 * type tests look at the raw buffers behind the elements, because whether assignment keeps or
 * replaces storage shows only in the addresses. The values are small integers and binary fractions
 * that doubles hold exactly, so plain equality is enough.
 */
#include "cnf/doublematrix.h"
#include "cnf/doublevector.h"
#include "cnf/mathlib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(doublevector, AssignmentReallocatesOnlyForAnotherLength) {
    const double a[] = {1.0, 2.0, 3.0};
    const double b[] = {4.0, 5.0, 6.0};
    doublevector v(3, a);
    const doublevector same(3, b);
    // The address is taken before the assignment: equal lengths must copy the elements into the
    // existing buffer, so pointers held by others stay valid.
    const double* before = v.vect.get();
    v = same;
    EXPECT_EQ(v.vect.get(), before);
    EXPECT_EQ(v[2], 6.0);

    const doublevector longer(5);
    v = longer;
    EXPECT_EQ(v.size(), 5);
    EXPECT_NE(v.vect.get(), longer.vect.get());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], 0.0);

    doublevector copy(v);  // a copy owns its elements
    copy[0] = 9.0;
    EXPECT_EQ(v[0], 0.0);
}

TEST(doublevector, SumsAndProducts) {
    EXPECT_EQ(doublevector(0).sum(), 0.0);
    const double a[] = {1.5, -2.0, 4.0};
    const double b[] = {2.0, 3.0, 0.5};
    doublevector v(3, a);
    EXPECT_EQ(v.sum(), 3.5);
    v.comp_mult(2.0);
    const doublevector w(3, b);
    // Both forms multiply in place, so the factors accumulate: -2.0 becomes -4.0 after the scalar
    // and -12.0 after the element 3.0.
    v.comp_mult(&w);
    EXPECT_EQ(v[0], 6.0);
    EXPECT_EQ(v[1], -12.0);
    EXPECT_EQ(v[2], 4.0);
    v = 0.25;
    EXPECT_EQ(v.sum(), 0.75);
}

TEST(doublematrix, AssignmentReallocatesOnlyForAnotherShape) {
    doublematrix m(2, 3);
    m = 1.0;
    const double* row0 = m.mtrx[0].get();
    doublematrix same(2, 3);
    same = 2.0;
    same.get(1, 2) = 7.0;
    m = same;
    EXPECT_EQ(m.mtrx[0].get(), row0);
    EXPECT_EQ(m.get(1, 2), 7.0);
    EXPECT_EQ(m.get(0, 0), 2.0);

    const doublematrix other(3, 2);
    m = other;
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.cols, 2);
    EXPECT_EQ(m.get(2, 1), 0.0);

    doublematrix copy(m);
    copy.get(0, 0) = 5.0;
    EXPECT_EQ(m.get(0, 0), 0.0);
}

TEST(mathlib, MultBothWays) {
    struct Case {
        int n;
        std::vector<std::vector<double>> m;
        std::vector<double> v;
        std::vector<double> plain;       // m v
        std::vector<double> transposed;  // v m
    };
    const std::vector<Case> cases = {
        {1, {{3.0}}, {2.0}, {6.0}, {6.0}},
        {2, {{1.0, 2.0}, {3.0, 4.0}}, {5.0, 6.0}, {17.0, 39.0}, {23.0, 34.0}},
        // Only the leading n x n block and n elements take part.
        {2, {{1.0, 2.0, 100.0}, {3.0, 4.0, 100.0}, {100.0, 100.0, 100.0}}, {5.0, 6.0, 100.0}, {17.0, 39.0},
         {23.0, 34.0}},
    };
    for (const Case& c : cases) {
        const int size = static_cast<int>(c.m.size());
        std::vector<const double*> rows;
        for (const auto& row : c.m) rows.push_back(row.data());
        const doublematrix m(size, size, rows.data());
        const doublevector v(size, c.v.data());
        for (int flag : {0, 1}) {
            doublevector out(size);
            // The fill of -1.0 marks elements the product must not write. In the third case size
            // is 3 and n is 2, so out[2] has to keep it.
            out = -1.0;
            // Flag 0 takes rows times the vector, 1*5 + 2*6 = 17; flag 1 takes columns, 1*5 + 3*6
            // = 23.
            mathlib::mult(c.n, &out, &m, &v, flag);
            const std::vector<double>& expected = flag ? c.transposed : c.plain;
            for (int i = 0; i < c.n; ++i) EXPECT_EQ(out[i], expected[static_cast<size_t>(i)]) << "flag " << flag;
            for (int i = c.n; i < size; ++i) EXPECT_EQ(out[i], -1.0);
        }
    }
}

}  // namespace
