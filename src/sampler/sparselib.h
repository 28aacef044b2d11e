// sparselib: coordinate, compressed-row and compressed-column sparse matrices
// over unsigned 32-bit indexes, and the in-place quicksorts that order them.
// The forms hand out their plain arrays so the samplers' inner loops index
// them directly.
#pragma once

#include "common/FatalError.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sstream>

namespace sparselib {

typedef std::uint32_t index_type;

// An owned array of fixed length; elements start uninitialised.
template <typename T>
class Vector {
public:
    Vector() = default;
    explicit Vector(index_type n) { allocate(n); }
    virtual ~Vector() { free(); }
    Vector(const Vector&) = delete;

    // Copies the first min(own size, other size) elements; never resizes.
    Vector& operator=(const Vector& other) {
        if (this != &other) std::copy(other._begin, other._begin + min_index(other), _begin);
        return *this;
    }
    Vector& operator=(const T& value) {
        std::fill(_begin, _end, value);
        return *this;
    }

    void allocate(index_type n) {
        free();
        if (n == 0) return;
        _begin = new (std::nothrow) T[n];
        if (!_begin) {
            std::ostringstream msg;
            msg << "Vector<T>::allocate(" << n << ") FAILED TO ALLOCATE in file `" << __FILE__ << "' on line "
                << __LINE__;
            throw FatalError(msg.str(), 1);
        }
        _size = n;
        _end = _begin + n;
    }
    // Reallocates only when the length changes; old contents are not kept.
    void new_dim(index_type n) {
        if (n != _size) allocate(n);
    }
    // Reallocates to n elements keeping the first min(n, size) of them.
    void grow(index_type n) {
        Vector<T> old;
        swap(old);
        allocate(n);
        std::copy(old._begin, old._begin + std::min(n, old._size), _begin);
    }
    void free() {
        delete[] _begin;
        _begin = _end = nullptr;
        _size = 0;
    }

    index_type size() const { return _size; }
    T* begin() { return _begin; }
    const T* begin() const { return _begin; }
    T& operator[](index_type i) { return _begin[i]; }
    const T& operator[](index_type i) const { return _begin[i]; }

private:
    index_type min_index(const Vector& other) const { return std::min(_size, other._size); }
    void swap(Vector& other) {
        std::swap(_size, other._size);
        std::swap(_begin, other._begin);
        std::swap(_end, other._end);
    }

    index_type _size = 0;
    T* _begin = nullptr;
    T* _end = nullptr;
};

namespace detail {

struct IJKey {
    index_type i, j;
};
inline bool GT(index_type a, index_type b) { return a > b; }
inline bool GT(const IJKey& a, const IJKey& b) { return a.i == b.i ? a.j > b.j : a.i > b.i; }

// Non-recursive median-of-three quicksort that leaves ranges of at most
// thresh + 1 elements to one final insertion pass. The policy gives key(k)
// (a copy) and swap(a, b), which moves keys and values together.
template <class Policy>
void quickSort(Policy& p, index_type n, index_type thresh) {
    if (n < 2) return;
    if (n > thresh) {
        struct Range {
            long long lo, hi;
        } stack[32];
        int top = 0;
        long long lo = 0, hi = static_cast<long long>(n) - 1;
        const long long th = thresh;
        for (;;) {
            const long long mid = (lo + hi) / 2;
            if (GT(p.key(lo), p.key(mid))) p.swap(mid, lo);
            if (GT(p.key(mid), p.key(hi))) {
                p.swap(hi, mid);
                if (GT(p.key(lo), p.key(mid))) p.swap(mid, lo);
            }
            const auto pivot = p.key(mid);
            long long left = lo + 1, right = hi - 1;
            do {
                while (GT(pivot, p.key(left))) ++left;
                while (GT(p.key(right), pivot)) --right;
                if (left < right) {
                    p.swap(left, right);
                    ++left;
                    --right;
                } else if (left == right) {
                    ++left;
                    --right;
                    break;
                }
            } while (left <= right);

            const bool leftSmall = right - lo <= th;
            const bool rightSmall = hi - left <= th;
            if (leftSmall && rightSmall) {
                if (top == 0) break;
                --top;
                lo = stack[top].lo;
                hi = stack[top].hi;
            } else if (leftSmall) {
                lo = left;
            } else if (rightSmall) {
                hi = right;
            } else if (right - lo > hi - left) {
                stack[top++] = {lo, right};
                lo = left;
            } else {
                stack[top++] = {left, hi};
                hi = right;
            }
        }
    }
    // Strict comparison: equal keys are not walked past, so long runs of
    // equal keys cost no quadratic time (their order is unspecified anyway).
    for (index_type i = 1; i < n; ++i)
        for (index_type j = i; j > 0 && GT(p.key(j - 1), p.key(j)); --j) p.swap(j, j - 1);
}

template <typename V>
struct IJValues {
    index_type* I;
    index_type* J;
    V* A;
    IJKey key(long long k) const { return {I[k], J[k]}; }
    void swap(long long a, long long b) {
        std::swap(I[a], I[b]);
        std::swap(J[a], J[b]);
        std::swap(A[a], A[b]);
    }
};

struct IJOnly {
    index_type* I;
    index_type* J;
    IJKey key(long long k) const { return {I[k], J[k]}; }
    void swap(long long a, long long b) {
        std::swap(I[a], I[b]);
        std::swap(J[a], J[b]);
    }
};

template <typename V>
struct IValues {
    index_type* I;
    V* A;
    index_type key(long long k) const { return I[k]; }
    void swap(long long a, long long b) {
        std::swap(I[a], I[b]);
        std::swap(A[a], A[b]);
    }
};

}  // namespace detail

// Sorts n entries ascending by (row, column), carrying the values along.
template <typename V>
void QuickSortIJ(index_type* I, index_type* J, V* A, index_type n, index_type MAX_THRESH) {
    detail::IJValues<V> p{I, J, A};
    detail::quickSort(p, n, MAX_THRESH);
}
inline void QuickSortIJ(index_type* I, index_type* J, index_type n, index_type MAX_THRESH) {
    detail::IJOnly p{I, J};
    detail::quickSort(p, n, MAX_THRESH);
}
// Sorts n entries ascending by one index, carrying the values along.
template <typename V>
void QuickSortI(index_type* I, V* A, index_type n, index_type MAX_THRESH) {
    detail::IValues<V> p{I, A};
    detail::quickSort(p, n, MAX_THRESH);
}

// Counts and shape common to the three forms.
class Sparse {
public:
    virtual ~Sparse() = default;

    index_type nrows() const { return sp_nrows; }
    index_type ncols() const { return sp_ncols; }
    index_type nnz() const { return sp_nnz; }
    index_type max_nnz() const { return sp_max_nnz; }
    index_type lower_nnz() const { return sp_lower_nnz; }
    index_type upper_nnz() const { return sp_upper_nnz; }
    index_type diag_nnz() const { return sp_diag_nnz; }
    bool is_ordered() const { return sp_is_ordered; }

    void set_up(index_type nr, index_type nc, index_type max_nnz_) {
        sp_nrows = nr;
        sp_ncols = nc;
        sp_min_size = std::min(nr, nc);
        sp_max_size = std::max(nr, nc);
        sp_nnz = 0;
        sp_max_nnz = max_nnz_;
        sp_lower_nnz = sp_upper_nnz = sp_diag_nnz = 0;
        sp_is_ordered = true;
    }
    void ldu_count(index_type i, index_type j) {
        if (j < i)
            ++sp_lower_nnz;
        else if (j > i)
            ++sp_upper_nnz;
        else
            ++sp_diag_nnz;
    }

protected:
    index_type sp_nrows = 0;
    index_type sp_ncols = 0;
    index_type sp_min_size = 0;
    index_type sp_max_size = 0;
    index_type sp_nnz = 0;
    index_type sp_max_nnz = 0;
    index_type sp_lower_nnz = 0;
    index_type sp_upper_nnz = 0;
    index_type sp_diag_nnz = 0;
    bool sp_is_ordered = true;
};

// Coordinate form: the building form. Append entries, then internal_order()
// sorts them by (row, column), merges entries at one position by adding,
// and builds the row pointers. A[capacity] always holds 0 and stands for
// every position without an entry (see position()).
template <typename T>
class CCoorMatrix : public Sparse {
public:
    CCoorMatrix() = default;
    CCoorMatrix(index_type nr, index_type nc, index_type capacity) { new_dim(nr, nc, capacity); }
    CCoorMatrix(const CCoorMatrix&) = delete;
    ~CCoorMatrix() override { free(); }

    CCoorMatrix& operator=(const CCoorMatrix& other) {
        if (this == &other) return *this;
        new_dim(other.sp_nrows, other.sp_ncols, other.sp_max_nnz);
        sp_nnz = other.sp_nnz;
        sp_is_ordered = other.sp_is_ordered;
        sp_lower_nnz = other.sp_lower_nnz;
        sp_upper_nnz = other.sp_upper_nnz;
        sp_diag_nnz = other.sp_diag_nnz;
        A = other.A;
        I = other.I;
        J = other.J;
        PR = other.PR;
        if (!sp_is_ordered) internal_order();
        return *this;
    }

    // Sizes for capacity entries; a vector whose length is unchanged keeps
    // its storage (and the pointers handed out before).
    void new_dim(index_type nr, index_type nc, index_type capacity) {
        set_up(nr, nc, capacity);
        A.new_dim(capacity + 1);
        I.new_dim(capacity);
        J.new_dim(capacity);
        PR.new_dim(nr + 1);
        A[capacity] = T(0);
    }

    // Appends an entry at (i, j); the caller stores the value through the
    // returned reference. A full matrix doubles its storage, which moves it:
    // take the array pointers only after filling.
    T& insert(index_type i, index_type j) {
        if (sp_nnz >= sp_max_nnz) grow();
        I[sp_nnz] = i;
        J[sp_nnz] = j;
        sp_is_ordered = false;
        return A[sp_nnz++];
    }

    void empty() { sp_nnz = 0; }

    void internal_order() {
        const index_type n = sp_nnz;
        QuickSortIJ(I.begin(), J.begin(), A.begin(), n, 4);
        sp_lower_nnz = sp_upper_nnz = sp_diag_nnz = 0;
        index_type write = 0;
        for (index_type read = 0; read < n; ++write) {
            I[write] = I[read];
            J[write] = J[read];
            A[write] = A[read];
            ldu_count(I[write], J[write]);
            ++read;
            while (read < n && I[read] == I[write] && J[read] == J[write]) A[write] += A[read++];
        }
        sp_nnz = write;
        sp_is_ordered = true;
        build_row_pointers();
    }

    // Index of the entry at (i, j), or the capacity when there is none.
    // Needs ordered storage.
    index_type position(index_type i, index_type j) const {
        const index_type end = PR[i + 1];
        index_type lo = PR[i];
        index_type len = end - lo;
        while (len > 0) {
            const index_type half = len / 2;
            if (J[lo + half] < j) {
                lo = lo + half + 1;
                len = len - half - 1;
            } else {
                len = half;
            }
        }
        if (lo == end || J[lo] != j) return sp_max_nnz;
        return lo;
    }

    index_type* getI() { return I.begin(); }
    index_type* getJ() { return J.begin(); }
    T* getA() { return A.begin(); }
    index_type* getPR() { return PR.begin(); }
    const index_type* getI() const { return I.begin(); }
    const index_type* getJ() const { return J.begin(); }
    const T* getA() const { return A.begin(); }
    const index_type* getPR() const { return PR.begin(); }

    void free() {
        A.free();
        I.free();
        J.free();
        PR.free();
        set_up(0, 0, 0);
    }

private:
    void grow() {
        const index_type old = sp_max_nnz;
        const index_type grown = old < 8 ? 8 : (old > 0x7fffffffu ? 0xfffffffeu : old * 2);
        if (grown <= old) throw FatalError("sparselib::CCoorMatrix: too many entries", 1);
        I.grow(grown);
        J.grow(grown);
        A.grow(grown + 1);
        A[grown] = T(0);
        sp_max_nnz = grown;
    }

    void build_row_pointers() {
        const index_type n = sp_nnz;
        const index_type N = sp_nrows;
        if (n == 0) {
            for (index_type r = 0; r <= N; ++r) PR[r] = 0;
            return;
        }
        index_type r = I[0];
        for (index_type k = 0; k <= r; ++k) PR[k] = 0;
        for (index_type k = 1; k < n; ++k)
            for (index_type step = I[k - 1]; step < I[k]; ++step) PR[++r] = k;
        for (index_type k = r + 1; k <= N; ++k) PR[k] = n;
    }

    Vector<index_type> I;
    Vector<index_type> J;
    Vector<index_type> PR;
    Vector<T> A;
};

// Compressed-row view of an ordered coordinate matrix: the entries of row r
// are R[r] .. R[r+1]-1, columns ascending.
template <typename T>
class CRowMatrix : public Sparse {
public:
    CRowMatrix() = default;
    explicit CRowMatrix(const CCoorMatrix<T>& m) { convert(m); }
    CRowMatrix(const CRowMatrix&) = delete;
    CRowMatrix& operator=(const CRowMatrix&) = delete;
    CRowMatrix& operator=(const CCoorMatrix<T>& m) {
        convert(m);
        return *this;
    }
    ~CRowMatrix() override { free(); }

    index_type* getR() { return R.begin(); }
    index_type* getJ() { return J.begin(); }
    T* getA() { return A.begin(); }

    void free() {
        A.free();
        R.free();
        J.free();
        set_up(0, 0, 0);
    }

private:
    void convert(const CCoorMatrix<T>& m) {
        const index_type n = m.nnz();
        set_up(m.nrows(), m.ncols(), n);
        sp_nnz = n;
        A.new_dim(n + 1);
        A[n] = T(0);
        J.new_dim(n);
        R.new_dim(sp_nrows + 1);
        R = 0u;
        const index_type* mi = m.getI();
        const index_type* mj = m.getJ();
        const T* ma = m.getA();
        for (index_type k = 0; k < n; ++k) ++R[mi[k]];
        for (index_type k = 0; k < sp_nrows; ++k) R[k + 1] += R[k];
        for (index_type k = 0; k < n; ++k) {
            const index_type at = --R[mi[k]];
            A[at] = ma[k];
            J[at] = mj[k];
        }
        internal_order();
    }
    void internal_order() {
        sp_lower_nnz = sp_upper_nnz = sp_diag_nnz = 0;
        for (index_type r = 0; r < sp_nrows; ++r) {
            QuickSortI(J.begin() + R[r], A.begin() + R[r], R[r + 1] - R[r], 4);
            for (index_type k = R[r]; k < R[r + 1]; ++k) ldu_count(r, J[k]);
        }
        sp_nnz = R[sp_nrows];
        sp_is_ordered = true;
    }

    Vector<T> A;
    Vector<index_type> R;
    Vector<index_type> J;
    index_type iter_row = 0;  // iteration cursor; nothing moves it
    index_type iter_ptr = 0;
};

// Compressed-column view of an ordered coordinate matrix: the entries of
// column c are C[c] .. C[c+1]-1, rows ascending.
template <typename T>
class CColMatrix : public Sparse {
public:
    CColMatrix() = default;
    explicit CColMatrix(const CCoorMatrix<T>& m) { convert(m); }
    CColMatrix(const CColMatrix&) = delete;
    CColMatrix& operator=(const CColMatrix&) = delete;
    CColMatrix& operator=(const CCoorMatrix<T>& m) {
        convert(m);
        return *this;
    }
    ~CColMatrix() override { free(); }

    index_type* getC() { return C.begin(); }
    index_type* getI() { return I.begin(); }
    T* getA() { return A.begin(); }

    void free() {
        A.free();
        C.free();
        I.free();
        set_up(0, 0, 0);
    }

private:
    void convert(const CCoorMatrix<T>& m) {
        const index_type n = m.nnz();
        set_up(m.nrows(), m.ncols(), n);
        sp_nnz = n;
        A.new_dim(n + 1);
        A[n] = T(0);
        I.new_dim(n);
        C.new_dim(sp_ncols + 1);
        C = 0u;
        const index_type* mi = m.getI();
        const index_type* mj = m.getJ();
        const T* ma = m.getA();
        for (index_type k = 0; k < n; ++k) ++C[mj[k]];
        for (index_type k = 0; k < sp_ncols; ++k) C[k + 1] += C[k];
        for (index_type k = 0; k < n; ++k) {
            const index_type at = --C[mj[k]];
            A[at] = ma[k];
            I[at] = mi[k];
        }
        internal_order();
    }
    void internal_order() {
        sp_lower_nnz = sp_upper_nnz = sp_diag_nnz = 0;
        for (index_type c = 0; c < sp_ncols; ++c) {
            QuickSortI(I.begin() + C[c], A.begin() + C[c], C[c + 1] - C[c], 4);
            for (index_type k = C[c]; k < C[c + 1]; ++k) ldu_count(I[k], c);
        }
        sp_nnz = C[sp_ncols];
        sp_is_ordered = true;
    }

    Vector<T> A;
    Vector<index_type> C;
    Vector<index_type> I;
    index_type iter_col = 0;  // iteration cursor; nothing moves it
    index_type iter_ptr = 0;
};

}  // namespace sparselib
