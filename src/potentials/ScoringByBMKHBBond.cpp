/*
 * Turns a conformation into one energy by adding up strand-to-strand hydrogen bonds and a charge
 * for buried backbone atoms. evaluate first tests compactness and may return on that alone.
 * Otherwise CalculateBurial has to run next: it fills mBackbone, which the pair loop reads, and
 * the two burial arrays, which HBpenalty sums. Each pair then goes through strandBond, which
 * checks chain distance, bond length and angles before asking bmk for an energy.
 * calcResidueBMKHBBond uses the same path for a single pair, without the stored state.
 */
#include "potentials/ScoringByBMKHBBond.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"
#include "scoring/VectorAngle.h"
#include "structure/TorsionHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

ScoringByBMKHBBond::ScoringByBMKHBBond() { mName = "BMK"; }

// The settings are copied after bmk.Init has run. The range, chain distance and burial tests read
// these copies, so a later change to the fields of bmk alone does not reach them.
int ScoringByBMKHBBond::Init(std::string dat_file1, const std::vector<int>& data) {
    bmk.Init(dat_file1);
    HBond_Min_Energy = bmk.HBond_Min_Energy;
    Burial_min_atcount = bmk.Burial_min_atcount;
    Burial_sphere_rad = bmk.Burial_sphere_rad;
    Burial_max_atcount = bmk.Burial_max_atcount;
    Penalty_coeff = bmk.Penalty_coeff;
    Energy_coeff = bmk.Energy_coeff;
    MinChainDist = bmk.MinChainDist;
    Min_delta = bmk.Min_delta;
    Max_delta = bmk.Max_delta;
    mConfidence = data;
    return 1;
}

ScoringByBMKHBBond::Backbone ScoringByBMKHBBond::backboneOf(const RESIDUE& r) {
    const NamedAtoms a(r);
    return {a[AtomName::N], a[AtomName::CA], a[AtomName::C], a[AtomName::O], a[AtomName::HN], a[AtomName::CB]};
}

// On a false return g may be partly written, chi included, so callers must not use it then.
bool ScoringByBMKHBBond::anglesOf(const Backbone& acceptor, const Backbone& donor, BondGeometry& g) {
    if (!acceptor.CA || !acceptor.C || !acceptor.O || !donor.N || !donor.HN) return false;
    const Vector3 O = getPosition(*acceptor.O), H = getPosition(*donor.HN);
    const Vector3 N = getPosition(*donor.N), C = getPosition(*acceptor.C), CA = getPosition(*acceptor.CA);
    // Both vectors end at H, so this is the angle at H itself, and a straight N-H...O gives a half
    // turn, not zero. The next line does the same at O.
    const std::optional<double> theta = vectorAngle(H - N, H - O);
    const std::optional<double> psi = vectorAngle(O - C, O - H);
    g.chi = DihedralAngle(CA, C, O, H);
    // 360 is the dihedral helper's answer for collinear points.
    if (!theta || !psi || g.chi == 360.0) return false;
    g.theta = *theta;
    g.psi = *psi;
    return true;
}

// Applies no limit to delta or to chain distance, unlike strandBond, so it also describes pairs
// that would score 0.
bool ScoringByBMKHBBond::bondGeometry(const RESIDUE& acceptor, const RESIDUE& donor, BondGeometry& g) {
    const Backbone a = backboneOf(acceptor), d = backboneOf(donor);
    if (!a.O || !d.HN) return false;
    g.delta = atomDistance(*a.O, *d.HN);
    return anglesOf(a, d, g);
}

// The roles are not interchangeable: swapping the arguments measures a different bond. The chain
// distance must exceed MinChainDist, so with the default of 5 residues numbered 10 and 15 cannot
// bond, while 10 and 16 can.
double ScoringByBMKHBBond::strandBond(const Backbone& acceptor, const Backbone& donor, int d) const {
    if (d <= MinChainDist || !acceptor.O || !donor.HN) return 0.0;
    BondGeometry g;
    g.delta = atomDistance(*acceptor.O, *donor.HN);
    // The range is tested in negated form so that a delta that is not a number fails too. Both
    // limits are inclusive, and the distance comes first to spare the angle work for pairs out of
    // range.
    if (!(g.delta >= Min_delta && g.delta <= Max_delta) || !anglesOf(acceptor, donor, g)) return 0.0;
    return bmk.BMKHBPairEnergy(1, 1, d, g.delta, g.theta, g.psi, g.chi, 0.0, 0.0);
}

double ScoringByBMKHBBond::calcResidueBMKHBBond(const RESIDUE& res1, const RESIDUE& res2, bool calculate_hbond,
                                                int ss1, int ss2) const {
    if (!calculate_hbond || ss1 != 1 || ss2 != 1) return 0.0;
    return strandBond(backboneOf(res1), backboneOf(res2), std::abs(res1.seq - res2.seq));
}

namespace {

// A Cβ farther than this from the atom lies beyond a sphere of radius r
// whatever the rounding of the distance.
double sphereReach(double r) { return r * (1.0 + 1e-9) + 1e-9; }

}  // namespace

double ScoringByBMKHBBond::burialOf(const ATOM& atom, int residue, const ResidueNeighbours* index) const {
    // Burial is complete at this count, so looking further could not change the result. The sum is
    // made in long long because two large int settings could overflow.
    const long long cap = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    long long count = 0;
    const double r = Burial_sphere_rad;
    // Counting stops at the cap; a radius that is negative or not a number holds nothing.
    if (cap > 0 && r >= 0.0 && index) {
        // The same count, found in another order.
        const DistanceLimit sphere(r);
        const auto look = [&](int m) {
            const SortedCB& cb = mByResidue[static_cast<std::size_t>(m)];
            if (cb.residue < 0) return;
            const double dx = atom.x - cb.x, dy = atom.y - cb.y, dz = atom.z - cb.z;
            if (sphere.within(dx * dx + dy * dy + dz * dz)) ++count;
        };
        // There is no test for the atom's own residue here, unlike in the sweep below; this route
        // relies on lower and upper leaving it out.
        for (const int m : index->lower(residue)) {
            if (count >= cap) break;
            look(m);
        }
        for (const int m : index->upper(residue)) {
            if (count >= cap) break;
            look(m);
        }
    } else if (cap > 0 && r >= 0.0) {
        const DistanceLimit sphere(r);
        // A Cβ farther than this along x lies beyond the sphere whatever the rounding of the distance.
        const double reach = sphereReach(r);
        const double from = atom.x - reach, to = atom.x + reach;
        // The binary search needs mByX sorted by x and free of values that are not numbers, which
        // CalculateBurial sees to. With a radius of 7 and an atom at x = 10, the walk covers about
        // 3 to 17.
        auto cb = std::lower_bound(mByX.begin(), mByX.end(), from,
                                   [](const SortedCB& c, double x) { return c.x < x; });
        for (; cb != mByX.end() && cb->x <= to && count < cap; ++cb) {
            if (cb->residue == residue) continue;
            const double dx = atom.x - cb->x, dy = atom.y - cb->y, dz = atom.z - cb->z;
            if (sphere.within(dx * dx + dy * dy + dz * dz)) ++count;
        }
    }
    if (count <= Burial_min_atcount) return 0.0;
    // A scale of 0 saturates at once rather than dividing by zero.
    if (Burial_max_atcount <= 0) return 1.0;
    // With the defaults 5 and 20, a count of 5 gives 0, 15 gives (15 - 5) / 20 = 0.5, and 25 gives
    // 1.
    return std::min(static_cast<double>(count - Burial_min_atcount) / Burial_max_atcount, 1.0);
}

// mBackbone keeps pointers to atoms of structure, so it holds good only until that structure is
// changed or replaced, and is filled anew on each call.
void ScoringByBMKHBBond::CalculateBurial(const std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    mBackbone.resize(structure.size());
    mByX.clear();
    for (int i = 0; i < n; ++i) {
        mBackbone[i] = backboneOf(structure[i]);
        const ATOM* cb = mBackbone[i].CB;
        // A Cβ whose x is not a number is within no sphere.
        if (cb && !std::isnan(cb->x)) mByX.push_back({cb->x, cb->y, cb->z, i});
    }
    // Residues the neighbours rule out hold no Cβ within the sphere (full
    // evaluations sweep every Cβ by x).
    const ResidueNeighbours* index =
        incremental() && Burial_sphere_rad >= 0.0 ? neighbours(structure, sphereReach(Burial_sphere_rad)) : nullptr;
    // burialOf reads only mByResidue when it has an index, so the list by x is emptied and the
    // sort below has nothing to do. Entries sit at their residue's position, hence the -1
    // placeholder for a residue without a Cβ.
    if (index) {
        mByX.clear();
        mByResidue.resize(structure.size());
        for (int i = 0; i < n; ++i) {
            const ATOM* cb = mBackbone[i].CB;
            mByResidue[i] = cb ? SortedCB{cb->x, cb->y, cb->z, i} : SortedCB{0.0, 0.0, 0.0, -1};
        }
    }
    std::sort(mByX.begin(), mByX.end(), [](const SortedCB& a, const SortedCB& b) { return a.x < b.x; });
    // Resetting to 0 makes a residue without O or N count as unburied instead of keeping a value
    // from the previous structure.
    CO_burial.assign(structure.size() + 1, 0.0);
    NH_burial.assign(structure.size() + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        if (mBackbone[i].O) CO_burial[i] = burialOf(*mBackbone[i].O, i, index);
        if (mBackbone[i].N) NH_burial[i] = burialOf(*mBackbone[i].N, i, index);
    }
}

// Reads the burial left by the last CalculateBurial call. With HBond_Min_Energy at -2, a summed
// burial of 3 costs -0.5 * -2 * 3 = 3. The smallest of the three sizes bounds the loop, so the
// extra last entry is not read.
double ScoringByBMKHBBond::HBpenalty(const std::vector<RESIDUE>& structure) const {
    double sum = 0.0;
    const std::size_t n = std::min({structure.size(), CO_burial.size(), NH_burial.size()});
    for (std::size_t i = 0; i < n; ++i) sum += NH_burial[i] + CO_burial[i];
    return -0.5 * HBond_Min_Energy * sum;
}

double ScoringByBMKHBBond::evaluate(std::string&, std::string& ss, std::vector<RESIDUE>& structure, int) {
    MassCenter(structure);
    radial(structure);
    burial_ratio(structure);
    // This exit leaves mHBEnergy, mBurialPenalty and the burial arrays as an earlier evaluation
    // set them.
    if (rg > estimated_rg) return rg * 100.0 * br * ru;

    CalculateBurial(structure);
    const int n = static_cast<int>(structure.size());
    // Only strand-strand pairs can score, so the others are not measured; a
    // confident helix residue, which takes part in no pair, is among them.
    auto strand = [&ss](int i) { return static_cast<std::size_t>(i) < ss.size() && ss[i] == 'E'; };
    double sum = 0.0;
    // Each pair is visited once, with the earlier residue giving the C=O. Chain distance comes
    // from seq and not from the position in the vector, so a gap in the numbering widens it.
    for (int i = 0; i + 1 < n; ++i) {
        if (!strand(i)) continue;
        for (int k = i + 1; k < n; ++k)
            if (strand(k))
                sum += strandBond(mBackbone[i], mBackbone[k], std::abs(structure[i].seq - structure[k].seq));
    }
    mHBEnergy = sum * Energy_coeff;
    mBurialPenalty = HBpenalty(structure);
    return Penalty_coeff > 0.0 ? mHBEnergy + Penalty_coeff * mBurialPenalty : mHBEnergy;
}
