// doublevector: a bare dense vector of doubles for the CNF core's per-label
// potentials and forward/backward vectors. No bounds checks: sizes are the
// caller's, since it sits in the innermost inference loops.
#pragma once

#include <memory>

class doublevector {
public:
    std::unique_ptr<double[]> vect;
    int len = 0;

    // n elements, zeroed.
    explicit doublevector(int n);
    // n elements copied from values.
    doublevector(int n, const double* values);
    doublevector(const doublevector& other);
    ~doublevector() = default;

    int size() const { return len; }

    doublevector& operator=(double value) { assign(value); return *this; }
    void assign(double value);
    // Reallocates only when the lengths differ.
    doublevector& operator=(const doublevector& other) { assign(other); return *this; }
    void assign(const doublevector& other);

    double& operator[](int i) { return vect[i]; }
    const double& operator[](int i) const { return vect[i]; }

    double sum() const;
    void comp_mult(double factor);
    // Element-wise product over this vector's length.
    void comp_mult(const doublevector* other);
};
