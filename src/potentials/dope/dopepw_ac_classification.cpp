// The classification step of the pairwise DOPE engine: hydrogen bonds and
// alignment of every residue pair, helices, strand bridges, segments, and
// the term of every residue pair that scores.
#include "potentials/dope/dopepw_ac.h"

#include "common/AtomDistance.h"
#include "common/FatalError.h"
#include "scoring/VectorAngle.h"

#include <cmath>

namespace {

typedef std::optional<double> Angle;
typedef BackbonePairTables Tables;

const double kEnginePi = 3.141592653589793;

// A tail -> head vector, each coordinate taken to single precision first.
BALL::TVector3<float> vectorOf(const ATOM& head, const ATOM& tail) {
    return BALL::TVector3<float>(static_cast<float>(head.x) - static_cast<float>(tail.x),
                                 static_cast<float>(head.y) - static_cast<float>(tail.y),
                                 static_cast<float>(head.z) - static_cast<float>(tail.z));
}

Angle angle(const ATOM* head1, const ATOM* tail1, const ATOM* head2, const ATOM* tail2) {
    Angle a;
    dopepw_ac::four_atom_angle(a, head1, tail1, head2, tail2);
    return a;
}

// How far two vectors stand from across the line between their residues:
// near 0 when both are perpendicular to it, about 127 when both lie along it.
Angle perpendicularDeviation(Angle a, Angle b) {
    if (!a || !b) return std::nullopt;
    return std::sqrt((*a - 90.0) * (*a - 90.0) + (*b - 90.0) * (*b - 90.0));
}

// An undefined angle meets no condition.
bool above(Angle a, double x) { return a && *a > x; }
bool below(Angle a, double x) { return a && *a < x; }

bool hydrogenBond(const ATOM* o, const ATOM* hn) {
    if (!o || !hn) return false;
    const double d = atomDistance(*o, *hn);
    return d > 1.7 && d < 2.6;
}

}  // namespace

int dopepw_ac::four_atom_angle(std::optional<double>& result, const ATOM* head1, const ATOM* tail1, const ATOM* head2,
                               const ATOM* tail2) {
    if (!head1 || !tail1 || !head2 || !tail2)
        result.reset();
    else
        result = vectorAngle(vectorOf(*head1, *tail1), vectorOf(*head2, *tail2), kEnginePi);
    return 0;
}

void dopepw_ac::classifyPair(int i, int j) {
    const Residue& A = mResidues[i];
    const Residue& B = mResidues[j];
    mPairs.setAll(i, j, 0);

    if (hydrogenBond(A.o, B.hn)) {
        mPairs.set(Tables::OHHBond, i, j, 1);
        _num_HB += 1.0;
    }
    if (hydrogenBond(B.o, A.hn)) {
        mPairs.set(Tables::HOHBond, i, j, 1);
        _num_HB += 1.0;
    }

    const Angle sheet = angle(A.n, A.c, B.n, B.c);
    mPairs.set(Tables::Pap, i, j, below(sheet, 90.0) ? 1 : 2);

    const Angle co0C01 = angle(A.c, A.o, A.c, B.c);
    const Angle co1C10 = angle(B.c, B.o, B.c, A.c);
    const Angle coco = angle(A.c, A.o, B.c, B.o);
    const Angle co0CN01 = angle(A.c, A.o, A.c, B.n);
    const Angle cocoPropWash = perpendicularDeviation(co0C01, co1C10);

    Angle ohPropWash = 0.0, co0HN1;
    if (B.hn) {
        ohPropWash = perpendicularDeviation(co0CN01, angle(B.n, B.hn, B.n, A.c));
        co0HN1 = angle(A.c, A.o, B.n, B.hn);
    }
    Angle hoPropWash = 0.0, nhnhPropWash = 0.0, hn0CO1, nhNH;
    if (A.hn) {
        hoPropWash = perpendicularDeviation(angle(A.n, A.hn, A.n, B.c), angle(B.c, B.o, B.c, A.n));
        hn0CO1 = angle(A.n, A.hn, B.c, B.o);
        if (B.hn) {
            nhnhPropWash = perpendicularDeviation(angle(A.n, A.hn, A.n, B.n), angle(B.n, B.hn, B.n, A.n));
            nhNH = angle(A.n, A.hn, B.n, B.hn);
        }
    }

    const bool cocoAlign = above(cocoPropWash, 90.0) && below(coco, 30.0);
    const bool nhnhAlign = above(nhnhPropWash, 90.0) && below(nhNH, 30.0);
    const bool nhcoAlign = above(hoPropWash, 90.0) && above(hn0CO1, 140.0);
    const bool conhAlign = above(ohPropWash, 90.0) && above(co0HN1, 140.0);
    mPairs.set(Tables::COCOAlign, i, j, cocoAlign);
    mPairs.set(Tables::NHNHAlign, i, j, nhnhAlign);
    mPairs.set(Tables::NHCOAlign, i, j, nhcoAlign);
    mPairs.set(Tables::CONHAlign, i, j, conhAlign);
    mPairs.set(Tables::PAlign, i, j, cocoAlign && nhnhAlign);
    mPairs.set(Tables::APAlign, i, j, nhcoAlign && conhAlign);

    if (A.cb && B.cb) {
        const Angle propWash = perpendicularDeviation(angle(A.ca, A.cb, A.ca, B.ca), angle(B.ca, B.cb, B.ca, A.ca));
        if (above(propWash, 70.0))
            mPairs.set(Tables::PropWash, i, j, 2);
        else if (above(propWash, 40.0))
            mPairs.set(Tables::PropWash, i, j, 1);
    }
}

int dopepw_ac::pre_dopepw_calc() {
    const int n = nres();
    if (mPairs.size() != n) {
        mPairs.resize(n);
        mTerms.assign(static_cast<std::size_t>(n) * n, -1);
    }
    _num_HB = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) classifyPair(i, j);
    // An O(k-4) -> HN(k) bond makes residue k helical from k = 5 on.
    if (residues) mPairs.assignHelices(*residues, 5);
    mPairs.findBridges();
    mPairs.setContinuity();
    if (debug) std::printf("Update pairs: %lli\n", update_pair_count());
    assign_terms();
    return 0;
}

void dopepw_ac::assign_terms() {
    const int n = nres();
    if (static_cast<int>(mTerms.size()) != n * n) mTerms.assign(static_cast<std::size_t>(n) * n, -1);
    for (int i = 0; i < n; ++i)
        for (int j = i + 3; j < n; ++j) {
            int term = -1;
            if (mPairs.continuity[i] == mPairs.continuity[j]) {
                const int code = mPairs.secstr[i];
                term = code == Tables::kStrand ? 0 : code == Tables::kHelix ? 1 : 2;
            } else if (mPairs.at(Tables::EE, i, j) == 1) {
                term = 4;
            } else if (mPairs.at(Tables::EE, i, j) == 2) {
                term = 3;
            } else {
                const int pw = mPairs.at(Tables::PropWash, i, j);
                if (pw >= 0 && pw <= 2) {
                    term = 5 + pw;
                } else if (mResidues[i].endAtom > mResidues[i].firstAtom &&
                           mResidues[j].endAtom > mResidues[j].firstAtom) {
                    throw FatalError("Danger, fall through case for atoms (" + std::to_string(mResidues[i].firstAtom) +
                                         "," + std::to_string(mResidues[j].firstAtom) + ")",
                                     1, ErrorStream::Stdout);
                }
            }
            mTerms[static_cast<std::size_t>(i) * n + j] = static_cast<std::int8_t>(term);
        }
}
