/*
 * Allocates, fills and copies a dense matrix held as one heap array per row; the constructors all
 * go through allocate, which sets the shape and zeroes the elements.
 */
#include "cnf/doublematrix.h"

#include <algorithm>

void doublematrix::allocate(int r, int c) {
    // Negative sizes become 0. With no columns each row is a null pointer, and copies or fills
    // over cols elements touch nothing.
    rows = r > 0 ? r : 0;
    cols = c > 0 ? c : 0;
    mtrx.clear();
    mtrx.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        mtrx.emplace_back(cols > 0 ? new double[static_cast<size_t>(cols)]() : nullptr);
}

doublematrix::doublematrix(int r, int c) { allocate(r, c); }

doublematrix::doublematrix(int r, int c, const double* const* values) {
    allocate(r, c);
    for (int i = 0; i < rows; ++i) std::copy(values[i], values[i] + cols, mtrx[static_cast<size_t>(i)].get());
}

doublematrix::doublematrix(const doublematrix& other) {
    // Allocating first lets assign find equal shapes and go straight to copying the elements.
    allocate(other.rows, other.cols);
    assign(other);
}

void doublematrix::assign(double value) {
    for (auto& row : mtrx) std::fill(row.get(), row.get() + cols, value);
}

void doublematrix::assign(const doublematrix& other) {
    if (this == &other) return;
    if (rows != other.rows || cols != other.cols) allocate(other.rows, other.cols);
    for (int i = 0; i < rows; ++i) {
        const double* from = other.mtrx[static_cast<size_t>(i)].get();
        std::copy(from, from + cols, mtrx[static_cast<size_t>(i)].get());
    }
}
