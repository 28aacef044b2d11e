#include "potentials/dope/ScoringByDopeX.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"
#include "common/ResidueCodes.h"
#include "scoring/VectorAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Atom pairs at or beyond this distance never add to the sum, whatever the
// potential's cut-off.
const double kPairBound = 15.0;
const double kPairBoundSqFar = kPairBound * kPairBound * (1.0 + 1e-12);

// The angles of the pair classes, read from their cosines where clear.
const AngleThreshold kBelow90(90.0), kBelow60(60.0), kAbove120(120.0);

// The names of AtomName's codes.
const char* const kAtomNameText[] = {"", "N", "CA", "C", "O", "CB", "HN", "SG"};

}  // namespace

int ScoringByDopeX::Init(std::string dat_file1) {
    dopeX.Init(dat_file1);
    mLetterCode.fill(kUnset);
    mAtomCode.fill(kUnset);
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
        int& aa = mLetterCode[static_cast<unsigned char>(s.letter)];
        if (aa == kUnset) aa = dopeX.GetResidueCode(std::string(1, s.letter));
        s.aa = aa;
    }
    for (int k = 1; k < kAtomNames; ++k)
        if (mAtomCode[k] == kUnset) mAtomCode[k] = dopeX.GetAtomCode(kAtomNameText[k]);
}

bool ScoringByDopeX::skipsInRow(int i, int j) const {
    if (std::abs(i - j) < min_CB_CB_dist) return true;
    const Site& t = mSites[j];
    return !t.CB || !t.N || !t.CA || !t.C;
}

unsigned char ScoringByDopeX::pairClass(int i, int j, long long& contacts) const {
    const Site& s = mSites[i];
    const Site& t = mSites[j];
    const double d2 = squaredDistance(*s.CB, *t.CB);
    int od = 0, pap = 0;
    // An undefined angle (a zero-length vector) meets no condition.
    if (DistanceLimit(Burial_sphere_rad).within(d2)) {
        const std::optional<float> cosine = vectorCosine(s.w, t.w);
        if (kBelow90.below(cosine)) {
            if (t.esp[1] == 1) contacts += t.esp[2];
            od = 1;
        } else if (cosine && atomDistance(*s.CA, *t.CA) - std::sqrt(d2) > 0.0) {
            od = 2;
        }
    }
    const std::optional<float> cosine = vectorCosine(s.u, t.u);
    if (kBelow60.below(cosine)) pap = 1;
    if (kAbove120.above(cosine)) pap = 2;
    return static_cast<unsigned char>(od | pap << 2);
}

long long ScoringByDopeX::contactBranch(int i, long long& contacts) {
    const Site& s = mSites[i];
    if (!s.C || !s.N || !s.CA || !s.CB) return 0;
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    const int n = static_cast<int>(mSites.size());
    unsigned char* row = &mClass[static_cast<std::size_t>(i) * mClassSide];
    long long penalty = 0;
    for (int j = 0; j < n; ++j) {
        if (skipsInRow(i, j)) continue;
        if (j != i) {
            row[j] = pairClass(i, j, contacts);
            if (contacts >= limit) break;
        }
        if (contacts > s.esp[0]) ++penalty;
    }
    return penalty;
}

void ScoringByDopeX::classifyRow(unsigned char* row, int i, int from) const {
    const int n = static_cast<int>(mSites.size());
    std::fill(row + from, row + n, static_cast<unsigned char>(0));
    const Site& s = mSites[i];
    if (!s.C || !s.N || !s.CA || !s.CB) return;
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    // The contacts the row counted before `from`, read back from its classes:
    // a residue adds to them exactly where its class has orientation 1.
    long long contacts = 0;
    for (int j = 0; j < from; ++j) {
        if (j == i || skipsInRow(i, j)) continue;
        if ((row[j] & 3) == 1 && mSites[j].esp[1] == 1) contacts += mSites[j].esp[2];
        if (contacts >= limit) return;  // the row stopped before `from`
    }
    for (int j = from; j < n; ++j) {
        if (j == i || skipsInRow(i, j)) continue;
        row[j] = pairClass(i, j, contacts);
        if (contacts >= limit) return;
    }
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
    mClassesOfState = false;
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

void ScoringByDopeX::resolveState(const std::string& ss, const std::vector<RESIDUE>& structure, State& state) const {
    const std::size_t n = structure.size();
    state.atoms.clear();
    state.first.clear();
    state.reach.clear();
    state.letters.clear();
    for (std::size_t i = 0; i < n; ++i) {
        state.first.push_back(static_cast<int>(state.atoms.size()));
        const Site& s = mSites[i];
        state.letters.push_back(s.letter);
        double reach = s.CA ? 0.0 : -1.0;
        for (const ATOM& a : structure[i].arrAtoms) {
            const AtomName name = atomName(a.name);
            if (!a.present() || name == AtomName::HN || name == AtomName::SG) continue;
            const unsigned char role = name == AtomName::N    ? 1
                                       : name == AtomName::CA ? 2
                                       : name == AtomName::C  ? 3
                                       : name == AtomName::CB ? 4
                                                              : 0;
            const int at = name == AtomName::Other ? dopeX.GetAtomCode(a.name) : mAtomCode[static_cast<int>(name)];
            state.atoms.push_back({a.x, a.y, a.z, s.aa, at, role == 4, role});
            if (s.CA) reach = std::max(reach, atomDistance(a, *s.CA));
        }
        state.reach.push_back(reach);
    }
    state.first.push_back(static_cast<int>(state.atoms.size()));
    state.ssCodes.resize(n);
    for (std::size_t k = 0; k < n; ++k) state.ssCodes[k] = k < ss.size() ? SSCode(ss[k]) : SSCode('C');
    state.classes.resize(n * n);
}

int ScoringByDopeX::sharedResidues(const State& a, const State& b) {
    if (a.first.size() != b.first.size() || a.letters != b.letters || a.ssCodes != b.ssCodes) return 0;
    const int n = static_cast<int>(a.letters.size());
    for (int r = 0; r < n; ++r) {
        const int count = a.first[r + 1] - a.first[r];
        if (b.first[r + 1] - b.first[r] != count ||
            !std::equal(a.atoms.begin() + a.first[r], a.atoms.begin() + a.first[r + 1], b.atoms.begin() + b.first[r]))
            return r;
    }
    return n;
}

double ScoringByDopeX::residuePairEnergy(const State& state, int i, int j, int cd, int od, int table) const {
    const bool bothBury = mSites[i].esp[1] == 1 && mSites[j].esp[1] == 1;
    // An atom farther than this from residue j's CA is kPairBound or more from
    // each of its atoms (with a margin far above the rounding); without CA, no
    // atom is ruled out so.
    const ATOM* caJ = state.reach[j] >= 0.0 ? mSites[j].CA : nullptr;
    const double rowLimit = caJ ? kPairBound + state.reach[j] + 1e-6 : 0.0;
    double sum = 0.0;
    for (int p = state.first[i]; p < state.first[i + 1]; ++p) {
        const PairAtom& a = state.atoms[p];
        const int kindA = dopeX.Kind(table, a.aa, a.at);
        // A row whose pairs all give 0 adds nothing.
        if (kindA < 0) continue;
        if (caJ) {
            const double dx = a.x - caJ->x, dy = a.y - caJ->y, dz = a.z - caJ->z;
            if (dx * dx + dy * dy + dz * dz > rowLimit * rowLimit) continue;
        }
        for (int q = state.first[j]; q < state.first[j + 1]; ++q) {
            const PairAtom& b = state.atoms[q];
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            // Above this the root is at least kPairBound, whatever the rounding.
            if (d2 > kPairBoundSqFar) continue;
            const double d = std::sqrt(d2);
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

double ScoringByDopeX::column(const State& state, int j) const {
    const int n = static_cast<int>(state.letters.size());
    const std::vector<int>& ssc = state.ssCodes;
    // Residue pairs whose atoms all lie this far apart add nothing.
    const double reachLimit = std::min(kPairBound, dopeX.dist_cutoff) + 1e-6;
    double sum = 0.0;
    for (int i = 0; i < j; ++i) {
        const int cd = j - i;
        if (cd < min_chain_dist || cd > max_chain_dist) continue;
        if (state.reach[i] >= 0.0 && state.reach[j] >= 0.0 &&
            atomDistance(*mSites[i].CA, *mSites[j].CA) - state.reach[i] - state.reach[j] >= reachLimit)
            continue;
        const unsigned char c = state.classes[static_cast<std::size_t>(i) * n + j];
        const int od = c & 3, pap = c >> 2;
        const int table = DopeX::TableFor(cd, od, pap, ssc[i], ssc[i + 1], i < n - 2 ? ssc[i + 2] : -1,
                                          i < n - 3 ? ssc[i + 3] : -1, ssc[j]);
        if (table >= 0) sum += residuePairEnergy(state, i, j, cd, od, table);
    }
    return sum;
}

double ScoringByDopeX::evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int) {
    // The burial count never enters the energy; it is counted only when kept.
    if (Penalty_coeff > 0.0) mBurialPenaltyCount = static_cast<int>(CalculateBurial(sequence, structure));
    resolveSites(sequence, structure);
    resolveState(ss, structure, mFresh);
    const int shared = mStates.place(mFresh, incremental(), sharedResidues);
    State& now = mStates.current();
    const int n = static_cast<int>(structure.size());
    // A pair's class depends on its row's earlier entries only, so the rows
    // of unchanged residues keep their classes up to the first changed one.
    for (int i = 0; i < n; ++i) {
        unsigned char* row = &now.classes[static_cast<std::size_t>(i) * n];
        if (i < shared) {
            const unsigned char* before = &mStates.reference().classes[static_cast<std::size_t>(i) * n];
            std::copy(before, before + shared, row);
            classifyRow(row, i, shared);
        } else {
            classifyRow(row, i, 0);
        }
    }
    mClassSide = structure.size();
    mClassesOfState = true;
    const double total = mStates.columnSum(shared, n, [this](const State& state, int j) { return column(state, j); });
    return total * energy_coeff;
}
