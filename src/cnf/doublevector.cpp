/*
 * Allocates, copies, sums and scales a dense vector of doubles, with the length clamped to 0 or
 * more.
 */
#include "cnf/doublevector.h"

#include <algorithm>

namespace {
// The trailing () zeroes the elements; a length of 0 or less gives a null pointer.
std::unique_ptr<double[]> allocate(int n) {
    return n > 0 ? std::unique_ptr<double[]>(new double[static_cast<size_t>(n)]()) : nullptr;
}
}  // namespace

doublevector::doublevector(int n) : vect(allocate(n)), len(n > 0 ? n : 0) {}

doublevector::doublevector(int n, const double* values) : doublevector(n) {
    // The delegated constructor has already clamped len, so values is not read when n is 0 or
    // less.
    std::copy(values, values + len, vect.get());
}

doublevector::doublevector(const doublevector& other) : doublevector(other.len, other.vect.get()) {}

void doublevector::assign(double value) { std::fill(vect.get(), vect.get() + len, value); }

void doublevector::assign(const doublevector& other) {
    if (this == &other) return;
    if (len != other.len) {
        vect = allocate(other.len);
        // len must change before the copy below, which uses it as the element count.
        len = other.len;
    }
    std::copy(other.vect.get(), other.vect.get() + len, vect.get());
}

double doublevector::sum() const {
    double total = 0.0;
    for (int i = 0; i < len; ++i) total += vect[i];
    return total;
}

void doublevector::comp_mult(double factor) {
    for (int i = 0; i < len; ++i) vect[i] *= factor;
}

void doublevector::comp_mult(const doublevector* other) {
    // other must hold at least len elements.
    for (int i = 0; i < len; ++i) vect[i] *= other->vect[i];
}
