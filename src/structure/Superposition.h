// RMSD superposition kit: Kabsch's least-squares rotation (Acta Cryst A32,
// 922, 1976; A34, 827, 1978) from the eigen-decomposition of R·Rᵀ by the
// cyclic Jacobi method (Numerical Recipes, 11.1), reflections excluded.
//
// A point list is an array of n pointers to (x, y, z). Every function that
// sets a rotation up centres both lists IN PLACE; pass copies to keep the
// originals. Single-threaded: RMSD and RMSDPoint record their last
// superposition in one shared record.
#pragma once

#include <array>
#include <vector>

#include <BALL/MATHS/vector3.h>

namespace superposition {

// The result RMSD gives when there is nothing to compare.
constexpr double kNoResult = 10000.0;

double dot(const double* a, const double* b);
void normalize(double* a);

// Centres both lists and forms R[i][j] = sum mov_k[i]·ref_k[j] and
// E0 = (sum |mov_k|^2 + |ref_k|^2) / 2 over the centred points.
void setup_rotation(double** ref_xlist, double** mov_xlist, int n_list, double mov_com[3],
                    double mov_to_ref[3], double R[3][3], double* E0);

// Eigenvalues d and eigenvectors (columns of v) of the symmetric matrix a,
// whose upper triangle is destroyed. 1 on convergence, else 0 with
// "Too many iterations in jacobi3" on standard output.
int jacobi3(double a[3][3], double d[3], double v[3][3], int* n_rot);
// Eigenvalues from largest to smallest, eigenvectors as rows; 0 when jacobi3 failed.
int diagonalize_symmetric(double matrix[3][3], double eigen_vec[3][3], double eigenval[3]);

// U maps the centred moving points onto the centred reference points; the
// residual is E0 - sqrt|l0| - sqrt|l1| - sigma sqrt|l2|, sigma = -1 when the
// best orthogonal fit would be a reflection. 0 (U, residual untouched) on failure.
int calculate_rotation_matrix(double R[3][3], double U[3][3], double E0, double* residual);
// rmsd = sqrt(2 |residual| / n_list); kNoResult when n_list <= 0 or the
// eigen-decomposition fails.
void calculate_rotation_rmsd(double** ref_xlist, double** mov_xlist, int n_list, double mov_com[3],
                             double mov_to_ref[3], double U[3][3], double* rmsd);
void RMSD(double** ref_xlist, double** mov_xlist, int n_list, double* rmsd);

// As above, plus distance = |mov[position] - Uᵀ·ref[position]| over the
// centred points. The matrix form does not know n_list: position must be valid.
int calculate_rotation_matrixPoint(double** ref_xlist, double** mov_xlist, double R[3][3],
                                   double U[3][3], double E0, double* residual, int position,
                                   double* distance);
// A position outside 0..n_list-1 gives distance = kNoResult.
void calculate_rotation_rmsdPoint(double** ref_xlist, double** mov_xlist, int n_list,
                                  double mov_com[3], double mov_to_ref[3], double U[3][3],
                                  double* rmsd, int position, double* distance);
void RMSDPoint(double** ref_xlist, double** mov_xlist, int n_list, double* rmsd, int position,
               double* distance);

// What the last RMSD or RMSDPoint call left: moving centroid, centroid shift, rotation.
struct LastSuperposition {
    double mov_com[3];
    double mov_to_ref[3];
    double U[3][3];
};
const LastSuperposition& lastSuperposition();

// RMSD of the best model against the native Cα trace. Native residue k
// (numbered from nativeStart in its file) stands for sequence position
// nativeStart - 1 + k; min(proteinSize - nativeStart, native count) pairs are
// compared, and only those whose position lies in the model. fragNative is
// centred in place. 0.0 without a native structure.
double calcRMSD(std::vector<std::array<double, 3>>& fragNative,
                const std::vector<BALL::TVector3<float>>& bestStructure, int proteinSize,
                int nativeStart);

}  // namespace superposition
