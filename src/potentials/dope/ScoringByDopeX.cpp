#include "potentials/dope/ScoringByDopeX.h"

#include "common/AtomDistance.h"
#include "common/ResidueCodes.h"
#include "scoring/VectorAngle.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Atom pairs at or beyond this distance never add to the sum, whatever the
// potential's cut-off.
const double kPairBound = 15.0;

}  // namespace

int ScoringByDopeX::Init(std::string dat_file1) {
    dopeX.Init(dat_file1);
    // The term reads its own copies of the potential's settings.
    static_cast<DopeTermSettings&>(*this) = dopeX;
    return 1;
}

int ScoringByDopeX::SSCode(char c) {
    switch (c) {
        case 'H': return 0;
        case 'E': return 1;
        case 'B': return 3;
        case 'G': return 4;
        case 'T': return 5;
        case 'N': return 6;
        default: return 2;
    }
}

void ScoringByDopeX::resolveSites(const std::string& sequence, const std::vector<RESIDUE>& structure) {
    mSites.resize(structure.size());
    for (std::size_t i = 0; i < structure.size(); ++i) {
        const RESIDUE& r = structure[i];
        Site& s = mSites[i];
        static_cast<BackboneAtoms&>(s) = BackboneAtoms(r);
        if (s.C && s.N) s.u = getPosition(*s.C) - getPosition(*s.N);
        if (s.CB && s.CA) s.w = getPosition(*s.CB) - getPosition(*s.CA);
        s.letter = i < sequence.size() ? sequence[i] : oneLetterCode(r.name);
        for (int c = 0; c < 3; ++c) s.esp[c] = dopeX.ESP(s.letter, c);
    }
}

long long ScoringByDopeX::contactBranch(int i, long long& contacts) {
    const Site& s = mSites[i];
    if (!s.C || !s.N || !s.CA || !s.CB) return 0;
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    const int n = static_cast<int>(mSites.size());
    unsigned char* row = &mClass[static_cast<std::size_t>(i) * mClassSide];
    long long penalty = 0;
    for (int j = 0; j < n; ++j) {
        if (std::abs(i - j) < min_CB_CB_dist) continue;
        const Site& t = mSites[j];
        if (!t.CB || !t.N || !t.CA || !t.C) continue;
        if (j != i) {
            const double d = atomDistance(*s.CB, *t.CB);
            int od = 0, pap = 0;
            if (d <= Burial_sphere_rad) {
                // An undefined angle (a zero-length vector) meets no condition.
                const std::optional<double> beta = vectorAngle(s.w, t.w);
                if (beta && *beta < 90.0) {
                    if (t.esp[1] == 1) contacts += t.esp[2];
                    od = 1;
                } else if (beta && atomDistance(*s.CA, *t.CA) - d > 0.0) {
                    od = 2;
                }
            }
            const std::optional<double> alpha = vectorAngle(s.u, t.u);
            if (alpha && *alpha < 60.0) pap = 1;
            if (alpha && *alpha > 120.0) pap = 2;
            row[j] = static_cast<unsigned char>(od | pap << 2);
            if (contacts >= limit) break;
        }
        if (contacts > s.esp[0]) ++penalty;
    }
    return penalty;
}

void ScoringByDopeX::hydrogenBondBranch(int i, const ATOM& atom, long long& polar) const {
    const Site& s = mSites[i];
    if (!s.HN || !s.N) return;
    Vector3 v;
    if (atom.name == "O") {
        if (!s.C) return;
        v = getPosition(atom) - getPosition(*s.C);
    } else {
        v = getPosition(*s.HN) - getPosition(*s.N);
    }
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    const int n = static_cast<int>(mSites.size());
    for (int j = 0; j < n; ++j) {
        if (j == i || std::abs(i - j) <= min_CB_CB_dist) continue;
        const Site& t = mSites[j];
        if (!t.CB || !t.CA) continue;
        const double dCB = atomDistance(atom, *t.CB);
        if (dCB <= Burial_sphere_rad && dCB < atomDistance(atom, *t.CA)) {
            const std::optional<double> gamma = vectorAngle(v, t.w);
            if (gamma && (*gamma < 60.0 || *gamma > 120.0)) polar += t.esp[2];
        }
        if (polar >= limit) break;
    }
}

double ScoringByDopeX::CalculateBurial(const std::string& sequence, const std::vector<RESIDUE>& structure) {
    const int n = static_cast<int>(structure.size());
    resolveSites(sequence, structure);
    mClassSide = structure.size();
    mClass.assign(mClassSide * mClassSide, 0);
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    long long penalty = 0;
    for (int i = 0; i < n; ++i) {
        long long contacts = 0, polar = 0;
        for (const ATOM& atom : structure[i].arrAtoms) {
            if (atom.name == "CB") {
                penalty += contactBranch(i, contacts);
            } else if (atom.name == "O" || atom.name == "N") {
                hydrogenBondBranch(i, atom, polar);
                if (contacts >= limit) break;
            }
        }
        if (polar > 14) ++penalty;
    }
    return static_cast<double>(penalty);
}

void ScoringByDopeX::resolvePairAtoms(const std::vector<RESIDUE>& structure) {
    mAtoms.clear();
    mFirst.clear();
    mReach.clear();
    for (std::size_t i = 0; i < structure.size(); ++i) {
        mFirst.push_back(static_cast<int>(mAtoms.size()));
        const Site& s = mSites[i];
        const int aa = dopeX.GetResidueCode(std::string(1, s.letter));
        double reach = s.CA ? 0.0 : -1.0;
        for (const ATOM& a : structure[i].arrAtoms) {
            if (!a.present() || a.name == "HN" || a.name == "SG") continue;
            mAtoms.push_back({a.x, a.y, a.z, aa, dopeX.GetAtomCode(a.name), a.name == "CB"});
            if (s.CA) reach = std::max(reach, atomDistance(a, *s.CA));
        }
        mReach.push_back(reach);
    }
    mFirst.push_back(static_cast<int>(mAtoms.size()));
}

double ScoringByDopeX::residuePairEnergy(int i, int j, int cd, int od, int table) const {
    const bool bothBury = mSites[i].esp[1] == 1 && mSites[j].esp[1] == 1;
    double sum = 0.0;
    for (int p = mFirst[i]; p < mFirst[i + 1]; ++p) {
        const PairAtom& a = mAtoms[p];
        const int kindA = dopeX.Kind(table, a.aa, a.at);
        for (int q = mFirst[j]; q < mFirst[j + 1]; ++q) {
            const PairAtom& b = mAtoms[q];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(d < kPairBound)) continue;
            const double e = dopeX.PairEnergy(table, kindA, dopeX.Kind(table, b.aa, b.at), d);
            if (!CB_CB_focus) {
                sum += e;
            } else if (a.isCB && b.isCB && cd >= 5) {
                if (e > 1.0)
                    sum += e;
                else if (e < 0.0)
                    sum += cd >= min_CB_CB_dist && od == 1 && bothBury ? e * CB_CB_coefficient : e;
            } else if (e > 3.0) {
                sum += e;
            }
        }
    }
    return sum;
}

double ScoringByDopeX::evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int) {
    const double burial = CalculateBurial(sequence, structure);
    resolvePairAtoms(structure);
    const int n = static_cast<int>(structure.size());
    mSSCodes.resize(structure.size());
    for (int k = 0; k < n; ++k) mSSCodes[k] = static_cast<std::size_t>(k) < ss.size() ? SSCode(ss[k]) : SSCode('C');

    // Residue pairs whose atoms all lie this far apart add nothing.
    const double reachLimit = std::min(kPairBound, dopeX.dist_cutoff) + 1e-6;
    double total = 0.0;
    for (int i = 0; i + 1 < n; ++i) {
        const int ss1 = mSSCodes[i], ss1_1 = mSSCodes[i + 1];
        const int ss1_2 = i < n - 2 ? mSSCodes[i + 2] : -1, ss1_3 = i < n - 3 ? mSSCodes[i + 3] : -1;
        double sumI = 0.0;
        for (int j = i + 1; j < n; ++j) {
            const int cd = j - i;
            if (cd < min_chain_dist) continue;
            if (cd > max_chain_dist) break;
            if (mReach[i] >= 0.0 && mReach[j] >= 0.0 &&
                atomDistance(*mSites[i].CA, *mSites[j].CA) - mReach[i] - mReach[j] >= reachLimit)
                continue;
            const int od = dope_vec(i, j), pap = pap_vec(i, j);
            const int table = DopeX::TableFor(cd, od, pap, ss1, ss1_1, ss1_2, ss1_3, mSSCodes[j]);
            if (table >= 0) sumI += residuePairEnergy(i, j, cd, od, table);
        }
        total += sumI;
    }
    if (Penalty_coeff > 0.0) mBurialPenaltyCount = static_cast<int>(burial);
    return total * energy_coeff;
}
