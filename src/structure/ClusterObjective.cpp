/*
 * Evaluates the penalised objective and its gradient for both models through one pair of
 * templates, objective and gradient. SineKind and CosineKind supply the densities and the access
 * to each model's single-entry normaliser cache. Before these templates evaluate a density,
 * NormaliserMemo loads that cache with the normaliser of the triple about to be used, so the model
 * finds a hit. Memos and caches are statics that outlive a call, so later evaluations can reuse
 * their entries.
 */
#include "structure/ClusterObjective.h"

#include <array>

#include <gsl/gsl_deriv.h>

#include "structure/CosineModel.h"
#include "structure/SineModel.h"

namespace {

typedef double (*Density)(double, void*);
typedef double (*ModelFunction)(double, double, double, double, double, double, double);

// The interface the templates expect of a model: log density, density, the five one-parameter
// densities in parameter order, and three cache operations. CosineKind has to offer the same
// names.
struct SineKind {
    static constexpr ModelFunction logDensity = &lgSineModel;
    static constexpr ModelFunction density = &SineModel;
    static constexpr Density partial[5] = {&Sine_0, &Sine_1, &Sine_2, &Sine_3, &Sine_4};

    // Compared exactly, because a central difference rests on the small change of the normaliser
    // between triples that lie about 1e-8 apart; a tolerance would erase it.
    static bool cacheHolds(double k1, double k2, double k3) {
        const SineNormCache& c = sineNormCache();
        return c.oldSk1 == k1 && c.oldSk2 == k2 && c.oldSlambda == k3;
    }
    // Key and normaliser are written together, so the cache does not pair one triple with the
    // normaliser of another.
    static void setCache(double k1, double k2, double k3, double norm) {
        SineNormCache& c = sineNormCache();
        c.oldSk1 = k1;
        c.oldSk2 = k2;
        c.oldSlambda = k3;
        c.oldSc = norm;
    }
    // Computes as the model does on a cache miss, leaving the cache as it would.
    static double compute(double k1, double k2, double k3) { return SineCnorm(k1, k2, k3); }
};

struct CosineKind {
    static constexpr ModelFunction logDensity = &lgCosineModel;
    static constexpr ModelFunction density = &CosineModel;
    static constexpr Density partial[5] = {&Cosine_0, &Cosine_1, &Cosine_2, &Cosine_3, &Cosine_4};

    static bool cacheHolds(double k1, double k2, double k3) {
        const CosineNormCache& c = cosineNormCache();
        return c.oldk1 == k1 && c.oldk2 == k2 && c.oldk3 == k3;
    }
    static void setCache(double k1, double k2, double k3, double norm) {
        CosineNormCache& c = cosineNormCache();
        c.oldk1 = k1;
        c.oldk2 = k2;
        c.oldk3 = k3;
        c.oldc = norm;
    }
    // Cnorm stores only the triple. Without the write to oldc, the cache would show the new key
    // beside the previous normaliser, and the next density call would take that as a hit.
    static double compute(double k1, double k2, double k3) {
        const double norm = Cnorm(k1, k2, k3);
        cosineNormCache().oldc = norm;
        return norm;
    }
};

// The models keep one normaliser. A central difference in k1, k2 or the
// coupling alternates between four neighbouring triples for every data point,
// so that one entry would recompute a Bessel series (sine) or a quadrature
// (cosine) four times per point and parameter. The few triples of a gradient
// are the same for all points: remembering them and handing the right one to
// the model's cache before each call gives the model's own values at a small
// fraction of the cost.
template <class Kind>
class NormaliserMemo {
public:
    // On return the model's cache holds this triple: it was there already, was restored from an
    // entry, or has just been computed. Call it directly before the density, since any other
    // triple used in between replaces the cached one.
    void prime(double k1, double k2, double k3) {
        if (Kind::cacheHolds(k1, k2, k3)) return;
        for (int i = 0; i < mSize; ++i) {
            const Entry& e = mEntries[i];
            if (e.k1 == k1 && e.k2 == k2 && e.k3 == k3) {
                Kind::setCache(k1, k2, k3, e.norm);
                return;
            }
        }
        // compute also fills the model's cache, so no setCache is needed here. Once all slots are
        // taken, mNext wraps from 15 to 0 and the oldest entry is overwritten.
        mEntries[mNext] = Entry{k1, k2, k3, Kind::compute(k1, k2, k3)};
        mNext = (mNext + 1) % kEntries;
        if (mSize < kEntries) ++mSize;
    }

private:
    struct Entry {
        double k1, k2, k3, norm;
    };
    // Four neighbouring triples for each of k1, k2 and the coupling, plus the central one, make
    // 13, so a gradient's triples fit.
    static constexpr int kEntries = 16;
    std::array<Entry, kEntries> mEntries{};
    int mSize = 0;
    int mNext = 0;
};

// One memo per Kind, because the same three numbers have different normalisers in the two models.
template <class Kind>
NormaliserMemo<Kind>& memo() {
    static NormaliserMemo<Kind> m;
    return m;
}

// The one-parameter density of parameter k, with the normaliser of the triple
// it is about to use handed to the model's cache first.
template <class Kind, int k>
double primedPartial(double x, void* p) {
    const double* q = static_cast<const double*>(p);
    double triple[3];
    // q lacks parameter k, so x goes into its place and the rest follow in order: for k = 1, q
    // starts (k1, k3, ...) and the triple becomes (k1, x, k3). For k = 3 or 4, x is a mean and the
    // triple is simply q[0..2].
    for (int i = 0, j = 0; i < 3; ++i) triple[i] = (i == k) ? x : q[j++];
    memo<Kind>().prime(triple[0], triple[1], triple[2]);
    return Kind::partial[k](x, p);
}

// The parameter number is a template argument, while gradient picks it in a loop; this table turns
// the run-time index into the matching instantiation.
template <class Kind>
constexpr Density primed[5] = {&primedPartial<Kind, 0>, &primedPartial<Kind, 1>,
                               &primedPartial<Kind, 2>, &primedPartial<Kind, 3>,
                               &primedPartial<Kind, 4>};

double centralDerivative(double x, double* par, Density func) {
    gsl_function F;
    F.function = func;
    F.params = par;
    double result = 0.0;
    double abserr = 0.0;
    gsl_deriv_central(&F, x, 1e-8, &result, &abserr);
    return result;
}

int pointCount(const double* block) { return static_cast<int>(block[0]); }

template <class Kind>
double objective(const gsl_vector* CMpars, void* datapts) {
    const double* block = static_cast<const double*>(datapts);
    double x[5];
    for (int j = 0; j < 5; ++j) x[j] = gsl_vector_get(CMpars, j);
    // Once is enough for the whole sum, as the triple is the same for every point.
    memo<Kind>().prime(x[0], x[1], x[2]);
    const int m = pointCount(block);
    double sum = 0.0;
    for (int i = 0; i < m; ++i) {
        const double phi = block[1 + 2 * i];
        const double psi = block[2 + 2 * i];
        sum -= Kind::logDensity(x[0], x[1], x[2], x[3], x[4], phi, psi);
    }
    // Only the concentrations and the coupling are penalised, not the means: (1, 2, 3, mu, nu)
    // adds 14.
    const double magnitude = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
    return sum + magnitude;
}

template <class Kind>
void gradient(const gsl_vector* CMpars, void* datapts, gsl_vector* df) {
    const double* block = static_cast<const double*>(datapts);
    double x[5];
    for (int j = 0; j < 5; ++j) x[j] = gsl_vector_get(CMpars, j);
    const int m = pointCount(block);
    for (int j = 0; j < 5; ++j) {
        double par[6];
        // Packs the four fixed parameters into par[0..3]: j = 1 gives (k1, k3, mu, nu). Slots 4
        // and 5 are refilled with the angles of each point.
        for (int i = 0, k = 0; i < 5; ++i)
            if (i != j) par[k++] = x[i];
        double sum = 0.0;
        for (int i = 0; i < m; ++i) {
            par[4] = block[1 + 2 * i];
            par[5] = block[2 + 2 * i];
            const double d = centralDerivative(x[j], par, primed<Kind>[j]);
            // For j < 3 the difference leaves a displaced triple in the model's cache, so the
            // central one is put back before the density is taken. For the means the triple has
            // not moved and this returns at once.
            memo<Kind>().prime(x[0], x[1], x[2]);
            // The derivative of -log f is -f'/f, which matches the log densities summed in
            // objective.
            sum += -d / Kind::density(x[0], x[1], x[2], x[3], x[4], par[4], par[5]);
        }
        // The penalty's derivative applies to the first three components only: a coupling of 3
        // adds 6.
        gsl_vector_set(df, j, j < 3 ? sum + 2.0 * x[j] : sum);
    }
}

}  // namespace

double Sine_min_f(const gsl_vector* CMpars, void* datapts) {
    return objective<SineKind>(CMpars, datapts);
}

void Sine_min_df(const gsl_vector* CMpars, void* datapts, gsl_vector* df) {
    gradient<SineKind>(CMpars, datapts, df);
}

// The value comes first and primes the central triple, which the gradient then finds ready.
void Sine_min_fdf(const gsl_vector* CMpars, void* datapts, double* f, gsl_vector* df) {
    *f = Sine_min_f(CMpars, datapts);
    Sine_min_df(CMpars, datapts, df);
}

// Differentiates the function it is given without going through the memo, so any normaliser lookup
// is left to func itself.
double dSineModel(double x, double* par, double (*func)(double, void*)) {
    return centralDerivative(x, par, func);
}

double Cosine_min_f(const gsl_vector* CMpars, void* datapts) {
    return objective<CosineKind>(CMpars, datapts);
}

void Cosine_min_df(const gsl_vector* CMpars, void* datapts, gsl_vector* df) {
    gradient<CosineKind>(CMpars, datapts, df);
}

void Cosine_min_fdf(const gsl_vector* CMpars, void* datapts, double* f, gsl_vector* df) {
    *f = Cosine_min_f(CMpars, datapts);
    Cosine_min_df(CMpars, datapts, df);
}

double dCosineModel(double x, double* par, double (*func)(double, void*)) {
    return centralDerivative(x, par, func);
}
