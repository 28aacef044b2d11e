#include "potentials/dope/ScoringByDopeBeta.h"

#include "common/AtomDistance.h"
#include "common/NumberText.h"
#include "common/ResidueCodes.h"

#include <cmath>
#include <cstdlib>

namespace {

const double kResiduePairReach = 25.0;

bool backboneOrBeta(const std::string& name) {
    return name == "N" || name == "CA" || name == "C" || name == "O" || name == "CB";
}

// Burial thresholds in the DOPE residue order A R N D C Q E G H I L K M F P S T W Y V.
const int kThresholds[20] = {8, 6, 7, 7, 9, 6, 5, 100, 6, 10, 9, 6, 9, 9, 7, 6, 7, 8, 8, 10};

}  // namespace

int ScoringByDopeBeta::Init(std::string dat_file1) {
    dopeB.Init(dat_file1);
    // The term reads its own copies of the potential's settings.
    static_cast<DopeTermSettings&>(*this) = dopeB;
    return 1;
}

double ScoringByDopeBeta::evaluate(std::string&, std::string&, std::vector<RESIDUE>& structure, int start) {
    return evaluate(structure, start, 0);
}

double ScoringByDopeBeta::residuePairEnergy(const ResolvedAtoms& atoms, int i, int j, int s, double* margin) const {
    const DopeTable& table = dopeB.table();
    const double cutoff = dopeB.dist_cutoff;
    double total = 0.0;
    // Apart, so that the plain sum's pair loop is compiled with its lookup inline.
    if (!CB_CB_focus) {
        atoms.forPairsWithin(
            i, j, kResiduePairReach, cutoff,
            [&](const ResolvedAtoms::Atom& a, const ResolvedAtoms::Atom& b, double d) {
                total += table.packedEnergy(a.kind, b.kind, d, cutoff);
            },
            margin);
        return total;
    }
    // The energies' signs decide here, but each choice gives 0 where the
    // energy is 0: the value turns no corner the margin would have to watch.
    atoms.forPairsWithin(i, j, kResiduePairReach, cutoff,
                         [&](const ResolvedAtoms::Atom& a, const ResolvedAtoms::Atom& b, double d) {
                             const double e = table.packedEnergy(a.kind, b.kind, d, cutoff);
                             if (s < min_CB_CB_dist)
                                 total += e > 0.0 ? e : 0.0;  // attractive energies of chain-near pairs are dropped
                             else if (e < 0.0 && a.isCB && b.isCB)
                                 total += e * CB_CB_coefficient;
                             else
                                 total += e;
                         },
                         margin);
    return total;
}

double ScoringByDopeBeta::calcResidueDOPE(const RESIDUE& r1, const RESIDUE& r2, int s) const {
    ResolvedAtoms pair;
    pair.resolve({r1, r2}, dopeB.table(), backboneOrBeta);
    return residuePairEnergy(pair, 0, 1, s);
}

double ScoringByDopeBeta::evaluate(std::vector<RESIDUE>& structure, int, int) {
    MassCenter(structure);
    radial(structure);
    burial_ratio(structure);
    if (rg > estimated_rg) return 100.0 * rg * br * ru;

    const double sum = pairSum(structure);
    if (!(Penalty_coeff > 0.0)) return sum;

    CalculateBurial(structure);
    const double penalty = CalculatePenalty(structure);
    mBurialPenaltyCount = truncatedToInt(penalty);
    // The penalty already carries the coefficient once.
    return sum + penalty * Penalty_coeff;
}

double ScoringByDopeBeta::pairSum(const std::vector<RESIDUE>& structure) {
    // Residue pairs farther apart add nothing (full evaluations visit every pair).
    const double reach = dopeB.dist_cutoff + kTailFullMargin;
    const ResidueNeighbours* index = incremental() ? neighbours(structure, reach) : nullptr;
    return mPairs.sum(structure, dopeB.table(), backboneOrBeta, incremental(), index,
                      [this](const ResolvedAtoms& atoms, int i, int j, double* margin) {
                          const int s = j - i;
                          return s >= min_chain_dist && s <= max_chain_dist ? residuePairEnergy(atoms, i, j, s, margin)
                                                                             : 0.0;
                      });
}

void ScoringByDopeBeta::CalculateBurial(const std::vector<RESIDUE>& prot) {
    const int n = static_cast<int>(prot.size());
    CB_burial.assign(prot.size() + 1, 0.0);
    mCB.resize(prot.size());
    for (int i = 0; i < n; ++i) {
        const ATOM* cb = prot[i].findAtom("CB");
        mCB[i] = cb && cb->present() ? cb : nullptr;
    }
    const long long cap = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    for (int i = 0; i < n; ++i) {
        if (prot[i].name == "GLY" || !mCB[i]) continue;
        long long count = 0;
        for (int m = 0; m < n && count < cap; ++m) {
            if (std::abs(m - i) < 6 || !mCB[m]) continue;
            if (atomDistance(*mCB[i], *mCB[m]) <= Burial_sphere_rad) ++count;
        }
        CB_burial[i] = static_cast<double>(count);
    }
}

double ScoringByDopeBeta::CalculatePenalty(const std::vector<RESIDUE>& prot) const {
    double penalty = 0.0;
    for (std::size_t i = 0; i < prot.size() && i < CB_burial.size(); ++i)
        if (CB_burial[i] >= PenaltyIndex(prot[i].name)) penalty += Penalty_coeff;
    return penalty;
}

int ScoringByDopeBeta::PenaltyIndex(const std::string& name) { return PenaltyIndex(kDopeOrder.code(name)); }

int ScoringByDopeBeta::PenaltyIndex(int code) { return code >= 0 && code < 20 ? kThresholds[code] : 0; }
