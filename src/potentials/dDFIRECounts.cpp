/*
 * Sorts the atom pairs of molecules into histograms by atom kind, distance bin and cosine bin, and
 * prints them as a text count file. Each add runs two pair scans, one for the distance histogram
 * and one for the two orientation histograms, and the totals grow from call to call. The stored
 * counts stay raw: write adds pseudocounts only to the printed numbers, so it can run again with
 * another alpha. Both methods index the flat arrays by the same formulas, which must change
 * together.
 */
#include "potentials/dDFIRECounts.h"

#include "potentials/molecule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

constexpr int kBins = dDFIRETables::kDistanceBins;
constexpr int kAngles = dDFIRETables::kAngleBins;

}  // namespace

// The tables are held by reference and must outlive this object. The histogram sizes are fixed
// here, so a later resize of the tables is not followed.
dDFIRECounts::dDFIRECounts(const dDFIRETables& kinds)
    : mKinds(kinds),
      mNk(kinds.nkind),
      mNp(kinds.npolar),
      mDistance(std::size_t(mNk) * mNk * kBins, 0.0),
      mAv(std::size_t(mNp) * mNk * kBins * kAngles, 0.0),
      mVv(std::size_t(mNp) * mNp * kBins * kAngles, 0.0) {}

void dDFIRECounts::add(const OsselMolecule& m) {
    const dDFIRETables& t = mKinds;
    // Atom types outside the file's kinds (no file line for them) are not counted.
    auto kind = [&](int i) { return t.iskind[m.scanType(i)] < mNk ? t.iskind[m.scanType(i)] : -1; };
    struct Distances {
        dDFIRECounts& c;
        const decltype(kind)& kindOf;
        bool wanted(int, int) const { return true; }
        void stored(int, int, int, int) {}
        void accepted(int i, int j, int, int, const Xvec&, double r) {
            const int a = kindOf(i), b = kindOf(j);
            if (a < 0 || b < 0) return;
            // The kind pair is ordered. With 3 kinds, a = 1, b = 2 and bin 4 land at (1 * 3 + 2) *
            // 30 + 4 = 154.
            c.mDistance[(std::size_t(a) * c.mNk + b) * kBins + OsselMolecule::distanceBin(r)] += 1;
            c.mDistancePairs += 1;
        }
    } distances{*this, kind};
    OsselMolecule::PairScan whole = m.distanceScan();
    // The 30 bins of 0.5 A end at 15 A; a bin number of 30 would spill into the cells of the next
    // kind pair.
    whole.rmax = std::min(m.Rcut0, 15.0);
    m.scanPairs(whole, 0, distances);

    struct Orientations {
        dDFIRECounts& c;
        const OsselMolecule& m;
        const decltype(kind)& kindOf;
        bool wanted(int i, int j) const { return m.polar_atm[i] >= 0 || m.polar_atm[j] >= 0; }
        void stored(int, int, int, int) {}
        void accepted(int i, int j, int, int, const Xvec& d, double r) {
            const OsselMolecule::PairAngles a = m.pairAngles(i, j, d, r);
            const dDFIRETables& t = c.mKinds;
            const int b = OsselMolecule::distanceBin(r);
            const int ki = kindOf(i), kj = kindOf(j);
            // A negative vi or vj switches that atom's polar index off, which also rules out the
            // polar-polar count below.
            const int pi = a.vi >= 0 ? t.ispolar[m.scanType(i)] : -1, pj = a.vj >= 0 ? t.ispolar[m.scanType(j)] : -1;
            auto av = [&](int p, int k, int cos) {
                if (p >= 0 && p < c.mNp && k >= 0 && cos >= 0)
                    c.mAv[((std::size_t(p) * c.mNk + k) * kBins + b) * kAngles + cos] += 1;
            };
            av(pi, kj, a.c1);
            av(pj, ki, a.c2);
            // Both orders share one cell: polar indices 2 and 5 go to row 5, column 2. write folds
            // its indices the same way.
            if (pi >= 0 && pj >= 0 && pi < c.mNp && pj < c.mNp && a.c3 >= 0)
                c.mVv[((std::size_t(std::max(pi, pj)) * c.mNp + std::min(pi, pj)) * kBins + b) * kAngles + a.c3] += 1;
            // Counts a pair even when all its cells were skipped, unlike mDistancePairs.
            c.mOrientationPairs += 1;
        }
    } orientations{*this, m, kind};
    m.scanPairs(m.orientationScan(), 0, orientations);
}

void dDFIRECounts::write(std::ostream& out, double alpha) const {
    char number[32];
    auto put = [&](double v, bool first) {
        std::snprintf(number, sizeof number, first ? "%.6g" : " %.6g", v);
        out << number;
    };
    for (int i = 0; i < kBins; ++i) {
        out << "distance bin " << i << " (" << i * 0.5 << "-" << (i + 1) * 0.5
            << " A): pairs by kind of the first (row) and second atom (column)\n";
        // Grows with distance: about 0.0014 * alpha in bin 0, exactly alpha in bin 29.
        const double pseudo = alpha * std::pow((i + 0.5) / 29.5, 1.61);
        for (int a = 0; a < mNk; ++a) {
            for (int b = 0; b < mNk; ++b) put(mDistance[(std::size_t(a) * mNk + b) * kBins + i] + pseudo, b == 0);
            out << '\n';
        }
    }
    out << "reference: pairs by kind of the second atom (column), one row per distance bin\n";
    for (int i = 0; i < kBins; ++i) {
        for (int b = 0; b < mNk; ++b) {
            double sum = 0;
            // Sums the raw counts, without the pseudocount.
            for (int a = 0; a < mNk; ++a) sum += mDistance[(std::size_t(a) * mNk + b) * kBins + i];
            put(sum, b == 0);
        }
        out << '\n';
    }
    out << "polar atoms: rows polar index, columns partner kind x 6 cosine bins; one block per distance bin\n";
    for (int i = 0; i < kBins; ++i) {
        out << "distance bin " << i << '\n';
        for (int p = 0; p < mNp; ++p) {
            for (int k = 0; k < mNk; ++k)
                for (int c = 0; c < kAngles; ++c)
                    put(mAv[((std::size_t(p) * mNk + k) * kBins + i) * kAngles + c] + 1, k == 0 && c == 0);
            out << '\n';
        }
    }
    out << "polar pairs: rows and columns polar index x 6 cosine bins; one block per distance bin\n";
    for (int i = 0; i < kBins; ++i) {
        out << "distance bin " << i << '\n';
        for (int p = 0; p < mNp; ++p) {
            for (int q = 0; q < mNp; ++q)
                for (int c = 0; c < kAngles; ++c) {
                    const std::size_t cell =
                        ((std::size_t(std::max(p, q)) * mNp + std::min(p, q)) * kBins + i) * kAngles + c;
                    put(mVv[cell] + 1, q == 0 && c == 0);
                }
            out << '\n';
        }
    }
}
