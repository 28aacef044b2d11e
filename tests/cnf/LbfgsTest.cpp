// L-BFGS minimiser: exact minimisers of a quadratic and of Rosenbrock's
// function, the failure codes from crafted inputs, the safeguarded step's
// cases and the BLAS kernels against plain loops.
#include "cnf/lbfgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Objective = std::function<double(const std::vector<double>&, std::vector<double>&)>;

struct Minimisation {
    int iflag = 0;
    int evaluations = 0;
    std::vector<double> x;
};

// Drives a minimisation to its end the way the trainer does.
Minimisation minimise(const Objective& fg, std::vector<double> x, int m = 5, double eps = 1e-10, int max_evals = 2000) {
    int n = static_cast<int>(x.size());
    std::vector<double> g(x.size()), diag(x.size()), w(x.size() * (2 * m + 1) + 2 * m);
    int iprint[2] = {-1, 0};
    int diagco = 0;
    double xtol = 1e-16;
    int iflag = 0;
    lbfgs_state state;
    Minimisation run;
    do {
        double f = fg(x, g);
        ++run.evaluations;
        lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(), &iflag);
    } while (iflag > 0 && run.evaluations < max_evals);
    run.iflag = iflag;
    run.x = x;
    return run;
}

// 0.5 x'Ax - b'x with a symmetric positive definite A.
const double A[3][3] = {{4.0, 1.0, 0.5}, {1.0, 3.0, -0.5}, {0.5, -0.5, 2.0}};
const double b[3] = {1.0, -2.0, 3.0};

double quadratic(const std::vector<double>& x, std::vector<double>& g) {
    double f = 0.0;
    for (int i = 0; i < 3; ++i) {
        g[i] = -b[i];
        for (int j = 0; j < 3; ++j) g[i] += A[i][j] * x[j];
        f += 0.5 * x[i] * (g[i] - b[i]);  // 0.5 x'(Ax - b) - 0.5 b'x
    }
    return f;
}

double rosenbrock(const std::vector<double>& x, std::vector<double>& g) {
    const double a = 1.0 - x[0];
    const double c = x[1] - x[0] * x[0];
    g[0] = -2.0 * a - 400.0 * x[0] * c;
    g[1] = 200.0 * c;
    return a * a + 100.0 * c * c;
}

}  // namespace

TEST(Lbfgs, QuadraticReachesItsExactMinimiser) {
    // A x* = b, solved by Cramer's rule.
    auto det = [](const double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    };
    std::vector<double> expected(3);
    for (int k = 0; k < 3; ++k) {
        double Mk[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Mk[i][j] = j == k ? b[i] : A[i][j];
        expected[k] = det(Mk) / det(A);
    }
    // With m >= n the method ends like conjugate gradients, in a few steps.
    for (int m : {3, 7}) {
        const Minimisation run = minimise(quadratic, {5.0, -4.0, 2.0}, m);
        ASSERT_EQ(run.iflag, 0) << "m = " << m;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.x[i], expected[i], 1e-9) << "m = " << m << ", i = " << i;
    }
}

TEST(Lbfgs, RosenbrockReachesOneOne) {
    const Minimisation run = minimise(rosenbrock, {-1.2, 1.0}, 7, 1e-9);
    ASSERT_EQ(run.iflag, 0);
    EXPECT_NEAR(run.x[0], 1.0, 1e-7);
    EXPECT_NEAR(run.x[1], 1.0, 1e-7);
    EXPECT_LT(run.evaluations, 200);
}

TEST(Lbfgs, FirstTrialLiesAtDistanceOneAlongMinusGradient) {
    std::vector<double> x{2.0, -1.0, 0.5}, g(3);
    double f = quadratic(x, g);
    const std::vector<double> x0 = x, g0 = g;
    int n = 3, m = 4, diagco = 0, iflag = 0, iprint[2] = {0, 0};
    std::vector<double> diag(3), w(3 * 9 + 8);
    double eps = 1e-5, xtol = 1e-16;
    lbfgs_state state;
    lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(), &iflag);
    ASSERT_EQ(iflag, 1);
    const double gnorm = std::sqrt(g0[0] * g0[0] + g0[1] * g0[1] + g0[2] * g0[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], x0[i] - g0[i] / gnorm, 1e-15);
    EXPECT_NEAR(state.stp, 1.0 / gnorm, 1e-15);
}

TEST(Lbfgs, FailureCodesFromCraftedInputs) {
    std::vector<double> x{1.0, 2.0}, g{0.5, -0.5}, diag{1.0, 0.0}, w(2 * 3 + 2);
    double f = 1.0, eps = 1e-5, xtol = 1e-16;
    int iprint[2] = {0, 0};
    lbfgs_state state;

    // n or m below 1: -3, nothing touched.
    for (auto [n, m] : {std::pair{0, 1}, std::pair{2, 0}, std::pair{-1, 3}}) {
        int diagco = 0, iflag = 0;
        lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(), &iflag);
        EXPECT_EQ(iflag, -3) << n << " " << m;
        EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
        EXPECT_EQ(diag, (std::vector<double>{1.0, 0.0}));
    }

    // A caller-supplied diagonal with a zero entry: -2 at the start.
    {
        int n = 2, m = 1, diagco = 1, iflag = 0;
        lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(), &iflag);
        EXPECT_EQ(iflag, -2);
    }

    // A zero gradient gives no descent direction: the line search refuses
    // it (info 0) and x stays.
    {
        std::vector<double> zero_g{0.0, 0.0};
        int n = 2, m = 1, diagco = 0, iflag = 0;
        lbfgs(state, &n, &m, x.data(), &f, zero_g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(),
              &iflag);
        EXPECT_EQ(iflag, -1);
        EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
    }

    // A gradient of the wrong sign: every trial step goes uphill, so the
    // line search ends without sufficient decrease.
    {
        const Minimisation run = minimise(
            [](const std::vector<double>& xs, std::vector<double>& gs) {
                gs[0] = -2.0 * xs[0];
                gs[1] = -2.0 * xs[1];
                return xs[0] * xs[0] + xs[1] * xs[1];
            },
            {1.0, 2.0}, 3);
        EXPECT_EQ(run.iflag, -1);
    }
}

TEST(Lbfgs, CallerSuppliedDiagonalIsAskedForEachIteration) {
    std::vector<double> x{5.0, -4.0, 2.0}, g(3), diag(3, 1.0), w(3 * 7 + 6);
    int n = 3, m = 3, diagco = 1, iflag = 0, iprint[2] = {0, 0};
    double eps = 1e-10, xtol = 1e-16;
    lbfgs_state state;
    int asked = 0, evaluations = 0;
    for (;;) {
        double f = quadratic(x, g);
        ++evaluations;
        lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(), &iflag);
        while (iflag == 2) {
            ++asked;
            for (int i = 0; i < 3; ++i) diag[i] = 1.0 / A[i][i];  // Jacobi preconditioner
            lbfgs(state, &n, &m, x.data(), &f, g.data(), &diagco, diag.data(), iprint, &eps, &xtol, w.data(),
                  &iflag);
        }
        if (iflag != 1 || evaluations > 500) break;
    }
    EXPECT_EQ(iflag, 0);
    EXPECT_GT(asked, 0);
    std::vector<double> g_end(3);
    quadratic(x, g_end);
    for (double gi : g_end) EXPECT_NEAR(gi, 0.0, 1e-9);

    // A non-positive diagonal supplied on request: -2.
    std::vector<double> x2{5.0, -4.0, 2.0}, g2(3), d2(3, 1.0);
    lbfgs_state s2;
    iflag = 0;
    for (int k = 0; k < 100; ++k) {
        double f = quadratic(x2, g2);
        lbfgs(s2, &n, &m, x2.data(), &f, g2.data(), &diagco, d2.data(), iprint, &eps, &xtol, w.data(), &iflag);
        if (iflag == 2) {
            d2[1] = -1.0;
            lbfgs(s2, &n, &m, x2.data(), &f, g2.data(), &diagco, d2.data(), iprint, &eps, &xtol, w.data(), &iflag);
            break;
        }
        if (iflag != 1) break;
    }
    EXPECT_EQ(iflag, -2);
}

TEST(Lbfgs, SafeguardedStepCases) {
    struct Case {
        const char* what;
        double stx, fx, dx, sty, fy, dy, stp, fp, dp;
        bool brackt;
        int info;
    };
    // stx = 0 with f 0 and slope -1; the trial at stp = 1 decides the case.
    const Case cases[] = {
        {"higher value", 0, 0, -1, 0, 0, -1, 1, 1, 2, false, 1},
        {"slopes of opposite sign", 0, 0, -1, 0, 0, -1, 1, -0.5, 0.5, false, 2},
        {"same sign, slope shrinks", 0, 0, -1, 0, 0, -1, 1, -0.8, -0.5, false, 3},
        {"same sign, slope grows", 0, 0, -1, 0, 0, -1, 1, -1.5, -2.0, false, 4},
        {"same sign, slope grows, bracketed", 0, 0, -1, 3, 1, 2, 1, -1.5, -2.0, true, 4},
    };
    for (const Case& c : cases) {
        double stx = c.stx, fx = c.fx, dx = c.dx, sty = c.sty, fy = c.fy, dy = c.dy, stp = c.stp, fp = c.fp,
               dp = c.dp, stmin = 0.0, stmax = 10.0;
        bool brackt = c.brackt;
        int info = -7;
        mcstep_(&stx, &fx, &dx, &sty, &fy, &dy, &stp, &fp, &dp, &brackt, &stmin, &stmax, &info);
        EXPECT_EQ(info, c.info) << c.what;
        EXPECT_GE(stp, stmin) << c.what;
        EXPECT_LE(stp, stmax) << c.what;
        if (c.info == 1) {
            // The minimum lies in (0, 1): the trial becomes the far end.
            EXPECT_TRUE(brackt);
            EXPECT_EQ(sty, 1.0);
            EXPECT_EQ(stx, 0.0);
            EXPECT_GT(stp, 0.0);
            EXPECT_LT(stp, 1.0);
        }
        if (c.info == 2) {
            // Slope turned positive: the old best becomes the far end.
            EXPECT_TRUE(brackt);
            EXPECT_EQ(stx, 1.0);
            EXPECT_EQ(sty, 0.0);
        }
        if (c.info == 4 && !c.brackt) {
            EXPECT_EQ(stp, stmax);  // extrapolate to the bound
        }
    }

    // Improper input: info 0 and nothing changed.
    double stx = 0, fx = 0, dx = -1, sty = 0, fy = 0, dy = -1, stp = -1, fp = 0, dp = 0, lo = 0, hi = 10;
    bool brackt = false;
    int info = 9;
    mcstep_(&stx, &fx, &dx, &sty, &fy, &dy, &stp, &fp, &dp, &brackt, &lo, &hi, &info);  // dx (stp - stx) >= 0
    EXPECT_EQ(info, 0);
    EXPECT_EQ(stp, -1.0);
    stp = 1;
    hi = -1;
    mcstep_(&stx, &fx, &dx, &sty, &fy, &dy, &stp, &fp, &dp, &brackt, &lo, &hi, &info);  // stpmax < stpmin
    EXPECT_EQ(info, 0);
    EXPECT_EQ(stp, 1.0);
}

TEST(Lbfgs, BlasKernelsMatchPlainLoops) {
    std::vector<double> x{1, 2, 3, 4, 5, 6, 7}, y{0.5, -1, 2, 0.25, 3, -2, 1};
    for (int n : {0, 3, 5, 7}) {
        double plain = 0.0;
        for (int i = 0; i < n; ++i) plain += x[i] * y[i];
        int one = 1;
        EXPECT_DOUBLE_EQ(ddot_(&n, x.data(), &one, y.data(), &one), plain) << n;
    }
    // Strided and reversed: x[0], x[2], x[4] against y[2], y[1], y[0].
    int n = 3, two = 2, minus_one = -1;
    EXPECT_DOUBLE_EQ(ddot_(&n, x.data(), &two, y.data(), &minus_one), 1 * 2.0 + 3 * -1.0 + 5 * 0.5);

    std::vector<double> z = y;
    int seven = 7, one = 1;
    double a = 2.0;
    daxpy_(&seven, &a, x.data(), &one, z.data(), &one);
    for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(z[i], y[i] + 2.0 * x[i]);
    z = y;
    daxpy_(&n, &a, x.data(), &minus_one, z.data(), &one);  // z[i] += 2 x[2 - i]
    EXPECT_DOUBLE_EQ(z[0], y[0] + 2.0 * x[2]);
    EXPECT_DOUBLE_EQ(z[2], y[2] + 2.0 * x[0]);
    EXPECT_DOUBLE_EQ(z[3], y[3]);
    z = y;
    double zero = 0.0;
    daxpy_(&seven, &zero, x.data(), &one, z.data(), &one);
    EXPECT_EQ(z, y);
}
