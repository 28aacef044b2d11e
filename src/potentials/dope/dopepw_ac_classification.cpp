// The classification step of the pairwise DOPE engine: hydrogen bonds and
// alignment of every residue pair, helices, strand bridges, segments, and
// the term of every residue pair that scores.
#include "potentials/dope/dopepw_ac.h"

#include "common/FatalError.h"
#include "potentials/dope/PerpendicularDeviation.h"
#include "scoring/VectorAngle.h"

#include <cmath>

namespace {

typedef BackbonePairTables Tables;
typedef BALL::TVector3<float> Vec;

const double kEnginePi = 3.141592653589793;
const AngleThreshold kRightAngle(90.0, kEnginePi);
const AngleThreshold kAligned(30.0, kEnginePi);  // two vectors side by side
const AngleThreshold kFacing(140.0, kEnginePi);  // two vectors head to head

Vec position(const ATOM& a) { return Vec(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)); }

bool hydrogenBond(const ATOM* o, const ATOM* hn) {
    if (!o || !hn) return false;
    const double dx = o->x - hn->x, dy = o->y - hn->y, dz = o->z - hn->z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 < 2.6 * 2.6 * 1.0001)) return false;  // far beyond, or not finite
    const double d = std::sqrt(d2);
    return d > 1.7 && d < 2.6;
}

}  // namespace

int dopepw_ac::four_atom_angle(std::optional<double>& result, const ATOM* head1, const ATOM* tail1, const ATOM* head2,
                               const ATOM* tail2) {
    if (!head1 || !tail1 || !head2 || !tail2)
        result.reset();
    else
        result = vectorAngle(position(*head1) - position(*tail1), position(*head2) - position(*tail2), kEnginePi);
    return 0;
}

void dopepw_ac::buildSites() {
    mSites.resize(mResidues.size());
    for (std::size_t i = 0; i < mResidues.size(); ++i) {
        const Residue& R = mResidues[i];
        Site& s = mSites[i];
        // Coordinates in single precision first, then the differences.
        const Vec zero(0.0f, 0.0f, 0.0f);
        s.N = R.N ? position(*R.N) : zero;
        s.CA = R.CA ? position(*R.CA) : zero;
        s.C = R.C ? position(*R.C) : zero;
        s.hasCO = R.C && R.O;
        s.hasNH = R.N && R.HN;
        s.hasNC = R.N && R.C;
        s.hasSide = R.CA && R.CB;
        s.CO = s.hasCO ? s.C - position(*R.O) : zero;
        s.NH = s.hasNH ? s.N - position(*R.HN) : zero;
        s.NC = s.hasNC ? s.N - s.C : zero;
        s.side = s.hasSide ? s.CA - position(*R.CB) : zero;
    }
}

void dopepw_ac::classifyPair(int i, int j) {
    const Residue& A = mResidues[i];
    const Residue& B = mResidues[j];
    const Site& a = mSites[i];
    const Site& b = mSites[j];
    mPairs.setAll(i, j, 0);

    if (hydrogenBond(A.O, B.HN)) {
        mPairs.set(Tables::OHHBond, i, j, 1);
        _num_HB += 1.0;
    }
    if (hydrogenBond(B.O, A.HN)) {
        mPairs.set(Tables::HOHBond, i, j, 1);
        _num_HB += 1.0;
    }

    // An undefined direction is not parallel.
    mPairs.set(Tables::Pap, i, j, a.hasNC && b.hasNC && kRightAngle.below(a.NC, b.NC) ? 1 : 2);

    // Each flag: the two bond vectors side by side or head to head, and both
    // lying along the line between the residues (deviation above 90). The
    // angle between the bonds is tested first, as it rules most pairs out.
    bool cocoAlign = false, nhnhAlign = false, nhcoAlign = false, conhAlign = false;
    if (a.hasCO && b.hasCO && kAligned.below(a.CO, b.CO)) {
        const Vec line = a.C - b.C;  // C(i) - C(j)
        cocoAlign = deviationAbove(a.CO, line, b.CO, -line, 90.0, kEnginePi);
    }
    if (a.hasNH && b.hasNH && kAligned.below(a.NH, b.NH)) {
        const Vec line = a.N - b.N;
        nhnhAlign = deviationAbove(a.NH, line, b.NH, -line, 90.0, kEnginePi);
    }
    if (a.hasNH && b.hasCO && kFacing.above(a.NH, b.CO)) {
        const Vec line = a.N - b.C;  // N(i) - C(j)
        nhcoAlign = deviationAbove(a.NH, line, b.CO, -line, 90.0, kEnginePi);
    }
    if (a.hasCO && b.hasNH && kFacing.above(a.CO, b.NH)) {
        const Vec line = a.C - b.N;  // C(i) - N(j)
        conhAlign = deviationAbove(a.CO, line, b.NH, -line, 90.0, kEnginePi);
    }
    mPairs.setAlignment(i, j, cocoAlign, nhnhAlign, nhcoAlign, conhAlign);

    // Propeller-wash class of the two Cβ: 0 up to 40, 1 up to 70, 2 beyond.
    if (a.hasSide && b.hasSide) {
        const Vec line = a.CA - b.CA;
        if (const std::optional<PerpendicularDeviation> d = deviationFromLine(a.side, line, b.side, -line, kEnginePi))
            mPairs.set(Tables::PropWash, i, j, propWashClass(*d));
    }
}

int dopepw_ac::pre_dopepw_calc() {
    const int n = nres();
    if (mPairs.size() != n) {
        mPairs.resize(n);
        mTerms.assign(static_cast<std::size_t>(n) * n, -1);
    }
    _num_HB = 0.0;
    buildSites();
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
