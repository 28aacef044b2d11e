// ScoreMatrix: range-checked dense row-major matrix of doubles, shared by the
// samplers, several energy terms and quennel; plus the natural-log score
// helpers (log of zero = LogScore_ZERO) used by the log-space passes.
#pragma once

#include <memory>

class ScoreMatrix {
public:
    ScoreMatrix() = default;
    ScoreMatrix(int rows, int cols);
    ~ScoreMatrix() = default;

    ScoreMatrix(const ScoreMatrix&) = delete;
    ScoreMatrix& operator=(const ScoreMatrix&) = delete;

    // Drops the old contents; every cell becomes 0.0. A zero (or negative)
    // count is fatal.
    void resize(int rows, int cols);
    void Fill(const double& value);

    // Range-checked access; an index outside the matrix is fatal.
    double& operator()(int row, int col) { check(row, col); return data[index(row, col)]; }
    const double& operator()(int row, int col) const { check(row, col); return data[index(row, col)]; }
    void set(int row, int col, double value) { (*this)(row, col) = value; }
    double add(int row, int col, double value) { return (*this)(row, col) += value; }

    // Unchecked row walks for the samplers' inner loops.
    void clearRow(int row);
    // Divides every non-zero cell of the row by the row sum and returns the
    // sum; a row of zeros stays as it is and gives 0.
    double row_normalize(int row);

    // Unchecked pointer to the first cell of a row (null while empty).
    double* rowData(int row) { return data.get() + index(row, 0); }
    const double* rowData(int row) const { return data.get() + index(row, 0); }

    int layers = 0;  // declared layer count; nothing sets or reads it
    int rows = 0;
    int cols = 0;

private:
    std::size_t index(int row, int col) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
    }
    void check(int row, int col) const {
        if (row < 0 || col < 0 || row >= rows || col >= cols) rangeError(row, col);
    }
    [[noreturn]] void rangeError(int row, int col) const;

    std::unique_ptr<double[]> data;
};

// Natural-log scores; LogScore_ZERO stands for log 0.
typedef double LogScore;
constexpr LogScore LogScore_ZERO = -2e20;

// log(1 + exp(x)), with x above 50 taken as x and below -50 as 0.
LogScore LogScore_LOOKUP(LogScore x);
// x becomes log(exp(x) + exp(y)); a value at or below -1e20 counts as zero.
void LogScore_PLUS_EQUALS(LogScore& x, LogScore y);
