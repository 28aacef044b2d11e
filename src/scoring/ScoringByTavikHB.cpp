#include "scoring/ScoringByTavikHB.h"

#include "common/AtomDistance.h"
#include "scoring/ScoringFunctionByTavik.h"

#include <cmath>

double ScoringByTavikHB::evaluate(std::string& ss, std::vector<RESIDUE>& structure) {
    mTrace.readAtoms(structure);
    if (!mTrace.buildVectors(true)) return 0.0;
    const int n = mTrace.size();
    if (n <= 4) return 0.0;
    const DistanceLimit reach(kTavikBondReach);
    // Residue pairs the neighbours rule out lie beyond the bond's reach; an
    // absent Cα stands at the origin, where the neighbours do not look.
    const ResidueNeighbours* index =
        incremental() && mTrace.everyCA() ? neighbours(structure, kTavikBondReach) : nullptr;
    double E = 0.0;
    for (int i = 1; i <= n - 4; ++i) {
        const char si = ssAt(ss, i);
        forUpperNeighbours(index, i, i + 4, n - 2, [&](int j) {
            const char sj = ssAt(ss, j);
            // Helix and strand never pair; helix pairs count only as i, i + 4.
            if ((si == 'H' && sj == 'E') || (si == 'E' && sj == 'H')) return;
            if (si == 'H' && sj == 'H' && j != i + 4) return;
            const TavikTrace::Vec r = mTrace.P(j) - mTrace.P(i);
            // Most pairs lie beyond the bond's reach: its other tests are not needed.
            const double d2 = r.x * r.x + r.y * r.y + r.z * r.z;
            if (!reach.below(d2)) return;
            const double dij = std::sqrt(d2);
            // Coincident Cα atoms have no line between them: not bonded.
            if (dij == 0.0) return;
            const double uMul = mTrace.d(i) * mTrace.d(j);
            const double vMul = std::fabs(mTrace.p(i) * mTrace.p(j));
            const double projI = std::fabs(mTrace.p(i) * r) / dij;
            const double projJ = std::fabs(mTrace.p(j) * r) / dij;
            if (!tavikHydrogenBonded(dij, uMul, vMul, projI, projJ)) return;
            const double lambda = (si == 'H' || si == 'E') ? -1.5 : -1.0;
            E += lambda * uMul * vMul;
        });
    }
    return E;
}

double ScoringByTavikHB::evaluate(std::string&, std::string& ss, std::vector<RESIDUE>& structure, int) {
    return evaluate(ss, structure);
}
