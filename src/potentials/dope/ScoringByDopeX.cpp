#include "potentials/dope/ScoringByDopeX.h"

#include "common/AtomDistance.h"
#include "common/AtomNames.h"
#include "common/ResidueCodes.h"
#include "scoring/RigidTail.h"
#include "scoring/VectorAngle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Atom pairs at or beyond this distance never add to the sum, whatever the
// potential's cut-off.
const double kPairBound = 15.0;

// The angles of the pair classes, read from their cosines where clear.
const AngleThreshold kBelow90(90.0), kBelow60(60.0), kAbove120(120.0);

// Whether any of the eight classes at p has orientation 1 (bits 0-1 equal
// to 1): a zero byte of the classes' low bits exclusive-or 1.
bool anyOrientationOne(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const std::uint64_t t = (w & 0x0303030303030303ull) ^ 0x0101010101010101ull;
    return ((t - 0x0101010101010101ull) & ~t & 0x8080808080808080ull) != 0;
}

// The names of AtomName's codes.
const char* const kAtomNameText[] = {"", "N", "CA", "C", "O", "CB", "HN", "SG"};

}  // namespace

int ScoringByDopeX::Init(std::string dat_file1) {
    dopeX.Init(dat_file1);
    mLetterCode.fill(kUnset);
    mAtomCode.fill(kUnset);
    // The term reads its own copies of the potential's settings.
    static_cast<DopeTermSettings&>(*this) = dopeX;
    for (int aa = 0; aa < DopeX::kResidueRoom; ++aa)
        for (int at = 0; at < DopeX::kAtomRoom; ++at) {
            unsigned tables = 0;
            for (int t = 0; t < DopeX::kTables; ++t)
                if (dopeX.Kind(t, aa, at) >= 0) tables |= 1u << t;
            mTablesOf[static_cast<std::size_t>(aa) * DopeX::kAtomRoom + at] = tables;
        }
    return 1;
}

unsigned ScoringByDopeX::tablesOf(int aa, int at) const {
    if (aa < 0 || at < 0 || aa >= DopeX::kResidueRoom || at >= DopeX::kAtomRoom) return 0;
    return mTablesOf[static_cast<std::size_t>(aa) * DopeX::kAtomRoom + at];
}

int ScoringByDopeX::reusedResidues() const {
    return mStates.reusedResidues(static_cast<int>(mStates.current().letters.size()));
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
        s.complete = s.N && s.CA && s.C && s.CB;
        s.uUsable = false;
        if (s.complete) {
            s.uu = squaredLength(s.u);
            s.ww = squaredLength(s.w);
            if (s.uu > 1e-10f && s.uu < 1e10f) {
                const double x = s.u.x, y = s.u.y, z = s.u.z;
                const double length = std::sqrt(x * x + y * y + z * z);
                s.uUnit[0] = x / length;
                s.uUnit[1] = y / length;
                s.uUnit[2] = z / length;
                s.uUsable = true;
            }
        }
        s.letter = i < sequence.size() ? sequence[i] : oneLetterCode(r.name);
        for (int c = 0; c < 3; ++c) s.esp[c] = dopeX.ESP(s.letter, c);
        int& aa = mLetterCode[static_cast<unsigned char>(s.letter)];
        if (aa == kUnset) aa = dopeX.GetResidueCode(std::string(1, s.letter));
        s.aa = aa;
    }
    for (int k = 1; k < kAtomNames; ++k)
        if (mAtomCode[k] == kUnset) mAtomCode[k] = dopeX.GetAtomCode(kAtomNameText[k]);
}

bool ScoringByDopeX::classified(int i, int j) const {
    return std::abs(i - j) >= min_CB_CB_dist && mSites[i].complete && mSites[j].complete;
}

unsigned char ScoringByDopeX::pairShape(int i, int j) const {
    const Site& s = mSites[i];
    const Site& t = mSites[j];
    const double d2 = squaredDistance(*s.CB, *t.CB);
    int od = 0, pap = 0;
    // An undefined angle (a zero-length vector) meets no condition.
    if (DistanceLimit(Burial_sphere_rad).within(d2)) {
        const std::optional<float> cosine = vectorCosine(s.w, s.ww, t.w, t.ww);
        if (kBelow90.below(cosine))
            od = 1;
        else if (cosine && atomDistance(*s.CA, *t.CA) - std::sqrt(d2) > 0.0)
            od = 2;
    }
    // The N->C cosine in double precision lies within 1e-6 of the single-
    // precision one the angle tests read: 1e-3 from the thresholds' cosines
    // (±0.5), their answers are certain.
    if (s.uUsable && t.uUsable) {
        const double c = s.uUnit[0] * t.uUnit[0] + s.uUnit[1] * t.uUnit[1] + s.uUnit[2] * t.uUnit[2];
        const double a = std::fabs(c);
        if (a > 0.5 + 1e-3 || a < 0.5 - 1e-3) {
            pap = a < 0.5 ? 0 : c > 0.0 ? 1 : 2;
            return static_cast<unsigned char>(od | pap << 2);
        }
    }
    const std::optional<float> cosine = vectorCosine(s.u, s.uu, t.u, t.uu);
    if (kBelow60.below(cosine)) pap = 1;
    if (kAbove120.above(cosine)) pap = 2;
    return static_cast<unsigned char>(od | pap << 2);
}

unsigned char ScoringByDopeX::pairClass(int i, int j, long long& contacts) const {
    const unsigned char c = pairShape(i, j);
    // Orientation 1 is the Cβ vectors below 90°: a contact.
    const Site& t = mSites[j];
    if ((c & 3) == 1 && t.esp[1] == 1) contacts += t.esp[2];
    return c;
}

long long ScoringByDopeX::contactBranch(int i, long long& contacts) {
    const Site& s = mSites[i];
    if (!s.C || !s.N || !s.CA || !s.CB) return 0;
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    const int n = static_cast<int>(mSites.size());
    unsigned char* row = &mClass[static_cast<std::size_t>(i) * mClassSide];
    long long penalty = 0;
    for (int j = 0; j < n; ++j) {
        if (!classified(i, j)) continue;
        if (j != i) {
            row[j] = pairClass(i, j, contacts);
            if (contacts >= limit) break;
        }
        if (contacts > s.esp[0]) ++penalty;
    }
    return penalty;
}

void ScoringByDopeX::classify(State& now, int shared, const ResidueNeighbours* index) const {
    const int n = static_cast<int>(mSites.size());
    const std::size_t side = static_cast<std::size_t>(n);
    now.shapes.resize(side * side);
    const auto shape = [&](int i, int j) -> unsigned char {
        return mSites[i].complete && mSites[j].complete && j - i >= min_CB_CB_dist ? pairShape(i, j) : 0;
    };
    // A pair's shape reads its two residues alone: those of the prefix are
    // the reference's, bit for bit, the others are taken once for both rows.
    for (int i = 0; i < n; ++i) {
        unsigned char* shapes = &now.shapes[i * side];
        if (i < shared) {
            const unsigned char* before = &mStates.reference().shapes[i * side];
            std::copy(before, before + shared, shapes);
        } else {
            shapes[i] = 0;
        }
        if (index) {
            // Pairs the neighbours rule out are farther apart than the burial
            // sphere: no contact. Their pairing is taken when asked for.
            std::fill(shapes + std::max(shared, i + 1), shapes + n, kFar);
            if (i >= shared) std::fill(shapes, shapes + i, kFar);
            continue;
        }
        for (int j = std::max(shared, i + 1); j < n; ++j) shapes[j] = now.shapes[j * side + i] = shape(i, j);
    }
    if (index)
        for (int j = shared; j < n; ++j)
            for (const int i : index->lower(j)) now.shapes[i * side + j] = now.shapes[j * side + i] = shape(i, j);
    // Row i counts the contacts of its entries in order and stops at the
    // limit: its later entries keep class 0.
    const long long limit = static_cast<long long>(Burial_min_atcount) + Burial_max_atcount;
    for (int i = 0; i < n; ++i) {
        unsigned char* row = &now.classes[i * side];
        const unsigned char* shapes = &now.shapes[i * side];
        if (!mSites[i].complete) {
            std::fill(row, row + n, static_cast<unsigned char>(0));
        } else if (limit > 0) {
            // Pairs that take no part have shape 0 and add no contact, and
            // the count changes only at orientation 1: the row is its shapes
            // up to the entry that reaches the limit.
            int end = n;
            bool stopped = false;
            long long contacts = 0;
            for (int j = 0; j < n && !stopped;) {
                // Eight entries at a time where none has orientation 1.
                if (j + 8 <= n && !anyOrientationOne(shapes + j)) {
                    j += 8;
                    continue;
                }
                for (const int stop = std::min(n, j + 8); j < stop; ++j) {
                    if ((shapes[j] & 3) != 1 || mSites[j].esp[1] != 1) continue;
                    contacts += mSites[j].esp[2];
                    if (contacts >= limit) {
                        end = j + 1;
                        stopped = true;
                        break;
                    }
                }
            }
            std::copy(shapes, shapes + end, row);
            std::fill(row + end, row + n, static_cast<unsigned char>(0));
        } else {
            // The row stops at its first entry.
            std::fill(row, row + n, static_cast<unsigned char>(0));
            for (int j = 0; j < n; ++j)
                if (j != i && classified(i, j)) {
                    row[j] = shapes[j];
                    break;
                }
        }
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
    state.centres.clear();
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
            state.atoms.push_back({a.x, a.y, a.z, s.aa, at, tablesOf(s.aa, at), role == 4, role});
            if (s.CA) reach = std::max(reach, atomDistance(a, *s.CA));
        }
        state.centres.push_back({s.CA ? s.CA->x : 0.0, s.CA ? s.CA->y : 0.0, s.CA ? s.CA->z : 0.0, reach});
    }
    state.first.push_back(static_cast<int>(state.atoms.size()));
    state.ssCodes.resize(n);
    for (std::size_t k = 0; k < n; ++k) state.ssCodes[k] = k < ss.size() ? SSCode(ss[k]) : SSCode('C');
    state.classes.resize(n * n);
}

int ScoringByDopeX::rigidTail(const State& now, const State& kept, int floor) {
    const int n = static_cast<int>(now.letters.size());
    if (kept.first.size() != now.first.size() || kept.letters != now.letters || kept.ssCodes != now.ssCodes) return n;
    const auto atomsOf = [](const State& s) {
        return [&s](int r) { return std::make_pair(s.atoms.data() + s.first[r], s.atoms.data() + s.first[r + 1]); };
    };
    return ::rigidTailStart(n, floor, atomsOf(now), atomsOf(kept), [&](int r) {
        const int count = now.first[r + 1] - now.first[r];
        if (kept.first[r + 1] - kept.first[r] != count) return false;
        const PairAtom* a = now.atoms.data() + now.first[r];
        const PairAtom* b = kept.atoms.data() + kept.first[r];
        for (int k = 0; k < count; ++k)
            if (a[k].aa != b[k].aa || a[k].at != b[k].at || a[k].isCB != b[k].isCB || a[k].role != b[k].role)
                return false;
        return true;
    });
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

double ScoringByDopeX::residuePairEnergy(const State& state, int i, int j, int cd, int od, int table,
                                         double& margin) const {
    const bool bothBury = mSites[i].esp[1] == 1 && mSites[j].esp[1] == 1;
    const unsigned inTable = 1u << table;
    // The pair sum changes its course where a distance crosses the cut-off,
    // the first bin's edge (below it the first bin holds flat) or 0.
    const double cutoff = std::min(kPairBound, dopeX.dist_cutoff);
    const double firstEdge = 1.5 * dopeX.dist_cutoff / dopeX.num_bin;
    const double farSq = (cutoff + kTailFullMargin) * (cutoff + kTailFullMargin) * (1.0 + 1e-12);
    // An atom farther than this from residue j's CA is that much beyond the
    // cut-off from each of its atoms (with a margin far above the rounding);
    // without CA, no atom is ruled out so.
    const State::Centre& cj = state.centres[j];
    const bool caJ = cj.reach >= 0.0;
    const double rowLimit = caJ ? cutoff + kTailFullMargin + cj.reach : 0.0;
    double sum = 0.0;
    for (int p = state.first[i]; p < state.first[i + 1]; ++p) {
        const PairAtom& a = state.atoms[p];
        // A row whose pairs all give 0 adds nothing.
        if (!(a.tables & inTable)) continue;
        if (caJ) {
            const double dx = a.x - cj.x, dy = a.y - cj.y, dz = a.z - cj.z;
            if (dx * dx + dy * dy + dz * dz > rowLimit * rowLimit) continue;
        }
        const int kindA = dopeX.Kind(table, a.aa, a.at);
        for (int q = state.first[j]; q < state.first[j + 1]; ++q) {
            const PairAtom& b = state.atoms[q];
            if (!(b.tables & inTable)) continue;
            const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (d2 > farSq) continue;
            const double d = std::sqrt(d2);
            margin = std::min({margin, std::fabs(d - cutoff), std::fabs(d - firstEdge), d});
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

double ScoringByDopeX::pairEnergy(const State& state, int i, int j, unsigned char& steps) const {
    const int n = static_cast<int>(state.letters.size());
    const std::vector<int>& ssc = state.ssCodes;
    steps = kTailMostReuses;
    const int cd = j - i;
    if (cd < min_chain_dist || cd > max_chain_dist) return 0.0;
    const State::Centre& ci = state.centres[i];
    const State::Centre& cj = state.centres[j];
    if (ci.reach >= 0.0 && cj.reach >= 0.0) {
        // Residue pairs whose atoms all lie this far beyond the cut-off add
        // nothing (with a margin far above the rounding).
        const double cutoff = std::min(kPairBound, dopeX.dist_cutoff);
        const double apart = ci.reach + cj.reach + cutoff;
        const double dx = ci.x - cj.x, dy = ci.y - cj.y, dz = ci.z - cj.z;
        const double d2 = dx * dx + dy * dy + dz * dz;
        const double far = apart + kTailFullMargin;
        if (d2 > far * far) return 0.0;
        const double gap = std::sqrt(d2) - apart;
        if (gap >= 1e-6) {
            steps = tailReusesWithin(gap);
            return 0.0;
        }
    }
    unsigned char c = state.classes[static_cast<std::size_t>(i) * n + j];
    // A pair classified as far has its pairing taken now.
    if (c == kFar) c = classified(i, j) ? pairShape(i, j) : 0;
    const int od = c & 3, pap = c >> 2;
    const int table = DopeX::TableFor(cd, od, pap, ssc[i], ssc[i + 1], i < n - 2 ? ssc[i + 2] : -1,
                                      i < n - 3 ? ssc[i + 3] : -1, ssc[j]);
    if (table < 0) return 0.0;
    double margin = HUGE_VAL;
    const double sum = residuePairEnergy(state, i, j, cd, od, table, margin);
    // The Cβ focus decides on the energies themselves.
    steps = CB_CB_focus ? 0 : tailReusesWithin(margin);
    return sum;
}

double ScoringByDopeX::evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure, int) {
    // The burial count never enters the energy; it is counted only when kept.
    if (Penalty_coeff > 0.0) mBurialPenaltyCount = static_cast<int>(CalculateBurial(sequence, structure));
    resolveSites(sequence, structure);
    resolveState(ss, structure, mFresh);
    const int n = static_cast<int>(structure.size());
    const bool keepsPairs = Cache::keepsPairs(n);
    if (keepsPairs)
        mStates.place(mFresh, incremental(), n, sharedResidues, rigidTail);
    else
        mStates.place(mFresh, incremental(), sharedResidues);
    const int shared = mStates.shared();
    State& now = mStates.current();
    // Residue pairs the neighbours rule out add nothing and have no contact
    // (full evaluations visit every pair).
    const double reach = std::max(Burial_sphere_rad, std::min(kPairBound, dopeX.dist_cutoff) + kTailFullMargin);
    const ResidueNeighbours* index = incremental() ? neighbours(structure, reach) : nullptr;
    mNear.reset(index, n);
    classify(now, shared, index);
    mClassSide = structure.size();
    mClassesOfState = true;
    double total;
    if (keepsPairs) {
        // A pair of the tail keeps its value where its class and every
        // decision of its sum stay as a fresh evaluation takes them.
        const State* ref = shared > 0 || mStates.tail() < n ? &mStates.reference() : nullptr;
        mStates.fillNearPairs(
            n, mNear, [this](const State& state, int i, int j, unsigned char& steps) { return pairEnergy(state, i, j, steps); },
            [&](int i, int j) {
                const std::size_t c = static_cast<std::size_t>(i) * n + j;
                return ref->classes[c] == now.classes[c];
            });
        total = mStates.columnSum(shared, n, Cache::nearColumn);
    } else {
        total = mStates.columnSum(shared, n, [this](const State& state, int j) {
            double column = 0.0;
            unsigned char steps;
            for (const int i : mNear(j)) column += pairEnergy(state, i, j, steps);
            return column;
        });
    }
    return total * energy_coeff;
}
