#include "cnf/lbfgs.h"

#include <algorithm>
#include <cmath>

double ddot_(int* n, double* dx, int* incx, double* dy, int* incy) {
    double dtemp = 0.0;
    if (*n <= 0) return 0.0;
    if (*incx == 1 && *incy == 1) {
        // Unrolled by five after the remainder, as the reference routine
        // adds: the order of the additions is part of the result.
        const int m = *n % 5;
        for (int i = 0; i < m; ++i) dtemp += dx[i] * dy[i];
        if (*n < 5) return dtemp;
        for (int i = m; i < *n; i += 5)
            dtemp = dtemp + dx[i] * dy[i] + dx[i + 1] * dy[i + 1] + dx[i + 2] * dy[i + 2] + dx[i + 3] * dy[i + 3] +
                    dx[i + 4] * dy[i + 4];
        return dtemp;
    }
    int ix = *incx < 0 ? (1 - *n) * *incx : 0;
    int iy = *incy < 0 ? (1 - *n) * *incy : 0;
    for (int i = 0; i < *n; ++i) {
        dtemp += dx[ix] * dy[iy];
        ix += *incx;
        iy += *incy;
    }
    return dtemp;
}

int daxpy_(int* n, double* da, double* dx, int* incx, double* dy, int* incy) {
    if (*n <= 0 || *da == 0.0) return 0;
    if (*incx == 1 && *incy == 1) {
        const int m = *n % 4;
        for (int i = 0; i < m; ++i) dy[i] += *da * dx[i];
        if (*n < 4) return 0;
        for (int i = m; i < *n; i += 4) {
            dy[i] += *da * dx[i];
            dy[i + 1] += *da * dx[i + 1];
            dy[i + 2] += *da * dx[i + 2];
            dy[i + 3] += *da * dx[i + 3];
        }
        return 0;
    }
    int ix = *incx < 0 ? (1 - *n) * *incx : 0;
    int iy = *incy < 0 ? (1 - *n) * *incy : 0;
    for (int i = 0; i < *n; ++i) {
        dy[iy] += *da * dx[ix];
        ix += *incx;
        iy += *incy;
    }
    return 0;
}

namespace {

const double one = 1.0;
const double zero = 0.0;
const double p5 = 0.5;
const double p66 = 0.66;
const double xtrapf = 4.0;

double dot(int n, double* a, double* b) {
    int unit = 1;
    return ddot_(&n, a, &unit, b, &unit);
}

void axpy(int n, double a, double* x, double* y) {
    int unit = 1;
    daxpy_(&n, &a, x, &unit, y, &unit);
}

}  // namespace

int mcstep_(double* stx, double* fx, double* dx, double* sty, double* fy, double* dy, double* stp, double* fp,
            double* dp, bool* brackt, double* stpmin, double* stpmax, int* info) {
    *info = 0;
    if ((*brackt && (*stp <= std::min(*stx, *sty) || *stp >= std::max(*stx, *sty))) || *dx * (*stp - *stx) >= zero ||
        *stpmax < *stpmin)
        return 0;

    const double sgnd = *dp * (*dx / std::fabs(*dx));
    bool bound = false;
    double stpf = 0.0;
    double stpc = 0.0;
    double stpq = 0.0;

    if (*fp > *fx) {
        // Higher function value: the minimum is bracketed. Take the cubic
        // step if it is closer to stx than the quadratic step, else the mean.
        *info = 1;
        bound = true;
        const double theta = (*fx - *fp) * 3 / (*stp - *stx) + *dx + *dp;
        const double s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(*dp)});
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (*dx / s) * (*dp / s));
        if (*stp < *stx) gamma = -gamma;
        const double p = gamma - *dx + theta;
        const double q = gamma - *dx + gamma + *dp;
        const double r = p / q;
        stpc = *stx + r * (*stp - *stx);
        stpq = *stx + *dx / ((*fx - *fp) / (*stp - *stx) + *dx) / 2 * (*stp - *stx);
        if (std::fabs(stpc - *stx) < std::fabs(stpq - *stx)) stpf = stpc;
        else stpf = stpc + (stpq - stpc) / 2;
        *brackt = true;
    } else if (sgnd < zero) {
        // Derivatives of opposite sign: bracketed. Take whichever of the
        // cubic and secant steps lies farther from stp.
        *info = 2;
        bound = false;
        const double theta = (*fx - *fp) * 3 / (*stp - *stx) + *dx + *dp;
        const double s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(*dp)});
        double gamma = s * std::sqrt((theta / s) * (theta / s) - (*dx / s) * (*dp / s));
        if (*stp > *stx) gamma = -gamma;
        const double p = gamma - *dp + theta;
        const double q = gamma - *dp + gamma + *dx;
        const double r = p / q;
        stpc = *stp + r * (*stx - *stp);
        stpq = *stp + *dp / (*dp - *dx) * (*stx - *stp);
        if (std::fabs(stpc - *stp) > std::fabs(stpq - *stp)) stpf = stpc;
        else stpf = stpq;
        *brackt = true;
    } else if (std::fabs(*dp) < std::fabs(*dx)) {
        // Same sign, the derivative decreases in magnitude. The cubic step
        // is used only when it tends to infinity in the direction of the
        // step or the minimum of the cubic lies beyond stp.
        *info = 3;
        bound = true;
        const double theta = (*fx - *fp) * 3 / (*stp - *stx) + *dx + *dp;
        const double s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(*dp)});
        const double d1 = (theta / s) * (theta / s) - (*dx / s) * (*dp / s);
        double gamma = s * std::sqrt(std::max(zero, d1));
        if (*stp > *stx) gamma = -gamma;
        const double p = gamma - *dp + theta;
        const double q = gamma + (*dx - *dp) + gamma;
        const double r = p / q;
        if (r < zero && gamma != zero) stpc = *stp + r * (*stx - *stp);
        else if (*stp > *stx) stpc = *stpmax;
        else stpc = *stpmin;
        stpq = *stp + *dp / (*dp - *dx) * (*stx - *stp);
        if (*brackt) {
            if (std::fabs(*stp - stpc) < std::fabs(*stp - stpq)) stpf = stpc;
            else stpf = stpq;
        } else {
            if (std::fabs(*stp - stpc) > std::fabs(*stp - stpq)) stpf = stpc;
            else stpf = stpq;
        }
    } else {
        // Same sign, the derivative does not decrease: the step goes to the
        // cubic minimiser between stp and sty, or to a bound.
        *info = 4;
        bound = false;
        if (*brackt) {
            const double theta = (*fp - *fy) * 3 / (*sty - *stp) + *dy + *dp;
            const double s = std::max({std::fabs(theta), std::fabs(*dy), std::fabs(*dp)});
            double gamma = s * std::sqrt((theta / s) * (theta / s) - (*dy / s) * (*dp / s));
            if (*stp > *sty) gamma = -gamma;
            const double p = gamma - *dp + theta;
            const double q = gamma - *dp + gamma + *dy;
            const double r = p / q;
            stpc = *stp + r * (*sty - *stp);
            stpf = stpc;
        } else if (*stp > *stx) {
            stpf = *stpmax;
        } else {
            stpf = *stpmin;
        }
    }

    // Update the interval of uncertainty.
    if (*fp > *fx) {
        *sty = *stp;
        *fy = *fp;
        *dy = *dp;
    } else {
        if (sgnd < zero) {
            *sty = *stx;
            *fy = *fx;
            *dy = *dx;
        }
        *stx = *stp;
        *fx = *fp;
        *dx = *dp;
    }

    // Compute the new step and safeguard it.
    stpf = std::min(*stpmax, stpf);
    stpf = std::max(*stpmin, stpf);
    *stp = stpf;
    if (*brackt && bound) {
        if (*sty > *stx) *stp = std::min(*stx + p66 * (*sty - *stx), *stp);
        else *stp = std::max(*stx + p66 * (*sty - *stx), *stp);
    }
    return 0;
}

namespace {

// MCSRCH: finds a step along s that satisfies the sufficient-decrease and
// curvature conditions. info -1 on return asks for f and g at the new x;
// the next call must come with info still -1. wa keeps x at the start.
void mcsrch(lbfgs_state& st, int n, double* x, double* f, double* g, double* s, double* stp, double ftol,
            double xtol, int maxfev, int* info, int* nfev, double* wa) {
    const double gtol = st.lb3_1.gtol;
    const double stpmin = st.lb3_1.stpmin;
    const double stpmax = st.lb3_1.stpmax;

    if (*info != -1) {
        st.infoc = 1;
        if (n <= 0 || *stp <= zero || ftol < zero || gtol < zero || xtol < zero || stpmin < zero ||
            stpmax < stpmin || maxfev <= 0)
            return;
        st.dginit = dot(n, g, s);
        if (st.dginit >= zero) return;  // not a descent direction
        st.brackt = false;
        st.stage1 = true;
        *nfev = 0;
        st.finit = *f;
        st.dgtest = ftol * st.dginit;
        st.width = stpmax - stpmin;
        st.width1 = st.width / p5;
        for (int j = 0; j < n; ++j) wa[j] = x[j];
        st.stx = zero;
        st.fx = st.finit;
        st.dgx = st.dginit;
        st.sty = zero;
        st.fy = st.finit;
        st.dgy = st.dginit;
    } else {
        *info = 0;
        ++*nfev;
        const double dg = dot(n, g, s);
        const double ftest1 = st.finit + *stp * st.dgtest;

        // Convergence and failure tests; a later test overrides an earlier one.
        if ((st.brackt && (*stp <= st.stmin || *stp >= st.stmax)) || st.infoc == 0) *info = 6;
        if (*stp == stpmax && *f <= ftest1 && dg <= st.dgtest) *info = 5;
        if (*stp == stpmin && (*f > ftest1 || dg >= st.dgtest)) *info = 4;
        if (*nfev >= maxfev) *info = 3;
        if (st.brackt && st.stmax - st.stmin <= xtol * st.stmax) *info = 2;
        if (*f <= ftest1 && std::fabs(dg) <= gtol * (-st.dginit)) *info = 1;
        if (*info != 0) return;

        if (st.stage1 && *f <= ftest1 && dg >= std::min(ftol, gtol) * st.dginit) st.stage1 = false;

        if (st.stage1 && *f <= st.fx && *f > ftest1) {
            // A lower value that still misses sufficient decrease: step on
            // the modified function f(stp) - stp * dgtest.
            double fm = *f - *stp * st.dgtest;
            double fxm = st.fx - st.stx * st.dgtest;
            double fym = st.fy - st.sty * st.dgtest;
            double dgm = dg - st.dgtest;
            double dgxm = st.dgx - st.dgtest;
            double dgym = st.dgy - st.dgtest;
            mcstep_(&st.stx, &fxm, &dgxm, &st.sty, &fym, &dgym, stp, &fm, &dgm, &st.brackt, &st.stmin, &st.stmax,
                    &st.infoc);
            st.fx = fxm + st.stx * st.dgtest;
            st.fy = fym + st.sty * st.dgtest;
            st.dgx = dgxm + st.dgtest;
            st.dgy = dgym + st.dgtest;
        } else {
            double dgc = dg;
            mcstep_(&st.stx, &st.fx, &st.dgx, &st.sty, &st.fy, &st.dgy, stp, f, &dgc, &st.brackt, &st.stmin,
                    &st.stmax, &st.infoc);
        }

        // Force a sufficient decrease in the size of the interval.
        if (st.brackt) {
            if (std::fabs(st.sty - st.stx) >= p66 * st.width1) *stp = st.stx + p5 * (st.sty - st.stx);
            st.width1 = st.width;
            st.width = std::fabs(st.sty - st.stx);
        }
    }

    // The next trial step within [stmin, stmax]; when no progress is
    // possible, the best step so far.
    if (st.brackt) {
        st.stmin = std::min(st.stx, st.sty);
        st.stmax = std::max(st.stx, st.sty);
    } else {
        st.stmin = st.stx;
        st.stmax = *stp + xtrapf * (*stp - st.stx);
    }
    *stp = std::max(*stp, stpmin);
    *stp = std::min(*stp, stpmax);
    if ((st.brackt && (*stp <= st.stmin || *stp >= st.stmax)) || *nfev >= maxfev - 1 || st.infoc == 0 ||
        (st.brackt && st.stmax - st.stmin <= xtol * st.stmax))
        *stp = st.stx;
    for (int j = 0; j < n; ++j) x[j] = wa[j] + *stp * s[j];
    *info = -1;
}

bool diag_positive(int n, const double* diag) {
    for (int i = 0; i < n; ++i)
        if (diag[i] <= zero) return false;
    return true;
}

}  // namespace

int lbfgs(lbfgs_state& st, int* n_, int* m_, double* x, double* f, double* g, int* diagco, double* diag,
          int* iprint, double* eps, double* xtol, double* w, int* iflag) {
    (void)iprint;
    st.lb3_1 = lbfgs_params();
    const int n = *n_;
    const int m = *m_;

    // Where this call resumes: a new minimisation, inside a line search
    // (iflag 1), or after the caller supplied diag (iflag 2).
    enum { start, iterate, with_diag, begin_search, line_search } step = start;
    if (*iflag == 1) step = line_search;
    else if (*iflag == 2) step = with_diag;

    if (step == start) {
        st.iter = 0;
        if (n <= 0 || m <= 0) {
            *iflag = -3;
            return 0;
        }
        st.nfun = 1;
        st.point = 0;
        st.finish = false;
        if (*diagco) {
            if (!diag_positive(n, diag)) {
                *iflag = -2;
                return 0;
            }
        } else {
            for (int i = 0; i < n; ++i) diag[i] = one;
        }
        st.ispt = n + 2 * m;
        st.iypt = st.ispt + n * m;
        for (int i = 0; i < n; ++i) w[st.ispt + i] = -g[i] * diag[i];
        st.gnorm = std::sqrt(dot(n, g, g));
        st.stp1 = one / st.gnorm;
        st.ftol = 1e-4;
        st.maxfev = 20;
        step = iterate;
    }

    for (;;) {
        if (step == iterate) {
            ++st.iter;
            st.info = 0;
            st.bound = st.iter - 1;
            if (st.iter == 1) {
                step = begin_search;
            } else {
                if (st.iter > m) st.bound = m;
                st.ys = dot(n, &w[st.iypt + st.npt], &w[st.ispt + st.npt]);
                if (*diagco) {
                    *iflag = 2;
                    return 0;
                }
                st.yy = dot(n, &w[st.iypt + st.npt], &w[st.iypt + st.npt]);
                for (int i = 0; i < n; ++i) diag[i] = st.ys / st.yy;
                step = with_diag;
            }
        }
        if (step == with_diag) {
            if (*diagco && !diag_positive(n, diag)) {
                *iflag = -2;
                return 0;
            }
            // Two-loop recursion: H g from the bound newest (s, y) pairs,
            // newest first, then back oldest first.
            st.cp = st.point == 0 ? m - 1 : st.point - 1;
            w[n + st.cp] = one / st.ys;
            for (int i = 0; i < n; ++i) w[i] = -g[i];
            st.cp = st.point;
            for (int i = 0; i < st.bound; ++i) {
                --st.cp;
                if (st.cp == -1) st.cp = m - 1;
                const double sq = dot(n, &w[st.ispt + st.cp * n], w);
                const int inmc = n + m + st.cp;
                const int iycn = st.iypt + st.cp * n;
                w[inmc] = w[n + st.cp] * sq;
                axpy(n, -w[inmc], &w[iycn], w);
            }
            for (int i = 0; i < n; ++i) w[i] = diag[i] * w[i];
            for (int i = 0; i < st.bound; ++i) {
                const double yr = dot(n, &w[st.iypt + st.cp * n], w);
                double beta = w[n + st.cp] * yr;
                const int inmc = n + m + st.cp;
                beta = w[inmc] - beta;
                const int iscn = st.ispt + st.cp * n;
                axpy(n, beta, &w[iscn], w);
                ++st.cp;
                if (st.cp == m) st.cp = 0;
            }
            for (int i = 0; i < n; ++i) w[st.ispt + st.point * n + i] = w[i];
            step = begin_search;
        }
        if (step == begin_search) {
            // Start a line search: the first one with 1 / norm(g), later ones with 1.
            st.nfev = 0;
            st.stp = st.iter == 1 ? st.stp1 : one;
            for (int i = 0; i < n; ++i) w[i] = g[i];
        }

        mcsrch(st, n, x, f, g, &w[st.ispt + st.point * n], &st.stp, st.ftol, *xtol, st.maxfev, &st.info, &st.nfev,
               diag);
        if (st.info == -1) {
            *iflag = 1;
            return 0;
        }
        if (st.info != 1) {
            *iflag = -1;
            return 0;
        }

        // Store the new step and gradient difference in the circular history.
        st.nfun += st.nfev;
        st.npt = st.point * n;
        for (int i = 0; i < n; ++i) {
            w[st.ispt + st.npt + i] = st.stp * w[st.ispt + st.npt + i];
            w[st.iypt + st.npt + i] = g[i] - w[i];
        }
        ++st.point;
        if (st.point == m) st.point = 0;

        st.gnorm = std::sqrt(dot(n, g, g));
        st.xnorm = std::sqrt(dot(n, x, x));
        st.xnorm = std::max(one, st.xnorm);
        if (st.gnorm / st.xnorm <= *eps) st.finish = true;
        if (st.finish) {
            *iflag = 0;
            return 0;
        }
        step = iterate;
    }
}

int lbfgs(int* n, int* m, double* x, double* f, double* g, int* diagco, double* diag, int* iprint, double* eps,
          double* xtol, double* w, int* iflag) {
    static lbfgs_state state;
    return lbfgs(state, n, m, x, f, g, diagco, diag, iprint, eps, xtol, w, iflag);
}
