// Sizes of layouts computed from counts a file declares: the products and
// sums saturate at the long long range instead of overflowing, so a damaged
// header meets the caller's "too large" check rather than undefined values.
#pragma once

#include <limits>

inline long long saturatingProduct(long long a, long long b) {
    long long r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return r;
}

inline long long saturatingSum(long long a, long long b) {
    long long r;
    if (__builtin_add_overflow(a, b, &r))
        return a < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return r;
}
