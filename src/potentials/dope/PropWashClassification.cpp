// The geometry step of the propeller-wash term: backbone hydrogen bonds,
// chain direction, carbonyl and amide alignment and the propeller-wash class
// of every residue pair two or more apart, and helix runs, with the trace of
// the vectors each angle compares.
//
// The pairwise engine classifies the same tables, but by other rules: where
// a residue has no amide hydrogen this step carries the N-H direction of the
// last residue that had one (or takes the y axis), where the engine leaves
// the amide tests out; and the hydrogen bond that makes residue i helical
// counts from i = 4 on, not 5. So the two keep their own geometry steps and
// share the tables, the bridge search and the segments.
#include "potentials/dope/ScoringByDopePW_RAMA.h"

#include "common/AtomDistance.h"
#include "potentials/dope/PerpendicularDeviation.h"
#include "scoring/VectorAngle.h"

#include <cmath>
#include <optional>
#include <ostream>

namespace {

typedef BALL::TVector3<float> Vec;
typedef BackbonePairTables Tables;

// A vector between two atoms: the difference of their single-precision
// positions as the atoms are returned, and whether both are present (a
// vector from an absent atom has no direction).
struct Bond {
    Vec v;
    bool defined;
};

Bond between(const Vec& head, const ATOM* headAtom, const Vec& tail, const ATOM* tailAtom) {
    return {head - tail, headAtom && tailAtom};
}

Vec position(const ATOM* a) {
    return a ? Vec(static_cast<float>(a->x), static_cast<float>(a->y), static_cast<float>(a->z))
             : Vec(0.0f, 0.0f, 0.0f);
}

// An amide's N-H vector: its own where the residue has an HN, else the last
// one seen in the same role, and the y axis before any was seen.
template <class Site>
Bond amide(const Site& s, Vec& running) {
    if (s.atoms.HN && s.atoms.N) running = s.N - s.HN;
    if (running.getSquareLength() == 0.0f) running = Vec(0.0f, 1.0f, 0.0f);
    return {running, true};
}

// The perpendicular deviation of u and v from the line between their
// residues (uLine, vLine: that line seen from each); an undefined vector
// meets no condition.
std::optional<PerpendicularDeviation> deviation(const Bond& u, const Bond& uLine, const Bond& v, const Bond& vLine) {
    if (!u.defined || !uLine.defined || !v.defined || !vLine.defined) return std::nullopt;
    return deviationFromLine(u.v, uLine.v, v.v, vLine.v, kPotentialPi);
}
bool deviationAbove90(const Bond& u, const Bond& uLine, const Bond& v, const Bond& vLine) {
    const std::optional<PerpendicularDeviation> d = deviation(u, uLine, v, vLine);
    return d && d->above(90.0);
}

// The thresholds the flags compare single angles with, read from the cosine
// where it lies clearly on one side; the same answers as the angles give.
const AngleThreshold kRightAngle(90.0, kPotentialPi);
const AngleThreshold kAligned(30.0, kPotentialPi);  // two bonds side by side
const AngleThreshold kFacing(140.0, kPotentialPi);  // two bonds head to head
bool below(const AngleThreshold& t, const Bond& a, const Bond& b) { return a.defined && b.defined && t.below(a.v, b.v); }
bool above(const AngleThreshold& t, const Bond& a, const Bond& b) { return a.defined && b.defined && t.above(a.v, b.v); }

bool hydrogenBond(const ATOM* hn, const ATOM* o) {
    if (!hn || !o) return false;
    const double d = atomDistance(*hn, *o);
    return d > 1.7 && d < 2.6;
}

std::ostream& operator<<(std::ostream& out, const Vec& v) { return out << v.x << "," << v.y << "," << v.z; }

void traceAngle(std::ostream* trace, const char* name, const Bond& a, const Bond& b) {
    if (trace) *trace << name << " =(" << a.v << ") ~ (" << b.v << ")" << std::endl;
}

}  // namespace

void ScoringByDopePW_RAMA::resolveSites(const std::vector<RESIDUE>& prot) {
    mSites.resize(prot.size());
    for (std::size_t i = 0; i < prot.size(); ++i) {
        Site& s = mSites[i];
        s.atoms = BackboneAtoms(prot[i]);
        s.N = position(s.atoms.N);
        s.CA = position(s.atoms.CA);
        s.C = position(s.atoms.C);
        s.O = position(s.atoms.O);
        s.CB = position(s.atoms.CB);
        s.HN = position(s.atoms.HN);
    }
}

void ScoringByDopePW_RAMA::SetPropWash(const std::vector<RESIDUE>& prot) {
    const int n = static_cast<int>(prot.size());
    Tables& pairs = dp.pairs;
    if (pairs.size() != n) pairs.resize(n);
    if (n <= 0) return;
    resolveSites(prot);
    std::ostream* trace = mTrace;
    Vec runningNH0(0.0f, 0.0f, 0.0f), runningNH1(0.0f, 0.0f, 0.0f);

    for (int i = 0; i < n; ++i) {
        const Site& r0 = mSites[i];
        const Bond CN0 = between(r0.N, r0.atoms.N, r0.C, r0.atoms.C), CO0 = between(r0.C, r0.atoms.C, r0.O, r0.atoms.O);
        const Bond side0 = between(r0.CA, r0.atoms.CA, r0.CB, r0.atoms.CB);
        const Bond NH0 = amide(r0, runningNH0);
        if (trace) {
            const ATOM hn = r0.atoms.HN ? *r0.atoms.HN : ATOM();
            *trace << "Get HN at (" << i << "): <" << hn.name << ">--<" << NH0.v << ">; HN_atom0(" << hn.x << ","
                   << hn.y << "," << hn.z << ")" << std::endl;
        }

        for (int j = i + 2; j < n; ++j) {
            pairs.setAll(i, j, 0);
            const Site& r1 = mSites[j];
            const Bond CN1 = between(r1.N, r1.atoms.N, r1.C, r1.atoms.C), CO1 = between(r1.C, r1.atoms.C, r1.O, r1.atoms.O);
            const Bond side1 = between(r1.CA, r1.atoms.CA, r1.CB, r1.atoms.CB);
            const Bond NH1 = amide(r1, runningNH1);
            if (trace) {
                const ATOM hn = r1.atoms.HN ? *r1.atoms.HN : ATOM();
                *trace << "Get HN at (" << j << "): <" << hn.name << ">--<" << hn.x << "," << hn.y << "," << hn.z
                       << ">" << std::endl;
            }

            pairs.set(Tables::OHHBond, i, j, hydrogenBond(r1.atoms.HN, r0.atoms.O));
            pairs.set(Tables::HOHBond, i, j, hydrogenBond(r0.atoms.HN, r1.atoms.O));

            traceAngle(trace, "sheet_angle", CN1, CN0);
            pairs.set(Tables::Pap, i, j, below(kRightAngle, CN1, CN0) ? 1 : 2);

            const Bond C01 = between(r0.C, r0.atoms.C, r1.C, r1.atoms.C), CN01 = between(r0.C, r0.atoms.C, r1.N, r1.atoms.N);
            const Bond NC01 = between(r0.N, r0.atoms.N, r1.C, r1.atoms.C), N01 = between(r0.N, r0.atoms.N, r1.N, r1.atoms.N);
            const Bond CA01 = between(r0.CA, r0.atoms.CA, r1.CA, r1.atoms.CA);
            // The reverse vectors as differences of their own, as the trace prints them.
            const Bond C10 = between(r1.C, r1.atoms.C, r0.C, r0.atoms.C), NC10 = between(r1.N, r1.atoms.N, r0.C, r0.atoms.C);
            const Bond CN10 = between(r1.C, r1.atoms.C, r0.N, r0.atoms.N), N10 = between(r1.N, r1.atoms.N, r0.N, r0.atoms.N);
            const Bond CA10 = between(r1.CA, r1.atoms.CA, r0.CA, r0.atoms.CA);
            traceAngle(trace, "CO0_C01_angle", CO0, C01);
            traceAngle(trace, "CO1_C10_angle", CO1, C10);
            traceAngle(trace, "CO_C0_angle", CO0, CO1);
            if (trace) *trace << "1" << std::endl << "2" << std::endl;
            traceAngle(trace, "NH0_NCO1_angle", NH0, NC01);
            traceAngle(trace, "CO1_CN10_angle", CO1, CN10);
            traceAngle(trace, "HN0_CO1_angle", NH0, CO1);

            // Each flag: two bonds side by side (or head to head), both lying
            // along the line between the residues. The angle between the bonds
            // rules most pairs out, so it is tested first.
            const bool cocoAlign = below(kAligned, CO0, CO1) && deviationAbove90(CO0, C01, CO1, C10);
            // Without its own HN the first residue's N-N test is not met.
            const bool nhnhAlign =
                r0.atoms.HN && r0.atoms.N && below(kAligned, NH0, NH1) && deviationAbove90(NH0, N01, NH1, N10);
            const bool nhcoAlign = above(kFacing, NH0, CO1) && deviationAbove90(NH0, NC01, CO1, CN10);
            const bool conhAlign = above(kFacing, NH1, CO0) && deviationAbove90(CO0, CN01, NH1, NC10);
            pairs.setAlignment(i, j, cocoAlign, nhnhAlign, nhcoAlign, conhAlign);

            if (r0.atoms.CB && r1.atoms.CB)
                if (const std::optional<PerpendicularDeviation> d = deviation(side0, CA01, side1, CA10))
                    pairs.set(Tables::PropWash, i, j, propWashClass(*d));
        }
    }
    // The O(i-4) -> HN(i) bond found above makes residue i helical from i = 4 on.
    pairs.assignHelices(prot, 4);
}
