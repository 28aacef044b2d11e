/*
 * Manages a zero-filled block of doubles stored row by row, and adds probabilities held as
 * logarithms. Sizing goes through resize, which must succeed before there are cells to walk. Bad
 * sizes, a failed allocation and checked indices out of range all throw FatalError.
 */
#include "common/ScoreMatrix.h"

#include "common/FatalError.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>
#include <utility>

ScoreMatrix::ScoreMatrix(int rows_, int cols_) { resize(rows_, cols_); }

void ScoreMatrix::resize(int rows_, int cols_) {
    if (rows_ <= 0 || cols_ <= 0) {
        std::ostringstream msg;
        msg << " ERROR: " << rows_ << " rows; " << cols_ << " cols.";
        throw FatalError(msg.str(), 1);
    }
    // Widened before multiplying, since the product of two ints can exceed the int range.
    const std::size_t cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
    // The old block is freed before the new one is requested, so the two do not occupy memory
    // together; a failed allocation leaves an empty 0 x 0 matrix.
    data.reset();
    rows = 0;
    cols = 0;
    // The merge tool's cluster matrix is about 1.35 GB: report a failed
    // allocation in words instead of ending with an uncaught exception.
    double* fresh = new (std::nothrow) double[cells];
    if (!fresh) {
        std::ostringstream msg;
        msg << "ScoreMatrix: cannot allocate " << rows_ << " x " << cols_ << " cells";
        throw FatalError(msg.str(), 1);
    }
    data.reset(fresh);
    rows = rows_;
    cols = cols_;
    std::fill(data.get(), data.get() + cells, 0.0);
}

void ScoreMatrix::Fill(const double& value) {
    std::fill(data.get(), data.get() + static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), value);
}

void ScoreMatrix::clearRow(int row) { std::fill(rowData(row), rowData(row) + cols, 0.0); }

double ScoreMatrix::row_normalize(int row) {
    double* cell = rowData(row);
    double sum = 0.0;
    for (int c = 0; c < cols; ++c) sum += cell[c];
    // A row 1, 0, 3 becomes 0.25, 0, 0.75 and the call returns 4.
    for (int c = 0; c < cols; ++c)
        if (cell[c] != 0.0) cell[c] /= sum;  // a NaN cell counts as non-zero
    return sum;
}

void ScoreMatrix::rangeError(int row, int col) const {
    std::ostringstream msg;
    msg << "ERROR: ScoreMatrix " << row << " vs. " << rows << "; " << col << " vs. " << cols;
    throw FatalError(msg.str(), 1);
}

LogScore LogScore_LOOKUP(LogScore x) {
    // Above 50 the added 1 is lost in double precision, and skipping exp avoids its overflow for
    // large x.
    if (x > 50) return x;
    if (x < -50) return 0;
    return std::log(std::exp(x) + 1);
}

void LogScore_PLUS_EQUALS(LogScore& x, LogScore y) {
    // After the swap x is the larger, so the difference is not negative. For x = 3 and y = 1 the
    // result is 1 + log(exp(2) + 1), about 3.127.
    if (y > x) std::swap(x, y);
    if (y > -1e20) x = y + LogScore_LOOKUP(x - y);
}
