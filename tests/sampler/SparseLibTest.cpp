/*
 * Tests a sparse matrix stored as coordinate triples, the row and column forms built from it, and
 * the sorting routines that work on its kind of index arrays. Entries may be inserted in any order
 * and more than once; internal_order then sorts them, adds up duplicates and rebuilds the row
 * pointers, and lookups and compressed views are tested only after that step. Random cases use
 * fixed seeds and are compared with a map, a dense table or std::sort.
 */
#include "sampler/sparselib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

using sparselib::CColMatrix;
using sparselib::CCoorMatrix;
using sparselib::CRowMatrix;
using sparselib::index_type;

namespace {

// There is one pointer more than there are rows, so that entry i + 1 also closes the last row.
std::vector<index_type> rowPointers(const CCoorMatrix<double>& m) {
    return {m.getPR(), m.getPR() + m.nrows() + 1};
}

}  // namespace

TEST(CCoorMatrix, OrderingSortsMergesAndBuildsRowPointers) {
    CCoorMatrix<double> m(4, 5, 8);
    m.insert(2, 3) = 1.5;
    m.insert(0, 1) = 2.0;
    // A second entry at (2, 3) must not replace the first: ordering merges them to 1.5 + 0.25 =
    // 1.75 and leaves two stored entries out of three inserts.
    m.insert(2, 3) = 0.25;
    EXPECT_FALSE(m.is_ordered());
    m.internal_order();
    EXPECT_TRUE(m.is_ordered());
    ASSERT_EQ(m.nnz(), 2u);
    EXPECT_EQ(m.getI()[0], 0u);
    EXPECT_EQ(m.getJ()[0], 1u);
    EXPECT_EQ(m.getA()[0], 2.0);
    EXPECT_EQ(m.getI()[1], 2u);
    EXPECT_EQ(m.getJ()[1], 3u);
    EXPECT_EQ(m.getA()[1], 1.75);
    // Row i owns the entries from pointer i up to pointer i + 1. Rows 1 and 3 are empty, which
    // shows as the repeated 1 and the repeated 2.
    EXPECT_EQ(rowPointers(m), (std::vector<index_type>{0, 1, 1, 2, 2}));
    EXPECT_EQ(m.upper_nnz(), 2u);
    EXPECT_EQ(m.lower_nnz(), 0u);
    EXPECT_EQ(m.diag_nnz(), 0u);

    EXPECT_EQ(m.position(2, 3), 1u);
    EXPECT_EQ(m.position(0, 1), 0u);
    // A missing cell gives the capacity, 8, and not the entry count. The value array holds a zero
    // at that index, so values can be read through position() without testing for a hit. Cell (3,
    // 0) covers a row with no entries at all.
    EXPECT_EQ(m.position(2, 4), 8u);
    EXPECT_EQ(m.position(3, 0), 8u);
    EXPECT_EQ(m.getA()[8], 0.0);

    CCoorMatrix<double> none(3, 3, 4);
    // Ordering a matrix without entries must still fill the row pointers, all with 0.
    none.internal_order();
    EXPECT_EQ(none.nnz(), 0u);
    EXPECT_EQ(rowPointers(none), (std::vector<index_type>{0, 0, 0, 0}));
}

TEST(CCoorMatrix, AssignmentOrdersAnUnorderedSource) {
    CCoorMatrix<double> source(3, 3, 4);
    source.insert(2, 0) = 1.0;
    source.insert(0, 2) = 2.0;
    source.insert(2, 0) = 3.0;
    CCoorMatrix<double> copy;
    // The source must stay as it was, so sorting and merging happen in the copy: (0, 2) comes
    // first with 2, then (2, 0) with 1 + 3 = 4.
    copy = source;
    EXPECT_FALSE(source.is_ordered());
    EXPECT_TRUE(copy.is_ordered());
    ASSERT_EQ(copy.nnz(), 2u);
    EXPECT_EQ(copy.getA()[0], 2.0);
    EXPECT_EQ(copy.getA()[1], 4.0);
    EXPECT_EQ(copy.lower_nnz(), 1u);
    EXPECT_EQ(copy.upper_nnz(), 1u);

    source.internal_order();
    CCoorMatrix<double> second;
    second = source;
    EXPECT_EQ(second.nnz(), 2u);
    // Copying an ordered source keeps its capacity, not just its two entries, so the index for
    // missing cells stays the same.
    EXPECT_EQ(second.max_nnz(), 4u);
    EXPECT_EQ(rowPointers(second), rowPointers(source));
    EXPECT_EQ(second.position(2, 0), 1u);
}

TEST(CCoorMatrix, EmptyReusesStorageAndRedimensionKeepsUnchangedVectors) {
    CCoorMatrix<double> m(3, 3, 4);
    m.insert(1, 1) = 1.0;
    m.internal_order();
    // The raw addresses are kept so that later checks can tell reused storage from a new
    // allocation, which equal contents could not show.
    const double* values = m.getA();
    const index_type* rows = m.getI();
    m.empty();
    EXPECT_EQ(m.nnz(), 0u);
    EXPECT_TRUE(m.is_ordered());  // empty leaves the flag
    m.insert(0, 2) = 5.0;
    EXPECT_EQ(m.getA(), values);
    EXPECT_EQ(rowPointers(m), (std::vector<index_type>{0, 0, 1, 1}));  // stale until ordered
    m.internal_order();
    EXPECT_EQ(rowPointers(m), (std::vector<index_type>{0, 1, 1, 1}));

    // The column count sizes none of the arrays checked here; with rows and capacity unchanged,
    // both must stay at their old addresses.
    m.new_dim(3, 7, 4);  // same lengths: storage kept
    EXPECT_EQ(m.getA(), values);
    EXPECT_EQ(m.getI(), rows);
    // The marker moves with the capacity, so the zero is now expected at index 9.
    m.new_dim(3, 3, 9);  // longer: reallocated, the end marker still 0
    EXPECT_EQ(m.max_nnz(), 9u);
    EXPECT_EQ(m.getA()[9], 0.0);
}

TEST(CCoorMatrix, InsertGrowsAFullMatrix) {
    CCoorMatrix<int> m(10, 10, 2);
    // The map keeps its keys by row and then column, the order internal_order has to produce, and
    // += merges repeated cells the same way. It can therefore be walked in step with the stored
    // entries.
    std::map<std::pair<index_type, index_type>, int> expected;
    srand48(3);
    for (int k = 0; k < 60; ++k) {
        const index_type i = static_cast<index_type>(drand48() * 10), j = static_cast<index_type>(drand48() * 10);
        // The value is written through the returned reference, so after a growth it must point
        // into the new arrays. Sixty inserts into room for two force growth more than once unless
        // the first step is already large.
        m.insert(i, j) = k;
        expected[{i, j}] += k;
    }
    EXPECT_GE(m.max_nnz(), 60u);
    m.internal_order();
    ASSERT_EQ(m.nnz(), expected.size());
    index_type k = 0;
    for (const auto& [ij, value] : expected) {
        EXPECT_EQ(m.getI()[k], ij.first);
        EXPECT_EQ(m.getJ()[k], ij.second);
        EXPECT_EQ(m.getA()[k], value);
        EXPECT_EQ(m.position(ij.first, ij.second), k);
        ++k;
    }
    EXPECT_EQ(m.getA()[m.max_nnz()], 0);
    // Cells never inserted must all report the capacity, which has grown since construction, so
    // the current max_nnz() is used.
    for (index_type i = 0; i < 10; ++i)
        for (index_type j = 0; j < 10; ++j)
            if (!expected.count({i, j})) {
                EXPECT_EQ(m.position(i, j), m.max_nnz());
            }
}

TEST(CompressedForms, RowAndColumnViewsOfAnOrderedMatrix) {
    // The capacity equals the number of entries, so the matrix is full and the zero marker sits
    // right after the last value. That is why four values are read from each view below.
    CCoorMatrix<double> m(3, 3, 3);
    m.insert(1, 2) = 3.0;
    m.insert(0, 2) = 1.0;
    m.insert(1, 0) = 2.0;
    m.internal_order();

    CRowMatrix<double> rows(m);
    // Row 0 holds one entry, row 1 holds two and row 2 none, giving 0, 1, 3, 3. Within row 1,
    // column 0 comes before column 2 although it was inserted later.
    EXPECT_EQ(std::vector<index_type>(rows.getR(), rows.getR() + 4), (std::vector<index_type>{0, 1, 3, 3}));
    EXPECT_EQ(std::vector<index_type>(rows.getJ(), rows.getJ() + 3), (std::vector<index_type>{2, 0, 2}));
    EXPECT_EQ(std::vector<double>(rows.getA(), rows.getA() + 4), (std::vector<double>{1.0, 2.0, 3.0, 0.0}));

    CColMatrix<double> cols;
    cols = m;
    // By column, the entry (1, 0) comes first, column 1 is empty, and column 2 holds rows 0 and 1,
    // so the values are reordered to 2, 1, 3.
    EXPECT_EQ(std::vector<index_type>(cols.getC(), cols.getC() + 4), (std::vector<index_type>{0, 1, 1, 3}));
    EXPECT_EQ(std::vector<index_type>(cols.getI(), cols.getI() + 3), (std::vector<index_type>{1, 0, 1}));
    EXPECT_EQ(std::vector<double>(cols.getA(), cols.getA() + 4), (std::vector<double>{2.0, 1.0, 3.0, 0.0}));
    EXPECT_EQ(cols.nnz(), 3u);
    EXPECT_EQ(cols.lower_nnz(), 1u);
    EXPECT_EQ(cols.upper_nnz(), 2u);
}

TEST(CompressedForms, ViewsMatchTheDenseMatrix) {
    // Unequal row and column counts make a mix-up of the two indices show.
    const index_type R = 13, C = 9;
    std::vector<std::vector<double>> dense(R, std::vector<double>(C, 0.0));
    CCoorMatrix<double> m(R, C, 40);
    srand48(11);
    for (int k = 0; k < 40; ++k) {
        const index_type i = static_cast<index_type>(drand48() * R), j = static_cast<index_type>(drand48() * C);
        // Values start at 1, so no stored entry is zero and none can hide as an empty cell of the
        // dense table. Sums of such small integers are exact in a double.
        const double a = 1 + k;
        m.insert(i, j) = a;
        dense[i][j] += a;
    }
    m.internal_order();
    CRowMatrix<double> rows(m);
    CColMatrix<double> cols(m);
    for (index_type i = 0; i < R; ++i) {
        std::vector<double> fromRows(C, 0.0);
        for (index_type e = rows.getR()[i]; e < rows.getR()[i + 1]; ++e) {
            // Strictly rising columns within a row prove both that the row is sorted and that no
            // duplicate survived.
            if (e > rows.getR()[i]) {
                EXPECT_LT(rows.getJ()[e - 1], rows.getJ()[e]);
            }
            fromRows[rows.getJ()[e]] = rows.getA()[e];
        }
        EXPECT_EQ(fromRows, dense[i]) << "row " << i;
    }
    for (index_type j = 0; j < C; ++j)
        for (index_type e = cols.getC()[j]; e < cols.getC()[j + 1]; ++e) {
            if (e > cols.getC()[j]) {
                EXPECT_LT(cols.getI()[e - 1], cols.getI()[e]);
            }
            // This visits stored entries only and would not notice a missing one. The count check
            // after the loop closes that gap, since the row view has already been matched against
            // the whole dense table.
            EXPECT_EQ(cols.getA()[e], dense[cols.getI()[e]][j]);
        }
    EXPECT_EQ(rows.nnz(), m.nnz());
    EXPECT_EQ(cols.nnz(), m.nnz());
}

TEST(QuickSort, AgreesWithStdSortOnRandomArrays) {
    srand48(5);
    // The sizes fall on both sides of 4, the last argument passed to each sort, and include an
    // empty array. A range of 2 allows just four distinct pairs, so large arrays are full of equal
    // keys.
    for (index_type n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 10u, 33u, 1000u})
        for (index_type range : {2u, 50u, 100000u}) {
            std::vector<index_type> I(n), J(n), K(n);
            std::vector<double> A(n);
            for (index_type k = 0; k < n; ++k) {
                I[k] = static_cast<index_type>(drand48() * range);
                J[k] = static_cast<index_type>(drand48() * range);
                // Each value is its original index, so every entry is unique and a value that
                // parts from its key can be detected.
                A[k] = k;
            }
            std::vector<std::tuple<index_type, index_type, double>> expected;
            for (index_type k = 0; k < n; ++k) expected.emplace_back(I[k], J[k], A[k]);
            std::sort(expected.begin(), expected.end());

            // Pairs with values: same keys in order, same (key, value) multiset.
            std::vector<index_type> i1 = I, j1 = J;
            std::vector<double> a1 = A;
            sparselib::QuickSortIJ(i1.data(), j1.data(), a1.data(), n, 4);
            std::vector<std::tuple<index_type, index_type, double>> got;
            for (index_type k = 0; k < n; ++k) {
                EXPECT_EQ(i1[k], std::get<0>(expected[k]));
                EXPECT_EQ(j1[k], std::get<1>(expected[k]));
                got.emplace_back(i1[k], j1[k], a1[k]);
            }
            // The order among entries with equal keys is left open, so the result is sorted once
            // more, values included, before it is compared as a whole.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, expected) << "n " << n << " range " << range;

            // Pairs alone.
            std::vector<index_type> i2 = I, j2 = J;
            // Without values, equal pairs cannot be told apart, so comparing position by position
            // is enough.
            sparselib::QuickSortIJ(i2.data(), j2.data(), n, 4);
            for (index_type k = 0; k < n; ++k) {
                EXPECT_EQ(i2[k], std::get<0>(expected[k]));
                EXPECT_EQ(j2[k], std::get<1>(expected[k]));
            }

            // One key with values.
            std::vector<index_type> i3 = I;
            std::vector<double> a3 = A;
            sparselib::QuickSortI(i3.data(), a3.data(), n, 4);
            // Sorted keys alone would not prove that the values moved along; the comparison of
            // sorted key and value pairs below does.
            EXPECT_TRUE(std::is_sorted(i3.begin(), i3.end()));
            std::vector<std::pair<index_type, double>> single, singleExpected;
            for (index_type k = 0; k < n; ++k) {
                single.emplace_back(i3[k], a3[k]);
                singleExpected.emplace_back(I[k], A[k]);
            }
            std::sort(single.begin(), single.end());
            std::sort(singleExpected.begin(), singleExpected.end());
            EXPECT_EQ(single, singleExpected);
        }
}
