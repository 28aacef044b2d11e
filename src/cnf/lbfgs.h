// lbfgs: limited-memory BFGS minimiser in reverse-communication form, after
// D. C. Liu and J. Nocedal, "On the limited memory BFGS method for large
// scale optimization", Math. Programming 45 (1989) 503-528 (routine LBFGS),
// with the line search of J. J. More and D. J. Thuente, "Line search
// algorithms with guaranteed sufficient decrease", ACM TOMS 20 (1994) 286-307
// (routines MCSRCH and MCSTEP), and the reference BLAS level-1 kernels it uses.
#pragma once

// The parameter block of the published method. lbfgs rewrites it at the
// start of every call, so it holds these values whatever a caller sets.
struct lbfgs_params {
    int mp = 6;             // print units of the published method; unused
    int lp = 6;
    double gtol = 0.9;      // curvature tolerance of the line search
    double stpmin = 1e-20;  // bounds of the line-search step
    double stpmax = 1e20;
};

// What the minimiser keeps between the calls of one minimisation.
struct lbfgs_state {
    lbfgs_params lb3_1;
    // main routine
    int iter = 0, nfun = 0, point = 0, ispt = 0, iypt = 0, npt = 0, cp = 0, bound = 0;
    int info = 0, nfev = 0, maxfev = 0;
    double stp = 0.0, stp1 = 0.0, ftol = 0.0, gnorm = 0.0, xnorm = 0.0, ys = 0.0, yy = 0.0;
    bool finish = false;
    // line search
    double stx = 0.0, fx = 0.0, dgx = 0.0, sty = 0.0, fy = 0.0, dgy = 0.0;
    bool brackt = false, stage1 = false;
    int infoc = 0;
    double finit = 0.0, dginit = 0.0, dgtest = 0.0, width = 0.0, width1 = 0.0, stmin = 0.0, stmax = 0.0;
};

// One step of a minimisation of f over the n variables x. The caller
// supplies f and g at x before every call and passes back what it received.
// iflag in: 1 or 2 continue a minimisation, anything else starts one.
// iflag out: 1 evaluate f and g at the new x and call again; 2 supply diag
// (diagco nonzero only) and call again; 0 converged, norm(g) / max(1,
// norm(x)) <= eps; -1 the line search failed; -2 a supplied diag entry is
// not positive; -3 n or m below 1. w holds n (2m + 1) + 2m doubles; diag n.
// iprint is accepted and not used. Returns 0.
int lbfgs(lbfgs_state& state, int* n, int* m, double* x, double* f, double* g, int* diagco, double* diag,
          int* iprint, double* eps, double* xtol, double* w, int* iflag);
// The same with the minimiser's own state: one minimisation at a time per process.
int lbfgs(int* n, int* m, double* x, double* f, double* g, int* diagco, double* diag, int* iprint, double* eps,
          double* xtol, double* w, int* iflag);

// The safeguarded step of the line search: updates the interval of
// uncertainty [stx, sty] with the trial (stp, fp, dp) and computes the next
// trial step in [stpmin, stpmax]. info: the case taken (1 to 4), or 0 when
// the input is improper (nothing changed then).
int mcstep_(double* stx, double* fx, double* dx, double* sty, double* fy, double* dy, double* stp, double* fp,
            double* dp, bool* brackt, double* stpmin, double* stpmax, int* info);

// Reference BLAS: dot product of dx and dy; dy := da dx + dy.
double ddot_(int* n, double* dx, int* incx, double* dy, int* incy);
int daxpy_(int* n, double* da, double* dx, int* incx, double* dy, int* incy);
