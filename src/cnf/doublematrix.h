// doublematrix: a bare dense matrix of doubles (one allocation per row) for
// the CNF core's first-order transition potentials. No bounds checks.
#pragma once

#include <memory>
#include <vector>

class doublematrix {
public:
    std::vector<std::unique_ptr<double[]>> mtrx;  // rows, each of cols elements
    int rows = 0;
    int cols = 0;

    // rows x cols elements, zeroed.
    doublematrix(int rows, int cols);
    // Copies element (i, j) of values[i][j].
    doublematrix(int rows, int cols, const double* const* values);
    doublematrix(const doublematrix& other);
    ~doublematrix() = default;

    doublematrix& operator=(double value) { assign(value); return *this; }
    void assign(double value);
    // Reallocates only when the shapes differ.
    doublematrix& operator=(const doublematrix& other) { assign(other); return *this; }
    void assign(const doublematrix& other);

    double& get(int i, int j) { return mtrx[static_cast<size_t>(i)][j]; }
    const double& get(int i, int j) const { return mtrx[static_cast<size_t>(i)][j]; }

private:
    void allocate(int rows, int cols);
};
