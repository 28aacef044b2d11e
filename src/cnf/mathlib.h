// mathlib: the matrix-vector product of the CNF core's forward and backward
// recursions.
#pragma once

#include "cnf/doublematrix.h"
#include "cnf/doublevector.h"

class mathlib {
public:
    // Writes n elements of out from the leading n x n block of m and the first
    // n elements of v: is_transposed 0 gives out(i) = sum_j m(i, j) v(j), any
    // other value out(i) = sum_j v(j) m(j, i). out must not be v.
    static void mult(int n, doublevector* out, const doublematrix* m, const doublevector* v,
                     int is_transposed);
};
