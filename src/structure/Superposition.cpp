/*
 * Finds the rotation and shift that best lay one point list on another and reports the remaining
 * RMSD. Control runs one way: setup_rotation centres the lists and sums their correlation matrix,
 * calculate_rotation_matrix turns that into a rotation and a residual through a Jacobi
 * eigen-solver, and rmsdOf scales the residual. The Point variants add the distance between one
 * fitted pair. RMSD and RMSDPoint write their transform into the file-level gLast, so a later
 * non-empty call replaces what lastSuperposition shows. calcRMSD selects the residue pairs of a
 * native trace and a model and hands them to RMSD.
 */
#include "structure/Superposition.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace superposition {

namespace {

// Zero shifts and an identity rotation stand here until the first superposition. A call with
// n_list <= 0 leaves the record alone; a failed eigen-decomposition updates the centroids but
// keeps the earlier rotation.
LastSuperposition gLast = {{0, 0, 0}, {0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

void cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Equals g = c*g - s*h and h = s*g + c*h, written as small corrections with tau = s / (1 + c) to
// limit rounding. Both old values are saved first because each result needs both.
inline void rotate(double& g, double& h, double s, double tau) {
    const double g0 = g, h0 = h;
    g = g0 - s * (h0 + g0 * tau);
    h = h0 + s * (g0 - h0 * tau);
}

}  // namespace

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vector must have non-zero length, since every component is divided by it.
void normalize(double* a) {
    const double len = std::sqrt(dot(a, a));
    for (int i = 0; i < 3; ++i) a[i] /= len;
}

// The two lists must not share points, because a shared point would be shifted twice. n_list must
// be positive since it divides the sums; the callers here test it first.
void setup_rotation(double** ref_xlist, double** mov_xlist, int n_list, double mov_com[3],
                    double mov_to_ref[3], double R[3][3], double* E0) {
    double ref_com[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) mov_com[i] = 0;
    for (int k = 0; k < n_list; ++k)
        for (int i = 0; i < 3; ++i) {
            mov_com[i] += mov_xlist[k][i];
            ref_com[i] += ref_xlist[k][i];
        }
    for (int i = 0; i < 3; ++i) {
        mov_com[i] /= n_list;
        ref_com[i] /= n_list;
        mov_to_ref[i] = ref_com[i] - mov_com[i];
    }
    for (int k = 0; k < n_list; ++k)
        for (int i = 0; i < 3; ++i) {
            mov_xlist[k][i] -= mov_com[i];
            ref_xlist[k][i] -= ref_com[i];
        }
    double e0 = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = 0;
    // Runs after the centring, as both R and E0 are defined on centred points.
    for (int k = 0; k < n_list; ++k) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) R[i][j] += mov_xlist[k][i] * ref_xlist[k][j];
        e0 += dot(mov_xlist[k], mov_xlist[k]) + dot(ref_xlist[k], ref_xlist[k]);
    }
    *E0 = 0.5 * e0;
}

// Each sweep visits the three off-diagonal entries and rotates each one it does not skip to zero.
// b holds the diagonal from the start of the sweep and z the changes since, while d is the running
// value used to choose angles.
int jacobi3(double a[3][3], double d[3], double v[3][3], int* n_rot) {
    double b[3], z[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
        b[i] = d[i] = a[i][i];
    }
    *n_rot = 0;
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int count = 0; count < 50; ++count) {
        const double sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sum == 0.0) return 1;
        // The first three sweeps rotate only the larger entries: off-diagonals 3, 0 and 1.5 sum to
        // 4.5 and give a threshold of 0.1. Later sweeps rotate any non-zero entry.
        const double tresh = count < 3 ? 0.2 * sum / 9.0 : 0.0;
        for (const auto& p : pairs) {
            const int i = p[0], j = p[1];
            const double g = 100.0 * std::fabs(a[i][j]);
            // From the fifth sweep on, an entry so small that even 100 times its size does not
            // change either diagonal value is cleared without a rotation. This lets the sum reach
            // exactly zero.
            if (count > 3 && std::fabs(d[i]) + g == std::fabs(d[i]) &&
                std::fabs(d[j]) + g == std::fabs(d[j])) {
                a[i][j] = 0.0;
                continue;
            }
            if (std::fabs(a[i][j]) <= tresh) continue;
            double h = d[j] - d[i];
            double t;
            // For a diagonal gap this large t is 1 / (2 theta) to machine precision, and theta is
            // not squared.
            if (std::fabs(h) + g == std::fabs(h)) {
                t = a[i][j] / h;
            } else {
                // Takes the smaller root of t^2 + 2*theta*t - 1 = 0, keeping the rotation within
                // 45 degrees. With both diagonals 2 and the entry 1, theta is 0, t is 1, and the
                // diagonals become 1 and 3.
                const double theta = 0.5 * h / a[i][j];
                t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                if (theta < 0.0) t = -t;
            }
            const double c = 1.0 / std::sqrt(1 + t * t);
            const double s = t * c;
            const double tau = s / (1.0 + c);
            h = t * a[i][j];
            z[i] -= h;
            z[j] += h;
            d[i] -= h;
            d[j] += h;
            a[i][j] = 0.0;
            // The three loops split the remaining index by its position relative to i and j, so
            // that only entries above the diagonal are read or written.
            for (int k = 0; k < i; ++k) rotate(a[k][i], a[k][j], s, tau);
            for (int k = i + 1; k < j; ++k) rotate(a[i][k], a[k][j], s, tau);
            for (int k = j + 1; k < 3; ++k) rotate(a[i][k], a[j][k], s, tau);
            for (int k = 0; k < 3; ++k) rotate(v[k][i], v[k][j], s, tau);
            ++*n_rot;
        }
        // Rebuilding d from the summed changes once per sweep keeps rounding errors from piling up
        // in it.
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0;
        }
    }
    std::cout << "Too many iterations in jacobi3" << std::endl;
    return 0;
}

int diagonalize_symmetric(double matrix[3][3], double eigen_vec[3][3], double eigenval[3]) {
    double vec[3][3];
    int n_rot;
    if (!jacobi3(matrix, eigenval, vec, &n_rot)) {
        std::cout << "convergence failed" << std::endl;
        return 0;
    }
    // Selection sort, moving each eigenvector column along with its value: 1, 4, 9 becomes 9, 4,
    // 1.
    for (int i = 0; i < 3; ++i) {
        int k = i;
        double val = eigenval[i];
        for (int j = i + 1; j < 3; ++j)
            if (eigenval[j] >= val) {
                k = j;
                val = eigenval[j];
            }
        if (k != i) {
            eigenval[k] = eigenval[i];
            eigenval[i] = val;
            for (int j = 0; j < 3; ++j) std::swap(vec[j][i], vec[j][k]);
        }
    }
    // Transposes columns to rows so that eigen_vec[k] can be passed on as a plain vector.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) eigen_vec[i][j] = vec[j][i];
    return 1;
}

int calculate_rotation_matrix(double R[3][3], double U[3][3], double E0, double* residual) {
    double Rt[3][3], RtR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Rt[i][j] = R[j][i];
    // Sums over the reference index, so the eigenvectors live in moving coordinates and the
    // eigenvalues are the squared singular values of R.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) RtR[i][j] = R[i][0] * R[j][0] + R[i][1] * R[j][1] + R[i][2] * R[j][2];

    double right_eigenvec[3][3], eigenval[3];
    if (!diagonalize_symmetric(RtR, right_eigenvec, eigenval)) return 0;
    // A right-handed frame on the reference side.
    cross(right_eigenvec[0], right_eigenvec[1], right_eigenvec[2]);

    double left_eigenvec[3][3];
    for (int k = 0; k < 3; ++k) {
        // Forms Rᵀ times the eigenvector, which carries a moving-side axis to its partner axis in
        // reference coordinates.
        for (int j = 0; j < 3; ++j) left_eigenvec[k][j] = dot(right_eigenvec[k], Rt[j]);
        normalize(left_eigenvec[k]);
    }
    // Completing the moving-side frame by a cross product keeps U a proper
    // rotation; sigma carries the reflection into the residual.
    double v[3];
    cross(left_eigenvec[0], left_eigenvec[1], v);
    // Must be read before the third row is overwritten below. For coplanar points that row can be
    // NaN; the comparison is then false and sigma stays 1.
    const double sigma = dot(v, left_eigenvec[2]) < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) left_eigenvec[2][i] = v[i];

    // Sums the outer products of paired axes, so U turns each moving axis into its reference
    // partner.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            U[i][j] = 0;
            for (int k = 0; k < 3; ++k) U[i][j] += left_eigenvec[k][i] * right_eigenvec[k][j];
        }
    *residual = E0 - std::sqrt(std::fabs(eigenval[0])) - std::sqrt(std::fabs(eigenval[1])) -
                sigma * std::sqrt(std::fabs(eigenval[2]));
    return 1;
}

namespace {

// The squared deviations after fitting sum to twice the residual: 8 over 4 points gives sqrt(16 /
// 4) = 2. The absolute value covers a near-perfect fit whose residual rounds just below zero.
double rmsdOf(double residual, int n_list) { return std::sqrt(std::fabs(residual) * 2.0 / n_list); }

}  // namespace

void calculate_rotation_rmsd(double** ref_xlist, double** mov_xlist, int n_list, double mov_com[3],
                             double mov_to_ref[3], double U[3][3], double* rmsd) {
    if (n_list <= 0) {
        *rmsd = kNoResult;
        return;
    }
    double R[3][3], E0, residual;
    setup_rotation(ref_xlist, mov_xlist, n_list, mov_com, mov_to_ref, R, &E0);
    *rmsd = calculate_rotation_matrix(R, U, E0, &residual) ? rmsdOf(residual, n_list) : kNoResult;
}

void RMSD(double** ref_xlist, double** mov_xlist, int n_list, double* rmsd) {
    if (n_list <= 0) {
        *rmsd = kNoResult;
        return;
    }
    calculate_rotation_rmsd(ref_xlist, mov_xlist, n_list, gLast.mov_com, gLast.mov_to_ref, gLast.U,
                            rmsd);
}

int calculate_rotation_matrixPoint(double** ref_xlist, double** mov_xlist, double R[3][3],
                                   double U[3][3], double E0, double* residual, int position,
                                   double* distance) {
    if (!calculate_rotation_matrix(R, U, E0, residual)) return 0;
    const double* ref = ref_xlist[position];
    const double* mov = mov_xlist[position];
    double d2 = 0;
    for (int i = 0; i < 3; ++i) {
        // U is a rotation, so its transpose undoes it. Taking the reference point back into the
        // moving frame gives the same distance as rotating the moving point forward. Both lists
        // must already be centred.
        const double back = U[0][i] * ref[0] + U[1][i] * ref[1] + U[2][i] * ref[2];  // (Uᵀ·ref)[i]
        d2 += (mov[i] - back) * (mov[i] - back);
    }
    *distance = std::sqrt(d2);
    return 1;
}

void calculate_rotation_rmsdPoint(double** ref_xlist, double** mov_xlist, int n_list,
                                  double mov_com[3], double mov_to_ref[3], double U[3][3],
                                  double* rmsd, int position, double* distance) {
    if (n_list <= 0) {
        *rmsd = kNoResult;
        return;
    }
    double R[3][3], E0, residual;
    setup_rotation(ref_xlist, mov_xlist, n_list, mov_com, mov_to_ref, R, &E0);
    int ok;
    if (position >= 0 && position < n_list) {
        ok = calculate_rotation_matrixPoint(ref_xlist, mov_xlist, R, U, E0, &residual, position,
                                            distance);
    } else {
        *distance = kNoResult;
        ok = calculate_rotation_matrix(R, U, E0, &residual);
    }
    *rmsd = ok ? rmsdOf(residual, n_list) : kNoResult;
}

void RMSDPoint(double** ref_xlist, double** mov_xlist, int n_list, double* rmsd, int position,
               double* distance) {
    if (n_list <= 0) {
        *rmsd = kNoResult;
        return;
    }
    calculate_rotation_rmsdPoint(ref_xlist, mov_xlist, n_list, gLast.mov_com, gLast.mov_to_ref,
                                 gLast.U, rmsd, position, distance);
}

const LastSuperposition& lastSuperposition() { return gLast; }

// With nativeStart 3, proteinSize 10, 12 native residues and 8 model points, m is 7, offset 2 and
// last 6, so native 0-5 meet model 2-7. Only the compared native entries are shifted by the
// centring.
double calcRMSD(std::vector<std::array<double, 3>>& fragNative,
                const std::vector<BALL::TVector3<float>>& bestStructure, int proteinSize,
                int nativeStart) {
    if (fragNative.empty()) return 0.0;
    const long m = std::min<long>(static_cast<long>(proteinSize) - nativeStart,
                                  static_cast<long>(fragNative.size()));
    // Pair j joins native residue j with sequence position nativeStart - 1 + j;
    // pairs whose position falls outside the model are left out.
    const long offset = static_cast<long>(nativeStart) - 1;
    const long first = std::max<long>(0, -offset);
    const long last = std::min<long>(m, static_cast<long>(bestStructure.size()) - offset);
    // The model is copied to doubles, so centring leaves bestStructure unchanged.
    std::vector<std::array<double, 3>> moving;
    std::vector<double*> ref, mov;
    if (last > first) {
        moving.reserve(last - first);
        for (long j = first; j < last; ++j) {
            const BALL::TVector3<float>& p = bestStructure[offset + j];
            moving.push_back({p.x, p.y, p.z});
        }
        // Pointers are taken in a second pass, once moving has stopped growing, so that none can
        // dangle.
        for (long j = first; j < last; ++j) {
            ref.push_back(fragNative[j].data());
            mov.push_back(moving[j - first].data());
        }
    }
    // With no pair in range, RMSD returns before reading the lists and the result is kNoResult.
    double rmsd = kNoResult;
    RMSD(ref.data(), mov.data(), static_cast<int>(ref.size()), &rmsd);
    return rmsd;
}

}  // namespace superposition
