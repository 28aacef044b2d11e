/*
 * Turns a conformation into one energy in two stages: a geometry step classifies residue pairs in
 * dp, then a sum over atom pairs looks each energy up by that classification. Init has to run
 * before evaluate so that dp holds its settings and tables. The strand search and continuity step
 * work on the whole chain before the sum starts. Atoms are flattened into one array with
 * per-residue offsets, and a distance bound per residue drops most of the work before single atoms
 * are compared.
 */
#include "potentials/dope/ScoringByDopePW_RAMA.h"

#include <cmath>
#include <iostream>

ScoringByDopePW_RAMA::ScoringByDopePW_RAMA() : mTrace(&std::cerr) { mName = "dopePW_RAMA"; }

int ScoringByDopePW_RAMA::Init(std::string dat_file1) {
    dp.Init(dat_file1);
    // evaluate scales by the copied energy_coeff, so a later change to dp.energy_coeff has no
    // effect on it until Init runs again.
    add_bonded = dp.add_bonded;
    min_chain_dist = dp.min_chain_dist;
    max_chain_dist = dp.max_chain_dist;
    min_CB_CB_dist = dp.min_CB_CB_dist;
    energy_coeff = dp.energy_coeff;
    CB_CB_coefficient = dp.CB_CB_coefficient;
    Penalty_coeff = dp.Penalty_coeff;
    Burial_sphere_rad = dp.Burial_sphere_rad;
    return 1;
}

void ScoringByDopePW_RAMA::traceCodes() {
    if (!mTrace) return;
    for (int code : dp.pairs.secstr) *mTrace << code;
    *mTrace << std::endl;
}

void ScoringByDopePW_RAMA::resolveAtoms(const std::string& sequence, const std::vector<RESIDUE>& prot) {
    mAtoms.clear();
    mFirst.clear();
    mReach.clear();
    for (std::size_t i = 0; i < prot.size(); ++i) {
        // Pushed even when the residue yields no atoms: residues with 5, 0 and 4 usable atoms give
        // offsets 0, 5, 5, 9, and equal neighbours mark an empty residue.
        mFirst.push_back(static_cast<int>(mAtoms.size()));
        const int r = i < sequence.size() ? dp.GetResidueCode(std::string(1, sequence[i])) : -1;
        double reach = 0.0;
        for (const ATOM& a : prot[i].arrAtoms) {
            // Absent atoms, HN and names the tables never gave all score 0.
            const int code = a.present() && a.name != "HN" && r >= 0 ? dp.GetAtomCode(a.name) : -1;
            if (code < 0) continue;
            PairAtom p{a.x, a.y, a.z, {}, a.name == "CB"};
            dp.KindsOf(r, code, p.kinds);
            // False for the residue's first stored atom, which becomes the centre with reach 0;
            // the test must therefore come before the push_back.
            if (mAtoms.size() > static_cast<std::size_t>(mFirst.back())) {
                const PairAtom& first = mAtoms[mFirst.back()];
                const double dx = p.x - first.x, dy = p.y - first.y, dz = p.z - first.z;
                reach = std::max(reach, std::sqrt(dx * dx + dy * dy + dz * dz));
            }
            mAtoms.push_back(p);
        }
        mReach.push_back(reach);
    }
    mFirst.push_back(static_cast<int>(mAtoms.size()));
}

double ScoringByDopePW_RAMA::evaluate(std::string& sequence, std::string&, std::vector<RESIDUE>& prot, int) {
    const int n = static_cast<int>(prot.size());
    SetPropWash(prot);
    traceCodes();
    dp.FindBetaStrands(n);
    traceCodes();
    dp.SetContinuity(n);
    resolveAtoms(sequence, prot);

    mNear.assign(n, 0);
    mClass.resize(n);
    double E = 0.0;
    for (int i = 0; i < n; ++i) {
        const PairAtom* begin = mAtoms.data() + mFirst[i];
        const PairAtom* end = mAtoms.data() + mFirst[i + 1];
        // Partners of which no atom comes within reach of residue i's score
        // 0 (the reach bounds each residue's atoms around its first).
        for (int k = i + 2; k < n; ++k) {
            // Clears the flag left by the previous i; a skipped partner also keeps a stale mClass
            // entry, which only this 0 hides.
            mNear[k] = 0;
            if (begin == end || mFirst[k] == mFirst[k + 1]) continue;
            mClass[k] = dp.ClassOf(i, k);
            const PairAtom& a = *begin;
            const PairAtom& b = mAtoms[mFirst[k]];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            // Triangle inequality: first atoms 20 apart with reaches 3 and 4 leave no atom pair
            // closer than 13, so a class reach of 12 rules the partner out.
            const double apart = std::sqrt(dx * dx + dy * dy + dz * dz) - mReach[i] - mReach[k];
            mNear[k] = !(apart > mClass[k].reach + 1e-6);
        }
        // Atoms of residue i form the outer loop, so E's rounding depends on this nesting.
        for (const PairAtom* a0 = begin; a0 != end; ++a0)
            for (int k = i + 2; k < n; ++k) {
                if (!mNear[k]) continue;
                const DopePW_RAMA::PairClass& c = mClass[k];
                const double reachSq = c.reach * c.reach * (1.0 + 1e-12);
                const double reachWithoutCBSq = c.reachWithoutCB * c.reachWithoutCB * (1.0 + 1e-12);
                for (const PairAtom* a1 = mAtoms.data() + mFirst[k]; a1 != mAtoms.data() + mFirst[k + 1]; ++a1) {
                    const double dx = a0->x - a1->x, dy = a0->y - a1->y, dz = a0->z - a1->z;
                    const double d2 = dx * dx + dy * dy + dz * dz;
                    const bool cb = a0->cb || a1->cb;
                    // Farther than this the distance is beyond reach for certain, whatever the rounding.
                    if (!(d2 <= (cb ? reachSq : reachWithoutCBSq))) continue;
                    const double d = std::sqrt(d2);
                    // The squared limits are slightly widened, so this strict test decides: at a
                    // reach of 15, a distance of exactly 15 adds nothing.
                    if (d < c.reach) E += dp.Energy(c.variant, c.classArg, a0->kinds, a1->kinds, d, cb, k - i);
                }
            }
        // This total is still unscaled: with energy_coeff 0.5, a last line of -80 means a result
        // of -40.
        if (mTrace) *mTrace << "e_total=" << E << std::endl;
    }
    if (mTrace) *mTrace << std::endl;
    return E * energy_coeff;
}
