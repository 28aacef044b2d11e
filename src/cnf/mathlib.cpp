/*
 * Builds each output element as a running sum in place, so an input sharing that storage would
 * lose values later rows still need.
 */
#include "cnf/mathlib.h"

void mathlib::mult(int n, doublevector* out, const doublematrix* m, const doublevector* v,
                   int is_transposed) {
    doublevector& o = *out;
    const doublevector& x = *v;
    for (int i = 0; i < n; ++i) {
        o[i] = 0.0;
        if (!is_transposed) {
            for (int j = 0; j < n; ++j) o[i] += m->get(i, j) * x[j];
        } else {
            for (int j = 0; j < n; ++j) o[i] += x[j] * m->get(j, i);
        }
    }
}
