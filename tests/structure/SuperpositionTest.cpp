/*
 * Checks the least-squares fit of one point list onto another against hand-made cases and an
 * independent quaternion solution. Tests build lists of coordinate triples, and pointers() turns
 * them into the rows of double* that RMSD and RMSDPoint take. RMSD centres both lists in place, so
 * raw coordinates survive only in copies. A fit also leaves its numbers in lastSuperposition(),
 * shared state that must be read before the next fit. Tests with random points seed drand48
 * themselves, so their points do not depend on the order of the tests. The last test compares
 * native coordinates with a float model by residue number.
 */
#include "structure/Superposition.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>

#include "GeometryTestUtil.h"

using namespace superposition;
typedef std::array<double, 3> P3;
typedef std::vector<P3> Points;

namespace {

// The result points into pts and owns nothing: pts must outlive it and must not be resized. The
// reference is not const because the fit writes through these pointers.
std::vector<double*> pointers(Points& pts) {
    std::vector<double*> out;
    for (P3& p : pts) out.push_back(p.data());
    return out;
}

// Takes both lists by value, so the centring in RMSD touches copies and callers can go on using
// their coordinates. The lists must be equally long, since only the length of ref is passed.
double kitRMSD(Points ref, Points mov) {
    std::vector<double*> r = pointers(ref), m = pointers(mov);
    double rmsd = kNoResult;
    RMSD(r.data(), m.data(), static_cast<int>(ref.size()), &rmsd);
    return rmsd;
}

P3 centroid(const Points& pts) {
    P3 c = {0, 0, 0};
    for (const P3& p : pts)
        for (int i = 0; i < 3; ++i) c[i] += p[i] / pts.size();
    return c;
}

// Horn's closed-form quaternion fit (JOSA A 4, 629, 1987), solved with GSL:
// the best proper rotation Q (Q·mov ≈ ref after centring) and its RMSD.
double hornRMSD(Points ref, Points mov, double Q[3][3] = nullptr) {
    // Both centres are taken before the loop starts to shift the points in place.
    const P3 cr = centroid(ref), cm = centroid(mov);
    double S[3][3] = {}, e = 0;
    for (std::size_t k = 0; k < ref.size(); ++k) {
        for (int i = 0; i < 3; ++i) {
            mov[k][i] -= cm[i];
            ref[k][i] -= cr[i];
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) S[i][j] += mov[k][i] * ref[k][j];
        for (int i = 0; i < 3; ++i) e += mov[k][i] * mov[k][i] + ref[k][i] * ref[k][i];
    }
    // N is symmetric and built from the correlations S. Its largest eigenvalue is the greatest sum
    // of products of matched points that a proper rotation can reach, and the eigenvector is that
    // rotation as a quaternion.
    const double N[4][4] = {
        {S[0][0] + S[1][1] + S[2][2], S[1][2] - S[2][1], S[2][0] - S[0][2], S[0][1] - S[1][0]},
        {S[1][2] - S[2][1], S[0][0] - S[1][1] - S[2][2], S[0][1] + S[1][0], S[2][0] + S[0][2]},
        {S[2][0] - S[0][2], S[0][1] + S[1][0], -S[0][0] + S[1][1] - S[2][2], S[1][2] + S[2][1]},
        {S[0][1] - S[1][0], S[2][0] + S[0][2], S[1][2] + S[2][1], -S[0][0] - S[1][1] + S[2][2]}};
    gsl_matrix* m = gsl_matrix_alloc(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) gsl_matrix_set(m, i, j, N[i][j]);
    gsl_vector* eval = gsl_vector_alloc(4);
    gsl_matrix* evec = gsl_matrix_alloc(4, 4);
    gsl_eigen_symmv_workspace* w = gsl_eigen_symmv_alloc(4);
    gsl_eigen_symmv(m, eval, evec, w);
    // GSL returns the eigenvalues unordered. Sorting values and vectors together puts the largest
    // at index 0 and its quaternion in column 0, which the lines below rely on.
    gsl_eigen_symmv_sort(eval, evec, GSL_EIGEN_SORT_VAL_DESC);
    const double lmax = gsl_vector_get(eval, 0);
    const double q0 = gsl_matrix_get(evec, 0, 0), qx = gsl_matrix_get(evec, 1, 0),
                 qy = gsl_matrix_get(evec, 2, 0), qz = gsl_matrix_get(evec, 3, 0);
    if (Q) {
        const double R[3][3] = {
            {q0 * q0 + qx * qx - qy * qy - qz * qz, 2 * (qx * qy - q0 * qz), 2 * (qx * qz + q0 * qy)},
            {2 * (qy * qx + q0 * qz), q0 * q0 - qx * qx + qy * qy - qz * qz, 2 * (qy * qz - q0 * qx)},
            {2 * (qz * qx - q0 * qy), 2 * (qz * qy + q0 * qx), q0 * q0 - qx * qx - qy * qy + qz * qz}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Q[i][j] = R[i][j];
    }
    gsl_eigen_symmv_free(w);
    gsl_matrix_free(evec);
    gsl_vector_free(eval);
    gsl_matrix_free(m);
    // The squared distances left after the fit sum to e - 2 * lmax. In HandExample e is 6 + 24 =
    // 30 and lmax is 6 * 2 = 12, so the result is sqrt(6 / 6) = 1. For a perfect fit rounding can
    // push the difference just below zero, and fmax keeps that out of the root.
    return std::sqrt(std::fmax(0.0, (e - 2 * lmax) / ref.size()));
}

// Each coordinate lies between -spread / 2 and spread / 2.
Points randomPoints(int n, double spread) {
    Points pts(n);
    for (P3& p : pts)
        for (double& x : p) x = (drand48() - 0.5) * spread;
    return pts;
}

// Rotation by angle a about the unit axis u (Rodrigues).
void rotation(const P3& u, double a, double Q[3][3]) {
    // The axis must have length 1, or the matrix is no rotation. For the z axis and 90° the first
    // two rows are (0, -1, 0) and (1, 0, 0), which turns x into y.
    const double c = std::cos(a), s = std::sin(a), t = 1 - c;
    const double x = u[0], y = u[1], z = u[2];
    const double R[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Q[i][j] = R[i][j];
}

// Turns and scales about the origin, then shifts. With the values of HandExample, (1, 0, 0)
// becomes (0, 2, 0) and then (3, -2, 5).
Points moved(const Points& pts, double Q[3][3], const P3& shift, double scale = 1.0) {
    Points out;
    for (const P3& p : pts) {
        P3 q;
        for (int i = 0; i < 3; ++i) q[i] = scale * (Q[i][0] * p[0] + Q[i][1] * p[1] + Q[i][2] * p[2]) + shift[i];
        out.push_back(q);
    }
    return out;
}

// Gives +1 for a proper rotation and -1 for one combined with a reflection.
double det3(const double U[3][3]) {
    return U[0][0] * (U[1][1] * U[2][2] - U[1][2] * U[2][1]) -
           U[0][1] * (U[1][0] * U[2][2] - U[1][2] * U[2][0]) +
           U[0][2] * (U[1][0] * U[2][1] - U[1][1] * U[2][0]);
}

}  // namespace

TEST(Superposition, IdenticalListsGiveZeroAndIdentity) {
    srand48(2);
    const Points pts = randomPoints(12, 20);
    // The bound is wider than for the matrix because of the square root: an error of 1e-14 in the
    // mean square already shows as 1e-7 here.
    EXPECT_NEAR(kitRMSD(pts, pts), 0.0, 1e-6);
    const LastSuperposition& last = lastSuperposition();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(last.U[i][j], i == j ? 1.0 : 0.0, 1e-9);
}

TEST(Superposition, RigidlyMovedCopyGivesZero) {
    srand48(3);
    for (int t = 0; t < 20; ++t) {
        const Points mov = randomPoints(5 + t, 30);
        double Q[3][3];
        rotation(geomtest::unit({drand48() - 0.5, drand48() - 0.5, drand48() - 0.5}), 6 * drand48(), Q);
        const P3 shift = {drand48() * 50, -drand48() * 50, 7};
        const Points ref = moved(mov, Q, shift);
        EXPECT_NEAR(kitRMSD(ref, mov), 0.0, 1e-6);
        const LastSuperposition& last = lastSuperposition();
        const P3 cr = centroid(ref), cm = centroid(mov);
        // mov_to_ref is the step between the two centres, not the shift used above: the fit turns
        // about the centre of mov, while moved() turns about the origin.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(last.mov_com[i], cm[i], 1e-9);
            EXPECT_NEAR(last.mov_to_ref[i], cr[i] - cm[i], 1e-9);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(last.U[i][j], Q[i][j], 1e-9);  // U·mov = ref
        }
    }
}

TEST(Superposition, HandExample) {
    // An octahedron and a copy at twice its size, turned 90° about z and moved:
    // the best rotation undoes the turn, and each point stays |p| = 1 from its
    // partner, so the RMSD is exactly 1.
    const Points ref = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    double Q[3][3];
    rotation({0, 0, 1}, M_PI / 2, Q);
    const Points mov = moved(ref, Q, {3, -4, 5}, 2.0);
    EXPECT_NEAR(kitRMSD(ref, mov), 1.0, 1e-12);
}

TEST(Superposition, MatchesAnIndependentQuaternionFit) {
    srand48(4);
    for (int t = 0; t < 50; ++t) {
        const Points ref = randomPoints(4 + t % 9, 25);
        Points mov = randomPoints(static_cast<int>(ref.size()), 25);
        // Odd rounds replace the unrelated points by a turned copy of ref with noise of up to 1
        // per coordinate, so both good and poor fits of 4 to 12 points are compared.
        if (t % 2) {  // a noisy moved copy as well as unrelated sets
            double Q[3][3];
            rotation(geomtest::unit({1, 2, drand48()}), drand48() * 6, Q);
            mov = moved(ref, Q, {1, 2, 3});
            for (P3& p : mov)
                for (double& x : p) x += (drand48() - 0.5) * 2;
        }
        EXPECT_NEAR(kitRMSD(ref, mov), hornRMSD(ref, mov), 1e-7) << t;
    }
}

TEST(Superposition, MirrorImageStaysAProperRotation) {
    srand48(5);
    const Points ref = randomPoints(10, 20);  // not all in one plane
    Points mirror = ref;
    for (P3& p : mirror) p[0] = -p[0];
    const double rmsd = kitRMSD(ref, mirror);
    // A reflection would bring the RMSD to zero, so a clearly positive value shows that none was
    // used. Points in one plane would not do, as a rotation alone can match them to their mirror
    // image.
    EXPECT_GT(rmsd, 1.0);
    EXPECT_NEAR(rmsd, hornRMSD(ref, mirror), 1e-7);
    EXPECT_NEAR(det3(lastSuperposition().U), 1.0, 1e-9);
}

TEST(Superposition, SecondCallOnCentredListsGivesTheSameValue) {
    srand48(6);
    Points ref = randomPoints(9, 20), mov = randomPoints(9, 20);
    // The pointers lead to ref and mov themselves and not to copies, so the second call starts
    // from the lists the first one centred.
    std::vector<double*> r = pointers(ref), m = pointers(mov);
    double first = kNoResult, second = kNoResult;
    RMSD(r.data(), m.data(), 9, &first);
    const P3 c = centroid(ref);
    for (double x : c) EXPECT_NEAR(x, 0.0, 1e-12);  // centred in place
    RMSD(r.data(), m.data(), 9, &second);
    EXPECT_DOUBLE_EQ(first, second);
}

TEST(Superposition, EmptyInputGivesNoResult) {
    srand48(7);
    const Points pts = randomPoints(5, 10);
    kitRMSD(pts, pts);
    // A copy, because a reference would follow later changes and the last check would compare the
    // state with itself.
    const LastSuperposition before = lastSuperposition();
    double rmsd = 1.0, distance = 1.0;
    RMSD(nullptr, nullptr, 0, &rmsd);
    EXPECT_EQ(rmsd, kNoResult);
    rmsd = 1.0;
    RMSDPoint(nullptr, nullptr, 0, &rmsd, 0, &distance);
    EXPECT_EQ(rmsd, kNoResult);
    // With no points the distance is left as it was, whereas a position outside a filled list sets
    // it to kNoResult.
    EXPECT_EQ(distance, 1.0);
    EXPECT_EQ(lastSuperposition().mov_com[0], before.mov_com[0]);
}

TEST(Superposition, JacobiEigenDecomposition) {
    const double A[3][3] = {{4, 1, -2}, {1, 2, 0.5}, {-2, 0.5, 3}};
    double a[3][3], vecs[3][3], vals[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = A[i][j];
    ASSERT_EQ(diagonalize_symmetric(a, vecs, vals), 1);
    EXPECT_GE(vals[0], vals[1]);
    EXPECT_GE(vals[1], vals[2]);
    EXPECT_NEAR(vals[0] + vals[1] + vals[2], 9.0, 1e-12);  // the trace
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            // Row k of vecs is the eigenvector of vals[k]. The product uses the constant A, so it
            // does not matter what the solver does to its argument a.
            const double Av = A[i][0] * vecs[k][0] + A[i][1] * vecs[k][1] + A[i][2] * vecs[k][2];
            EXPECT_NEAR(Av, vals[k] * vecs[k][i], 1e-12);
        }
    double d[3], v[3][3];
    double diag[3][3] = {{1, 0, 0}, {0, 5, 0}, {0, 0, 3}};
    // Starts at -1 so that the zero expected below must have been written by the call.
    int n_rot = -1;
    EXPECT_EQ(jacobi3(diag, d, v, &n_rot), 1);
    EXPECT_EQ(n_rot, 0);
    // Vectors come before values here, the other way round from jacobi3. The values 1, 5, 3 come
    // back as 5, 3, 1, and v[0] is the y axis, where 5 stood.
    ASSERT_EQ(diagonalize_symmetric(diag, v, d), 1);
    EXPECT_EQ(d[0], 5);
    EXPECT_EQ(d[2], 1);
    EXPECT_EQ(v[0][1], 1);  // columns follow their values
}

TEST(Superposition, PointDistanceAfterFit) {
    srand48(8);
    const Points ref = randomPoints(8, 20);
    Points mov = ref;
    mov[3][1] += 2.5;  // one point out of place
    double Q[3][3];
    const double want = hornRMSD(ref, mov, Q);
    const P3 cr = centroid(ref), cm = centroid(mov);
    for (int pos : {0, 3, 7}) {
        P3 d;
        for (int i = 0; i < 3; ++i)
            d[i] = Q[i][0] * (mov[pos][0] - cm[0]) + Q[i][1] * (mov[pos][1] - cm[1]) +
                   Q[i][2] * (mov[pos][2] - cm[2]) - (ref[pos][i] - cr[i]);
        // Fresh copies for each position, so every fit starts from the same coordinates.
        Points r = ref, m = mov;
        std::vector<double*> rp = pointers(r), mp = pointers(m);
        double rmsd = kNoResult, distance = -1;
        RMSDPoint(rp.data(), mp.data(), 8, &rmsd, pos, &distance);
        EXPECT_NEAR(rmsd, want, 1e-9);
        EXPECT_NEAR(distance, geomtest::norm(d), 1e-9) << pos;
    }
    Points r = ref, m = mov;
    std::vector<double*> rp = pointers(r), mp = pointers(m);
    double rmsd = kNoResult, distance = -1;
    // Position 8 is one past the last of eight points: the fit still gives its RMSD, but there is
    // no distance to report.
    RMSDPoint(rp.data(), mp.data(), 8, &rmsd, 8, &distance);
    EXPECT_NEAR(rmsd, want, 1e-9);
    EXPECT_EQ(distance, kNoResult);
}

namespace {

// Coordinates are rounded to float here, which is why the comparisons with a model below allow
// 1e-5.
std::vector<BALL::TVector3<float>> trace(const Points& pts) {
    std::vector<BALL::TVector3<float>> out;
    for (const P3& p : pts) out.emplace_back(p[0], p[1], p[2]);
    return out;
}

// from is an index counted from 0, and from + count must not exceed the length of t.
std::vector<std::array<double, 3>> native(const std::vector<BALL::TVector3<float>>& t, int from, int count) {
    std::vector<std::array<double, 3>> out;
    for (int i = from; i < from + count; ++i) out.push_back({t[i].x, t[i].y, t[i].z});
    return out;
}

}  // namespace

TEST(Superposition, CalcRMSDAgainstANative) {
    srand48(9);
    std::vector<BALL::TVector3<float>> best = trace(randomPoints(12, 30));
    const int n = 12;

    std::vector<std::array<double, 3>> none;
    // An empty native gives 0, unlike a native without any overlap, which gives kNoResult.
    EXPECT_EQ(calcRMSD(none, best, n, 1), 0.0);

    // Starting at residue 1 and covering all residues, N-1 positions are
    // compared: a last residue far out of place does not count.
    std::vector<std::array<double, 3>> full = native(best, 0, n);
    std::vector<BALL::TVector3<float>> moved = best;
    moved[n - 1].set(500, 500, 500);
    EXPECT_NEAR(calcRMSD(full, moved, n, 1), 0.0, 1e-5);
    EXPECT_NEAR(centroid(Points(full.begin(), full.begin() + n - 1))[0], 0.0, 1e-9);  // centred in place
    moved[n - 2].set(500, 500, 500);
    // A new native is needed because the first call centred full in place. Index n - 2 is the last
    // one compared, so moving it must show.
    std::vector<std::array<double, 3>> again = native(best, 0, n);
    EXPECT_GT(calcRMSD(again, moved, n, 1), 10.0);

    // A native that starts at residue 4 is compared from sequence position 3.
    std::vector<std::array<double, 3>> tail = native(best, 3, 6);
    EXPECT_NEAR(calcRMSD(tail, best, n, 4), 0.0, 1e-5);

    // Residue numbers below 1 have no sequence position: those residues are left out.
    std::vector<std::array<double, 3>> early = native(best, 0, 8);
    early.insert(early.begin(), {999.0, -999.0, 999.0});  // residue 0
    early.insert(early.begin(), {-999.0, 999.0, 999.0});  // residue -1
    // The first two rows are residues -1 and 0. If they were kept, or the rest were not moved on
    // by two, the RMSD would be far from zero.
    EXPECT_NEAR(calcRMSD(early, best, n, -1), 0.0, 1e-5);

    // A native that starts past the model has nothing to compare.
    std::vector<std::array<double, 3>> past = native(best, 0, 4);
    EXPECT_EQ(calcRMSD(past, best, n, n + 2), kNoResult);
    std::vector<BALL::TVector3<float>> shortModel(best.begin(), best.begin() + 5);
    std::vector<std::array<double, 3>> beyond = native(best, 0, 4);
    // Residue 7 is index 6, inside the length n = 12 but past the five residues of this model, so
    // the size of the model sets a limit too.
    EXPECT_EQ(calcRMSD(beyond, shortModel, n, 7), kNoResult);
}
