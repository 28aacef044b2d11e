/*
 * Adds three parts into one score for a conformation: residue-pair DOPE energies clipped to their
 * repulsive side, a backbone hydrogen-bond term, and a product of the compactness values br, ru
 * and rg. The three-argument evaluate does the work and the other overloads forward to it. It
 * calls MassCenter, radial and burial_ratio before it reads those values. Init has to load the
 * table before anything is scored, since the pair energies come from dope.table().
 */
#include "potentials/dope/ScoringByDOPE.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"
#include "scoring/VectorAngle.h"

#include <cmath>

namespace {

// A residue pair stops at its first atom pair farther apart than this.
const double kResiduePairReach = 25.0;

bool takeEveryAtom(const std::string&) { return true; }

// Every atom pair of residues i and j in stored order, up to the first pair
// out of reach; margin as ResolvedAtoms::forPairsWithin's.
double residuePairEnergy(const ResolvedAtoms& atoms, int i, int j, const DOPE& dope, double* margin = nullptr) {
    const DopeTable& table = dope.table();
    double total = 0.0;
    atoms.forPairsWithin(
        i, j, kResiduePairReach, dope.dist_cutoff,
        [&](const ResolvedAtoms::Atom& a, const ResolvedAtoms::Atom& b, double d) {
            total += table.packedEnergy(a.kind, b.kind, d, dope.dist_cutoff);
        },
        margin);
    return total;
}

// Open ranges in degrees: phi -60 with psi -45 is inside, phi -60 with psi 130 is outside.
bool helical(double phi, double psi) { return phi > -170.0 && phi < 0.0 && psi > -120.0 && psi < 50.0; }

}  // namespace

int ScoringByDOPE::Init(std::string dat_file1) {
    dope.InitializeMemory(30);
    return dope.LoadFromFile(dat_file1, true);
}

double ScoringByDOPE::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int) {
    return evaluate(structure);
}

double ScoringByDOPE::evaluate(std::vector<RESIDUE>& structure) { return evaluate(structure, 0, -1); }

double ScoringByDOPE::calcResidueDOPE(const RESIDUE& r1, const RESIDUE& r2) const {
    ResolvedAtoms pair;
    // The two residues become indices 0 and 1. Unlike repulsivePairSum, this returns the net
    // energy unclipped, so it can be negative.
    pair.resolve({r1, r2}, dope.table(), takeEveryAtom);
    return residuePairEnergy(pair, 0, 1, dope);
}

double ScoringByDOPE::evaluate(std::vector<RESIDUE>& structure, int, int) {
    calc_pw = true;
    MassCenter(structure);
    radial(structure);
    burial_ratio(structure);

    double sum = repulsivePairSum(structure);

    // The floor is written back to ru itself and therefore enters the product below: br 0.7, ru
    // 1.9 and rg 11 give 100 * 0.7 * 2.5 * 11 = 1925.
    if (ru < 2.5) ru = 2.5;
    if (br < 0.8 && rg < 12.0) sum += hbonds(structure);
    return sum + 100.0 * br * ru * rg;
}

double ScoringByDOPE::repulsivePairSum(const std::vector<RESIDUE>& structure) {
    // Residue pairs farther apart add nothing (full evaluations visit every pair).
    const double reach = dope.dist_cutoff + kTailFullMargin;
    const ResidueNeighbours* index = incremental() ? neighbours(structure, reach) : nullptr;
    return mPairs.sum(structure, dope.table(), takeEveryAtom, incremental(), index,
                      [this](const ResolvedAtoms& atoms, int i, int j, double* margin) {
                          // Clipping acts on the net of the residue pair, so attractive atom pairs
                          // first offset repulsive ones. A net of -3 gives 0, 4.2 stays 4.2, 10
                          // becomes 1000 and 10.5 stays 10.5.
                          const double e = residuePairEnergy(atoms, i, j, dope, margin);
                          // Only repulsive residue pairs count; a sum of exactly 10 marks a clash.
                          return e == 10.0 ? 1000.0 : e > 0.0 ? e : 0.0;
                      });
}

double ScoringByDOPE::hbonds(const std::vector<RESIDUE>& prot) {
    const int n = static_cast<int>(prot.size());
    mBackbone.resize(prot.size());
    for (int i = 0; i < n; ++i) {
        const RESIDUE& r = prot[i];
        Backbone& b = mBackbone[i];
        const NamedAtoms atoms(r);
        const ATOM* h = atoms[AtomName::HN];
        const ATOM* nAtom = atoms[AtomName::N];
        const ATOM* c = atoms[AtomName::C];
        const ATOM* o = atoms[AtomName::O];
        // These pointers lead into prot, so an entry is good only while prot is unchanged; each
        // call refills every entry before bond reads it.
        b.h = h;
        b.o = o;
        b.hasHN = h != nullptr;
        b.hasN = nAtom != nullptr;
        b.hasC = c != nullptr;
        b.hasO = o != nullptr;
        // The default vector only fills the gap: bond tests the flags before it uses a position.
        b.H = b.hasHN ? getPosition(*h) : Vector3();
        b.N = b.hasN ? getPosition(*nAtom) : Vector3();
        b.C = b.hasC ? getPosition(*c) : Vector3();
        b.O = b.hasO ? getPosition(*o) : Vector3();
        b.phi = r.phi;
        b.psi = r.psi;
    }

    // Donor d's HN and N against acceptor a's O and C. An atom the residues
    // lack, or an undefined angle, means no hydrogen bond.
    auto bond = [&](int d, int a) -> double {
        const Backbone& donor = mBackbone[d];
        const Backbone& acceptor = mBackbone[a];
        if (!donor.hasHN || !donor.hasN || !acceptor.hasO || !acceptor.hasC) return 0.0;
        const double ho = atomDistance(*donor.h, *acceptor.o);
        // Written as a negation so that a NaN distance is rejected too.
        if (!(ho > 1.7 && ho < 2.6)) return 0.0;
        const std::optional<double> theta1 = vectorAngle(donor.H - donor.N, acceptor.C - donor.N);
        const std::optional<double> theta2 = vectorAngle(acceptor.O - acceptor.C, donor.N - acceptor.C);
        if (!theta1 || !theta2) return 0.0;
        // q measures how far both angles are from 90 degrees. Angles of 10 and 20 give sqrt(6400 +
        // 4900), about 106.3, hence -106.3; angles of 60 and 50 give 50, hence 0. A bond thus adds
        // 0 or a value between about -127.3 and -90.
        const double q = std::sqrt((*theta1 - 90.0) * (*theta1 - 90.0) + (*theta2 - 90.0) * (*theta2 - 90.0));
        return q > 90.0 ? -q : 0.0;
    };

    double total = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 3; j < n; ++j) {
            const int s = j - i;
            // Separations 3 and 4 count only when i lies in 6..n-6. With n = 20, the pair (2, 5)
            // is dropped, (2, 7) is kept, and (6, 9) goes on to the helix test.
            if (!(s > 4 || (i >= 6 && i <= n - 6))) continue;
            if (s <= 4 && (helical(mBackbone[i].phi, mBackbone[i].psi) || helical(mBackbone[j].phi, mBackbone[j].psi)))
                continue;
            // Each residue is tried once as donor and once as acceptor.
            total += bond(i, j);
            total += bond(j, i);
        }
    return total;
}
