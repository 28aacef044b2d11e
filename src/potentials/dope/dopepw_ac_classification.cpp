// The classification step of the pairwise DOPE engine: hydrogen bonds and
// alignment of every residue pair, helices, strand bridges, segments, and
// the term of every residue pair that scores.
#include "potentials/dope/dopepw_ac.h"

#include "common/FatalError.h"
#include "potentials/dope/PerpendicularDeviation.h"
#include "scoring/VectorAngle.h"

#include <algorithm>
#include <cmath>

namespace {

typedef BackbonePairTables Tables;
typedef BALL::TVector3<float> Vec;

const double kEnginePi = 3.141592653589793;
const AngleThreshold kRightAngle(90.0, kEnginePi);
const AngleThreshold kAligned(30.0, kEnginePi);  // two vectors side by side
const AngleThreshold kFacing(140.0, kEnginePi);  // two vectors head to head

Vec position(const ATOM& a) { return Vec(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)); }

bool hydrogenBond(const double* o, const double* hn) {
    const double dx = o[0] - hn[0], dy = o[1] - hn[1], dz = o[2] - hn[2];
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 < 2.6 * 2.6 * 1.0001)) return false;  // far beyond, or not finite
    const double d = std::sqrt(d2);
    return d > 1.7 && d < 2.6;
}

void copy(const ATOM* a, double* to, bool& has) {
    has = a != nullptr;
    to[0] = has ? a->x : 0.0;
    to[1] = has ? a->y : 0.0;
    to[2] = has ? a->z : 0.0;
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
        copy(R.O, s.O, s.hasO);
        copy(R.HN, s.HN, s.hasHN);
    }
}

bool dopepw_ac::parallel(const Site& a, const Site& b) {
    // An undefined direction is not parallel.
    return a.hasNC && b.hasNC && kRightAngle.below(a.NC, b.NC);
}

dopepw_ac::Alignment dopepw_ac::alignment(const Site& a, const Site& b) {
    // Each flag: the two bond vectors side by side or head to head, and both
    // lying along the line between the residues (deviation above 90). The
    // angle between the bonds is tested first, as it rules most pairs out.
    Alignment f{false, false, false, false};
    if (a.hasCO && b.hasCO && kAligned.below(a.CO, b.CO)) {
        const Vec line = a.C - b.C;  // C(i) - C(j)
        f.coco = deviationAbove(a.CO, line, b.CO, -line, 90.0, kEnginePi);
    }
    if (a.hasNH && b.hasNH && kAligned.below(a.NH, b.NH)) {
        const Vec line = a.N - b.N;
        f.nhnh = deviationAbove(a.NH, line, b.NH, -line, 90.0, kEnginePi);
    }
    if (a.hasNH && b.hasCO && kFacing.above(a.NH, b.CO)) {
        const Vec line = a.N - b.C;  // N(i) - C(j)
        f.nhco = deviationAbove(a.NH, line, b.CO, -line, 90.0, kEnginePi);
    }
    if (a.hasCO && b.hasNH && kFacing.above(a.CO, b.NH)) {
        const Vec line = a.C - b.N;  // C(i) - N(j)
        f.conh = deviationAbove(a.CO, line, b.NH, -line, 90.0, kEnginePi);
    }
    return f;
}

int dopepw_ac::propWash(const Site& a, const Site& b) {
    // Propeller-wash class of the two Cβ: 0 up to 40, 1 up to 70, 2 beyond;
    // 0 without both Cβ or with an undefined angle.
    if (!a.hasSide || !b.hasSide) return 0;
    const Vec line = a.CA - b.CA;
    const std::optional<PerpendicularDeviation> d = deviationFromLine(a.side, line, b.side, -line, kEnginePi);
    return d ? propWashClass(*d) : 0;
}

void dopepw_ac::classifyPair(int i, int j) {
    const Site& a = mSites[i];
    const Site& b = mSites[j];
    mPairs.setAll(i, j, 0);

    if (a.hasO && b.hasHN && hydrogenBond(a.O, b.HN)) {
        mPairs.set(Tables::OHHBond, i, j, 1);
        _num_HB += 1.0;
    }
    if (b.hasO && a.hasHN && hydrogenBond(b.O, a.HN)) {
        mPairs.set(Tables::HOHBond, i, j, 1);
        _num_HB += 1.0;
    }
    mPairs.set(Tables::Pap, i, j, parallel(a, b) ? 1 : 2);
    const Alignment f = alignment(a, b);
    mPairs.setAlignment(i, j, f.coco, f.nhnh, f.nhco, f.conh);
    mPairs.set(Tables::PropWash, i, j, propWash(a, b));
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

// What pre_dopepw_calc would write in the residue-pair tables, asked pair by
// pair: the bonds from score_dopepw's record, the direction and alignment
// worked out when asked. Only pairs two or more apart hold anything.
class dopepw_ac::PairsOnDemand {
public:
    explicit PairsOnDemand(const dopepw_ac& engine) : e(engine), n(engine.nres()) {}

    int at(Tables::Table t, int i, int j) const {
        if (i < 0 || j >= n || j - i < 2) return 0;
        const Site& a = e.mSites[i];
        const Site& b = e.mSites[j];
        switch (t) {
        case Tables::OHHBond: return e.mPairCells[static_cast<std::size_t>(i) * n + j] & 1;
        case Tables::HOHBond: return e.mPairCells[static_cast<std::size_t>(j) * n + i] & 1;
        case Tables::Pap: return parallel(a, b) ? 1 : 2;
        case Tables::COCOAlign: return alignment(a, b).coco;
        case Tables::NHNHAlign: return alignment(a, b).nhnh;
        case Tables::NHCOAlign: return alignment(a, b).nhco;
        case Tables::CONHAlign: return alignment(a, b).conh;
        case Tables::PAlign: {
            const Alignment f = alignment(a, b);
            return f.coco && f.nhnh;
        }
        case Tables::APAlign: {
            const Alignment f = alignment(a, b);
            return f.nhco && f.conh;
        }
        default: return 0;  // the bridge test asks for nothing else
        }
    }

private:
    const dopepw_ac& e;
    const int n;
};

int dopepw_ac::findBonds(int kept, const std::vector<std::pair<int, int>>* keptBonds, const ResidueNeighbours* index) {
    const int n = nres();
    if (!keptBonds) kept = 0;
    const std::size_t cells = static_cast<std::size_t>(n) * n;
    if (mPairCells.size() != cells) {
        mPairCells.assign(cells, 0);
    } else {
        for (int c : mSetCells) mPairCells[c] = 0;
    }
    mSetCells.clear();
    mBonds.clear();
    const auto add = [&](int o, int hn) {
        const int c = o * n + hn;
        mPairCells[c] |= 1;
        mSetCells.push_back(c);
        mBonds.emplace_back(o, hn);
    };
    // Both residues among the kept ones: the kept bonds; any other pair is tested.
    if (kept > 0)
        for (const auto& bond : *keptBonds)
            if (bond.first < kept && bond.second < kept) add(bond.first, bond.second);
    // Residues the neighbours rule out are too far apart to bond; the pairs
    // are taken in the same order.
    for (int i = 0; i < n; ++i) {
        const Site& a = mSites[i];
        forUpperNeighbours(index, i, std::max(i + 2, kept), n - 1, [&](int j) {
            const Site& b = mSites[j];
            if (a.hasO && b.hasHN && hydrogenBond(a.O, b.HN)) add(i, j);
            if (b.hasO && a.hasHN && hydrogenBond(b.O, a.HN)) add(j, i);
        });
    }
    return static_cast<int>(mBonds.size());
}

void dopepw_ac::findBridgesFromBonds() {
    const int n = nres();
    const auto bonded = [&](int o, int hn) {
        return o >= 0 && hn >= 0 && o < n && hn < n && (mPairCells[static_cast<std::size_t>(o) * n + hn] & 1);
    };
    // Every bridge rests on two bonds (a -> b: O of a to HN of b); the first
    // of each pattern names the pairs worth testing.
    mCandidates.clear();
    for (const auto& bond : mBonds) {
        const int a = bond.first, b = bond.second;
        if (bonded(b - 2, a)) mCandidates.emplace_back(a, b - 1);          // i -> j+1 and j-1 -> i
        if (bonded(b, a + 2)) mCandidates.emplace_back(a + 1, b);          // i-1 -> j and j -> i+1
        if (bonded(b - 2, a + 2)) mCandidates.emplace_back(a + 1, b - 1);  // i-1 -> j+1 and j-1 -> i+1
    }
    // In findBridges' order, as a later bridge overwrites an earlier one's marks.
    std::sort(mCandidates.begin(), mCandidates.end());
    mCandidates.erase(std::unique(mCandidates.begin(), mCandidates.end()), mCandidates.end());
    const PairsOnDemand pairs(*this);
    for (const auto& c : mCandidates) {
        const int i = c.first, j = c.second;
        if (i < 1 || i >= n - 1 || j < i + 5 || j >= n) continue;
        const int kind = Tables::bridgeAt(pairs, i, j);
        if (kind == 0) continue;
        int marks[7][2];
        Tables::bridgeCells(i, j, kind, marks);
        for (const auto& m : marks) {
            if (m[0] < 0 || m[1] < 0 || m[0] >= n || m[1] >= n) continue;
            const int cell = m[0] * n + m[1];
            mPairCells[cell] = static_cast<std::uint8_t>((mPairCells[cell] & 1) | kind << 1);
            mSetCells.push_back(cell);
        }
        for (int r : {i - 1, i, i + 1, j - 1, j, j + 1})
            if (r >= 0 && r < n) mSecstr[r] = Tables::kStrand;
    }
}

void dopepw_ac::classifyChain(int kept, const std::vector<std::pair<int, int>>* keptBonds,
                              const ResidueNeighbours* index) {
    const int n = nres();
    _num_HB = findBonds(kept, keptBonds, index);
    mSecstr.resize(n);
    mContinuity.resize(n);
    if (residues)
        Tables::helixCodes(*residues, std::min(n, static_cast<int>(residues->size())), 5,
                           [&](int k) { return mPairCells[static_cast<std::size_t>(k - 4) * n + k] & 1; }, mSecstr);
    else
        std::fill(mSecstr.begin(), mSecstr.end(), Tables::kOther);
    findBridgesFromBonds();
    Tables::segmentsOf(mSecstr, mContinuity);
}

int dopepw_ac::termOnDemand(int i, int j, std::int8_t& wash) const {
    if (mContinuity[i] == mContinuity[j]) {
        const int code = mSecstr[i];
        return code == Tables::kStrand ? 0 : code == Tables::kHelix ? 1 : 2;
    }
    const int ee = mPairCells[static_cast<std::size_t>(i) * nres() + j] >> 1;
    if (ee == 1) return 4;
    if (ee == 2) return 3;
    if (wash < 0) wash = static_cast<std::int8_t>(propWash(mSites[i], mSites[j]));
    return 5 + wash;
}
