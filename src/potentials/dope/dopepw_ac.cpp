/*
 * Scores a backbone conformation with eight distance-dependent pair terms: a residue pair at least
 * three apart gets one term, and its atom pairs are read from that term's table. Settings and
 * tables are loaded first, then a structure is turned into flat atom lists, and then the pairs are
 * summed column by column. The plain sum reads the term indices as it finds them in mTerms, so
 * they have to be filled before it. The incremental sum also keeps pair values between calls and
 * takes them over for an unchanged leading part and for a tail that moved as a rigid body.
 */
#include "potentials/dope/dopepw_ac.h"

#include "common/PotentialSettings.h"
#include "common/ResidueCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>

// Indexed by atom type code, so the order has to match the atom indices of the table rows.
const char* const dopepw_ac::dopecodetolet[8] = {"N", "HN", "CA", "CB", "HA2", "HA1", "C", "O"};
// The leading blank shifts the letters by one: residue code 0 is printed from index 1, "A".
const char dopepw_ac::aacodetoonelet[22] = " ARNDCQEGHILKMFPSTWYV";

namespace {

// Cut-offs in ångströms until the settings give others; with 30 bins they make bins of 0.5 Å for
// the first three terms and 1 Å for the rest.
const double kInitialCutoffs[dopepw_ac::kTerms] = {15, 15, 15, 30, 30, 30, 30, 30};

// The type of an atom name (dopecodetolet), read by its letters: every atom
// of every conformation passes here.
std::uint8_t atomType(const std::string& name) {
    // The length picks the case, so no letter past the end of the name is read. A side-chain name
    // such as "CG" ends as kNoType.
    switch (name.size()) {
    case 1:
        return name[0] == 'N' ? dopepw_ac::N : name[0] == 'C' ? dopepw_ac::C : name[0] == 'O' ? dopepw_ac::O
                                                                                               : dopepw_ac::kNoType;
    case 2:
        if (name[0] == 'C') return name[1] == 'A' ? dopepw_ac::CA : name[1] == 'B' ? dopepw_ac::CB : dopepw_ac::kNoType;
        return name[0] == 'H' && name[1] == 'N' ? dopepw_ac::HN : dopepw_ac::kNoType;
    case 3:
        if (name[0] != 'H' || name[1] != 'A') return dopepw_ac::kNoType;
        return name[2] == '2' ? dopepw_ac::HA2 : name[2] == '1' ? dopepw_ac::HA1 : dopepw_ac::kNoType;
    default: return dopepw_ac::kNoType;
    }
}

double distance(double x1, double y1, double z1, double x2, double y2, double z2) {
    const double dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Every term gets a table object here, so mTables[t] can be dereferenced before init_dopepw has
// run.
dopepw_ac::dopepw_ac() {
    for (int t = 0; t < kTerms; ++t) {
        numbins[t] = 30;
        distancecutoffs[t] = kInitialCutoffs[t];
        coeffs[t] = 1.0;
        binsizes[t] = distancecutoffs[t] / numbins[t];
        mTables[t] = std::make_shared<const DopePWTermTable>(numbins[t]);
    }
}

int dopepw_ac::init_dopepw(const std::string& cfg, std::ostream& log, std::ostream& out) {
    debug = debug2 = false;
    log << "        Initializing DOPE-PW..." << std::endl;
    log << "              Loading Parameter file..." << cfg << std::endl;

    static const char* const kStems[kTerms] = {"PW_EE_cont_Energy",     "PW_HH_cont_Energy",    "PW_CC_cont_Energy",
                                               "PW_0EEap_ncont_Energy", "PW_0EEp_ncont_Energy", "PW_0A_ncont_Energy",
                                               "PW_1A_ncont_Energy",    "PW_2A_ncont_Energy"};
    // INT_MIN marks a setting that was not given, so a 0 in the file still counts: a cut-off of 0
    // is taken over, and pairSum then returns 0 for the term.
    const int unset = INT_MIN;
    int cutoff = unset, cutoff1A2A = unset, debugValue = unset, debug2Value = unset;
    SettingsKeys keys;
    for (int t = 0; t < kTerms; ++t) keys.text(std::string(kStems[t]) + " parameter file", par_file[t]);
    keys.integer("Distance cutoff", cutoff).integer("Distance cutoff 1A2A", cutoff1A2A);
    for (int t = 0; t < kTerms; ++t) keys.real(std::string(kStems[t]) + " coefficient", coeffs[t]);
    keys.integer("DEBUG", debugValue).integer("DEBUG2", debug2Value);
    readPotentialSettingsFile(cfg, keys, kQuietSettings, log);
    // Cut-offs are whole ångströms: "Distance cutoff" sets terms 0 to 5, "Distance cutoff 1A2A" terms 6 and 7.
    for (int t = 0; t < kTerms; ++t) {
        const int value = t < 6 ? cutoff : cutoff1A2A;
        if (value != unset) distancecutoffs[t] = value;
    }
    if (debugValue != unset) debug = debugValue != 0;
    if (debug2Value != unset) debug2 = debug2Value != 0;

    for (int t = 0; t < kTerms; ++t) {
        // The bin width follows the cut-off and must be recomputed once the settings are read: 15
        // Å over 30 bins gives 0.5 Å. Changing only the cut-off stretches the same table values
        // over another range.
        binsizes[t] = distancecutoffs[t] / numbins[t];
        log << "  init par file: " << par_file[t] << std::endl;
        mTables[t] = par_file[t].empty() ? std::make_shared<const DopePWTermTable>(numbins[t])
                                         : DopePWTermTable::load(par_file[t], numbins[t], log);
    }

    // Needs the tables just loaded. set_system_for_dopepw picks the scoring atoms by these flags,
    // so a structure set before this call must be set again.
    noteScoringTypes();
    // Values kept under the tables before are not this engine's.
    mStates = Cache();

    // Dumps the table of term 0 only, one line per combination of two residues and two atom types;
    // a combination without a row prints as zeros.
    if (debug2) {
        const DopePWTermTable& table = *mTables[0];
        char text[400];  // room for any double in %4.2f
        for (int r1 = 0; r1 < DopePWTermTable::kResidues; ++r1)
            for (int t1 = 0; t1 < DopePWTermTable::kAtomTypes; ++t1)
                for (int r2 = 0; r2 < DopePWTermTable::kResidues; ++r2)
                    for (int t2 = 0; t2 < DopePWTermTable::kAtomTypes; ++t2) {
                        out << aacodetoonelet[r1 + 1] << "(" << r1 << ") " << dopecodetolet[t1] << "(" << t1 << ") "
                            << aacodetoonelet[r2 + 1] << "(" << r2 << ") " << dopecodetolet[t2] << "(" << t2 << ")";
                        const double* row = table.row(r1, r2, t1, t2);
                        for (int b = 0; b < table.nBins(); ++b) {
                            std::snprintf(text, sizeof text, " %4.2f ", row ? row[b] : 0.0);
                            out << text;
                        }
                        out << "\n";
                    }
        out.flush();
    }
    log << "   dopepw_ac Done." << std::endl;
    return 0;
}

// A type is marked as soon as one row of one term names it on either side. Atoms of the types left
// unmarked can then be dropped once per structure instead of being looked up in every pair.
void dopepw_ac::noteScoringTypes() {
    const int residues = DopePWTermTable::kResidues, types = DopePWTermTable::kAtomTypes;
    for (bool& scores : mTypeScores) scores = false;
    for (const auto& table : mTables)
        for (int r1 = 0; r1 < residues; ++r1)
            for (int r2 = 0; r2 < residues; ++r2)
                for (int t1 = 0; t1 < types; ++t1)
                    for (int t2 = 0; t2 < types; ++t2)
                        if (table->row(r1, r2, t1, t2)) mTypeScores[t1] = mTypeScores[t2] = true;
}

int dopepw_ac::init_dopepw(const std::string& cfg) { return init_dopepw(cfg, std::cerr, std::cout); }

// Keeps pointers into the structure and its atoms, so the structure must outlive their use and its
// vectors must not reallocate. The scoring atoms are copies of the coordinates: after atoms move,
// this has to run again before the next energy. A null structure gives an empty system.
int dopepw_ac::set_system_for_dopepw(std::vector<RESIDUE>* structure, const std::string& seq) {
    residues = structure;
    sequence = seq;
    const int n = structure ? static_cast<int>(structure->size()) : 0;
    atoms.clear();
    niprop.clear();
    mAtomResidue.clear();
    mScoring.clear();
    mResidues.resize(n);
    for (int i = 0; i < n; ++i) {
        RESIDUE& r = (*structure)[i];
        Residue& R = mResidues[i];
        static_cast<BackboneAtoms&>(R) = BackboneAtoms(r);
        // A residue past the end of the sequence gets code -1. It still has entries in atoms but
        // none in mScoring, so it adds no energy.
        R.code = i < static_cast<int>(seq.size()) ? kDopeOrder.code(seq[i]) : -1;
        R.firstAtom = static_cast<int>(atoms.size());
        R.firstScoring = static_cast<int>(mScoring.size());
        for (ATOM& a : r.arrAtoms) {
            // Absent atoms and side-chain centres take no part.
            if (!a.present() || a.name == "SG") continue;
            // idx is the atom's place in atoms, niprop and mAtomResidue alike; the three grow
            // together and must stay parallel.
            a.idx = static_cast<int>(atoms.size());
            const std::uint8_t type = atomType(a.name);
            atoms.push_back(&a);
            niprop.push_back(type);
            mAtomResidue.push_back(i);
            // HN pairs score 0 in every term, and so do residues without a code and untyped atoms.
            // So do atoms of a type no table row names.
            if (R.code >= 0 && type != HN && type != HA1 && type != HA2 && type != kNoType && mTypeScores[type])
                mScoring.push_back({a.x, a.y, a.z, type});
        }
        R.endAtom = static_cast<int>(atoms.size());
        R.endScoring = static_cast<int>(mScoring.size());
        // The bounding sphere for the quick reach test: centred on the first scoring atom, with
        // the farthest other one as its radius. Without scoring atoms it stays a point at the
        // origin, which is why inReach checks for an empty range first.
        R.x = R.y = R.z = R.reach = 0.0;
        if (R.endScoring > R.firstScoring) {
            const ScoringAtom& centre = mScoring[R.firstScoring];
            R.x = centre.x;
            R.y = centre.y;
            R.z = centre.z;
            for (int k = R.firstScoring + 1; k < R.endScoring; ++k) {
                const ScoringAtom& a = mScoring[k];
                const double d = distance(a.x, a.y, a.z, R.x, R.y, R.z);
                if (!(d <= R.reach)) R.reach = d;  // a coordinate that is not finite spreads to the reach
            }
        }
    }
    return 0;
}

// position is a flat row-by-row index: with 100 residues, 250 means the pair (2, 50). A position
// outside the square is ignored, and the result is 0 either way.
int dopepw_ac::set_all_pair_vecs(int position, int value) {
    const int n = nres();
    if (n > 0 && position >= 0 && position < n * n) mPairs.setAll(position / n, position % n, value);
    return 0;
}

// The three tests bound both indices, since j - i > 2 also keeps i below n. A pair given in
// reverse order yields -1 like a close one.
int dopepw_ac::term_of(int i, int j) const {
    const int n = nres();
    if (i < 0 || j >= n || j - i <= 2) return -1;
    return mTerms[static_cast<std::size_t>(i) * n + j];
}

// Walks backwards with a running atom total, so the count takes one pass instead of a loop over
// pairs. Five residues of 4 atoms give 4 * 4 for residue 1 and 4 * 8 for residue 0, 48 in all. It
// counts all listed atoms, not just the scoring ones.
long long dopepw_ac::update_pair_count() const {
    long long count = 0, after = 0;  // after: atoms of residues from i + 3 on
    const int n = nres();
    for (int i = n - 1; i >= 0; --i) {
        if (i + 3 < n) after += mResidues[i + 3].endAtom - mResidues[i + 3].firstAtom;
        count += static_cast<long long>(mResidues[i].endAtom - mResidues[i].firstAtom) * after;
    }
    return count;
}

// Interpolates the row at distance f, then applies the distance and sequence-separation rules of
// the term. The rules cut values off abruptly, so a limit changed here must also be changed among
// the jumps of pairSum, or kept pair values would outlive a jump.
double dopepw_ac::screened(int t, const double* row, double f, bool withCB, int s) const {
    // Written as a negation so that a NaN distance gives 0 too, as do coinciding atoms.
    if (!(f > 0.0 && f < distancecutoffs[t])) return 0.0;
    const bool propWash = t >= 5;
    if (propWash && !withCB && f > 10.0) return 0.0;
    // Table values sit at bin centres, hence the half bin. With 0.5 Å bins, f = 3.4 gives g = 6.3,
    // so the value is 0.7 * row[6] + 0.3 * row[7].
    const double g = f / binsizes[t] - 0.5;
    const double k = std::floor(g);
    const double delta = g - k;
    const int last = numbins[t] - 1;
    double e;
    // Below 1.5 bin widths the value is flat at row[0], and there it steps to row[1]. At the other
    // end the factor of row[last] falls from 1 to 0.5 over the last half bin before the cut-off
    // sets the value to 0.
    if (k <= 0.0)
        e = row[0];
    else if (k >= last)  // the value fades towards the cut-off
        e = (1.0 - delta) * row[last];
    else
        e = (1.0 - delta) * row[static_cast<int>(k)] + delta * row[static_cast<int>(k) + 1];

    const double c = coeffs[t];
    // In terms 0 to 4 only attraction takes the coefficient; repulsion keeps its table value and
    // ends beyond 6 Å.
    if (!propWash) {
        if (e > 0.0 && f > 6.0) return 0.0;
        // Attraction along an antiparallel bridge keeps its table value within seven residues.
        if (e < 0.0 && (t != 3 || s > 7)) return c * e;
        return e;
    }
    // Pairs with a CB never take the coefficient in these terms. A value of 0.3 at 5 Å is dropped
    // at separation 4 but kept at 5, and at 9 Å it is dropped at any separation. Attraction needs
    // a separation of at least 7.
    if (withCB) {
        if (f > 4.0 && e > 0.0 && s <= 4) e = 0.0;
        if (f > 8.0 && e > 0.0) return 0.0;
        if (e < 0.0 && s <= 6) return 0.0;
        return e;
    }
    if (f > 4.0 && e > 0.0) return 0.0;
    if (e < 0.0) return s <= 6 ? 0.0 : c * e;
    return e;
}

// Looks up a single atom pair by codes and applies the same rules as the sum. The range checks
// belong here because the codes come from the caller, while pairSum works on scoring atoms already
// filtered by set_system_for_dopepw.
double dopepw_ac::pair_energy(int t, int ca, int cb, int ta, int tb, double f, int s) const {
    const int residues = DopePWTermTable::kResidues, types = DopePWTermTable::kAtomTypes;
    if (t < 0 || t >= kTerms || ca < 0 || ca >= residues || cb < 0 || cb >= residues || ta < 0 || ta >= types ||
        tb < 0 || tb >= types || ta == HN || tb == HN)
        return 0.0;
    const double* row = mTables[t]->row(ca, cb, ta, tb);
    return row ? screened(t, row, f, ta == CB || tb == CB, s) : 0.0;
}

namespace {

// Beyond: no atom pair of two residues can come within the cut-off, their
// spheres' centres at the squared distance centresSq and their radii summing
// to reaches, with a margin far above the rounding of the distances.
bool beyond(double centresSq, double reaches, double cutoff) {
    const double limit = (cutoff + reaches) * (1.0 + 1e-9) + 1e-9;
    return centresSq > limit * limit;
}

}  // namespace

// Tries the cheap sphere test first and compares atoms only when the spheres come close enough.
// centresSq is written only if both residues have scoring atoms; callers pass it on to pairSum.
bool dopepw_ac::inReach(int i, int j, double reach, double& centresSq) const {
    const Residue& R = mResidues[i];
    const Residue& S = mResidues[j];
    if (R.endScoring == R.firstScoring || S.endScoring == S.firstScoring) return false;
    const double dx = R.x - S.x, dy = R.y - S.y, dz = R.z - S.z;
    centresSq = dx * dx + dy * dy + dz * dz;
    return !beyond(centresSq, R.reach + S.reach, reach) && anyWithin(R, S, reach * reach * (1.0 + 1e-12));
}

bool dopepw_ac::anyWithin(const Residue& R, const Residue& S, double cutoffSq) const {
    for (int a = R.firstScoring; a < R.endScoring; ++a)
        for (int b = S.firstScoring; b < S.endScoring; ++b) {
            const ScoringAtom &A = mScoring[a], &B = mScoring[b];
            const double dx = A.x - B.x, dy = A.y - B.y, dz = A.z - B.z;
            if (dx * dx + dy * dy + dz * dz <= cutoffSq) return true;
        }
    return false;
}

// Sums the atom pairs of residues i < j under term t, which must be a valid index, with centresSq
// as inReach computed it. If margin is given, it receives how far a distance may shift before some
// atom pair could cross a jump, at most kMarginCap.
double dopepw_ac::pairSum(int i, int j, int t, double centresSq, double* margin) const {
    const Residue& R = mResidues[i];
    const Residue& S = mResidues[j];
    const double cutoff = distancecutoffs[t];
    if (margin) *margin = kMarginCap;
    if (!(cutoff > 0.0)) return 0.0;
    if (beyond(centresSq, R.reach + S.reach, cutoff)) {
        // The gap between the spheres less the cut-off: centres 16 Å apart with radii 0.3 and 0.2
        // under a 15 Å cut-off leave 0.5 Å, before the cap.
        if (margin) *margin = std::min(kMarginCap, std::max(0.0, std::sqrt(centresSq) - R.reach - S.reach - cutoff));
        return 0.0;
    }
    // Above this, sqrt(d²) >= cutoff for certain, whatever the rounding.
    const double cutoffSq = cutoff * cutoff * (1.0 + 1e-12);
    // Atom pairs farther apart than this cannot lower the margin below its cap, so they are spared
    // the square root.
    const double marginSq = (cutoff + kMarginCap) * (cutoff + kMarginCap);
    // Distances at which a pair's screened value jumps: the cut-off, the
    // rules' 4, 6, 8 and 10 Å, and the end of the first bin.
    const double jumps[] = {cutoff, 4.0, 6.0, 8.0, 10.0, 1.5 * binsizes[t], 0.0};
    const DopePWTermTable& table = *mTables[t];
    double sum = 0.0;
    for (int a = R.firstScoring; a < R.endScoring; ++a) {
        const ScoringAtom& A = mScoring[a];
        for (int b = S.firstScoring; b < S.endScoring; ++b) {
            const ScoringAtom& B = mScoring[b];
            const double* row = table.row(R.code, S.code, A.type, B.type);
            if (!row) continue;
            const double dx = A.x - B.x, dy = A.y - B.y, dz = A.z - B.z;
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (!(d2 <= cutoffSq)) {
                // For a NaN distance std::max(0.0, NaN) yields 0.0, so the margin drops to 0 and
                // the pair is computed again next time.
                if (margin && !(d2 >= marginSq)) *margin = std::min(*margin, std::max(0.0, std::sqrt(d2) - cutoff));
                continue;
            }
            const double f = std::sqrt(d2);
            // At 6.3 Å the nearest limit is 6 Å, so the margin is at most 0.3. All limits count
            // for each term, even those its rules don't use; that only costs some reuse.
            if (margin)
                for (double at : jumps) *margin = std::min(*margin, std::fabs(f - at));
            sum += screened(t, row, f, A.type == CB || B.type == CB, j - i);
        }
    }
    return sum;
}

// The widest cut-off makes the reach test independent of the term, so a pair found out of reach
// stays so whatever term it gets.
double dopepw_ac::maxCutoff() const {
    double m = distancecutoffs[0];
    for (int t = 1; t < kTerms; ++t) m = std::max(m, distancecutoffs[t]);
    return m;
}

int dopepw_ac::calc_dopepw_energy(double& energy) {
    // Residue pairs out of reach of every term, whose atom pairs would all
    // score 0, are left out first.
    energy = 0.0;
    const int n = nres();
    const double reach = maxCutoff();
    for (int j = 0; j < n; ++j) {
        // Each column is summed on its own before it joins the total, the same order of additions
        // as in score_dopepw.
        double column = 0.0;
        for (int i = 0; i + 3 <= j; ++i) {
            double centresSq = 0.0;
            const int t = mTerms[static_cast<std::size_t>(i) * n + j];
            if (t >= 0 && inReach(i, j, reach, centresSq)) column += pairSum(i, j, t, centresSq);
        }
        energy += column;
    }
    return 0;
}

// Copies what the comparisons between states read, so buildSites must have run. The extra last
// entry of firstScoring lets residue r's atoms always be found as [r, r + 1).
void dopepw_ac::snapshot(State& s) const {
    const int n = nres();
    s.codes.resize(n);
    s.firstScoring.resize(n + 1);
    for (int i = 0; i < n; ++i) {
        s.codes[i] = mResidues[i].code;
        s.firstScoring[i] = mResidues[i].firstScoring;
    }
    s.firstScoring[n] = static_cast<int>(mScoring.size());
    s.scoring.assign(mScoring.begin(), mScoring.end());
    s.sites.assign(mSites.begin(), mSites.end());
}

namespace {

template <class V>
bool sameVector(const V& a, const V& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// Returns the first residue that differs, which is the number of leading residues that agree: a
// change in residue 40 gives 40. Comparisons are exact, and a NaN coordinate ends the prefix
// because it equals nothing.
int dopepw_ac::sharedResidues(const State& a, const State& b) {
    const int n = static_cast<int>(a.codes.size());
    if (static_cast<int>(b.codes.size()) != n) return 0;
    for (int r = 0; r < n; ++r) {
        if (a.codes[r] != b.codes[r]) return r;
        const int first = a.firstScoring[r], count = a.firstScoring[r + 1] - first;
        if (b.firstScoring[r + 1] - b.firstScoring[r] != count) return r;
        for (int k = 0; k < count; ++k) {
            const ScoringAtom& p = a.scoring[first + k];
            const ScoringAtom& q = b.scoring[b.firstScoring[r] + k];
            if (!(sameVector(p, q) && p.type == q.type)) return r;
        }
        const Site& s = a.sites[r];
        const Site& t = b.sites[r];
        const bool same = sameVector(s.N, t.N) && sameVector(s.CA, t.CA) && sameVector(s.C, t.C) &&
                          sameVector(s.CO, t.CO) && sameVector(s.NH, t.NH) && sameVector(s.NC, t.NC) &&
                          sameVector(s.side, t.side) && s.hasCO == t.hasCO && s.hasNH == t.hasNH &&
                          s.hasNC == t.hasNC && s.hasSide == t.hasSide && s.hasO == t.hasO && s.hasHN == t.hasHN &&
                          std::equal(s.O, s.O + 3, t.O) && std::equal(s.HN, s.HN + 3, t.HN);
        if (!same) return r;
    }
    return n;
}

// Returning n means no tail. Codes, atom counts and types must agree for a residue to belong to
// it. The sites are not compared, because score_dopepw checks each pair's term again before it
// takes a value over.
int dopepw_ac::rigidTail(const State& now, const State& kept, int floor) {
    const int n = static_cast<int>(now.codes.size());
    if (static_cast<int>(kept.codes.size()) != n) return n;
    const auto atomsOf = [](const State& s) {
        return [&s](int r) {
            const ScoringAtom* first = s.scoring.data();
            return std::make_pair(first + s.firstScoring[r], first + s.firstScoring[r + 1]);
        };
    };
    return ::rigidTailStart(n, floor, atomsOf(now), atomsOf(kept), [&](int r) {
        if (now.codes[r] != kept.codes[r]) return false;
        const int count = now.firstScoring[r + 1] - now.firstScoring[r];
        if (kept.firstScoring[r + 1] - kept.firstScoring[r] != count) return false;
        for (int k = 0; k < count; ++k)
            if (now.scoring[now.firstScoring[r] + k].type != kept.scoring[kept.firstScoring[r] + k].type) return false;
        return true;
    });
}

int dopepw_ac::score_dopepw(double& energy, bool reuse, const ResidueNeighbours* index) {
    const int n = nres();
    // An index built for another chain length would name the wrong pairs, so it is dropped.
    if (index && index->size() != n) index = nullptr;
    mNear.reset(index, n);
    // Has to precede snapshot, which copies the sites into the state to be compared.
    buildSites();
    // Pairs are kept up to kPairResidues residues; the kept states and the
    // sum run alike either way.
    const bool keep = Cache::keepsPairs(n);
    const State* kept = nullptr;
    State* now = nullptr;
    int shared = 0, tail = n;
    if (keep) {
        snapshot(mFresh);
        mStates.place(mFresh, reuse, n, sharedResidues, rigidTail);
        now = &mStates.current();
        shared = mStates.shared();
        tail = mStates.tail();
        // Set whenever there is a shared prefix or a tail, so the branches below may dereference
        // kept without a test of their own.
        if (shared > 0 || tail < n) kept = &mStates.reference();
    }
    mReused = keep ? mStates.reusedResidues(n) : 0;
    classifyChain(shared, kept ? &kept->bonds : nullptr, index);
    // The classification's count, whatever the kept state spares.
    if (debug) std::printf("Update pairs: %lli\n", update_pair_count());
    if (now) {
        // The bound is the kept pairs of the first shared columns plus all neighbours of the later
        // ones; the arrays are cut to the pairs actually written at the end.
        now->bonds = mBonds;
        // Room for every pair kept or named before the pair loop.
        std::size_t most = kept ? kept->columnStart[static_cast<std::size_t>(shared)] : 0;
        for (int j = shared; j < n; ++j) most += mNear(j).size();
        now->columnStart.resize(static_cast<std::size_t>(n) + 1);
        now->rows.resize(most);
        now->pairs.resize(most);
        now->terms.resize(most);
        now->washes.resize(most);
        now->margins.resize(most);
        now->columns.resize(n);
        now->columnStart[0] = 0;
    }

    energy = 0.0;
    const double reach = maxCutoff();
    std::size_t k = 0;  // the next pair of now
    for (int j = 0; j < n; ++j) {
        double column = 0.0;
        if (j < shared) {
            // Every input of these pairs' sums but their terms is the kept
            // state's: a pair whose term is the same keeps its value, and a
            // column whose pairs all do keeps its sum.
            bool changed = false;
            const std::size_t from = k;
            for (std::size_t e = kept->columnStart[j]; e < kept->columnStart[j + 1]; ++e, ++k) {
                const int i = kept->rows[e];
                std::int8_t term = kept->terms[e], wash = kept->washes[e];
                double value = kept->pairs[e], margin = kept->margins[e];
                // Reach depends on coordinates alone, and those are unchanged here, so a pair out
                // of reach is copied without another test.
                if (term != kOutOfReach) {
                    const int fresh = termOnDemand(i, j, wash);
                    if (fresh != term) {
                        changed = true;
                        term = static_cast<std::int8_t>(fresh);
                        double centresSq = 0.0;
                        // Called only to fill centresSq; its answer is known, as the same atoms
                        // were in reach before.
                        inReach(i, j, reach, centresSq);
                        value = pairSum(i, j, fresh, centresSq, &margin);
                    }
                }
                now->rows[k] = i;
                now->terms[k] = term;
                now->washes[k] = wash;
                now->pairs[k] = value;
                now->margins[k] = margin;
            }
            // A changed column is added up afresh rather than corrected by the difference, so no
            // rounding error builds up over repeated calls.
            if (changed)
                for (std::size_t e = from; e < k; ++e) column += now->pairs[e];
            else
                column = kept->columns[j];
        } else {
            // The kept state's column j, walked alongside for the tail's pairs.
            std::size_t e = kept && j >= tail ? kept->columnStart[j] : 0;
            const std::size_t eEnd = kept && j >= tail ? kept->columnStart[j + 1] : 0;
            for (const int i : mNear(j)) {
                // Relies on the neighbours coming in ascending order: for j = 10 the last i used
                // is 7.
                if (i + 3 > j) break;
                // These defaults are also stored for a pair out of reach, so a later call finds an
                // entry for it with value 0.
                std::int8_t term = kOutOfReach, wash = -1;
                double value = 0.0, centresSq = 0.0, margin = 0.0;
                while (e < eEnd && kept->rows[e] < i) ++e;
                // In the rigid tail, a pair within reach whose term is the
                // kept one and whose atom pairs lay far enough from every
                // distance where their values jump keeps its value: the
                // rigid motion moves its distances by less than kMarginStep,
                // and the margin left shrinks by that at every reuse.
                if (i >= tail && e < eEnd && kept->rows[e] == i && kept->terms[e] != kOutOfReach &&
                    kept->margins[e] > kMarginStep && termOnDemand(i, j, wash) == kept->terms[e]) {
                    term = kept->terms[e];
                    value = kept->pairs[e];
                    // The margin is used up step by step: one of 5.5 steps allows five reuses in a
                    // row, and then the pair is computed anew with a full margin.
                    margin = kept->margins[e] - kMarginStep;
                } else if (inReach(i, j, reach, centresSq)) {
                    term = static_cast<std::int8_t>(termOnDemand(i, j, wash));
                    // Without a state to keep, the null margin spares the distance checks against
                    // the jumps.
                    value = pairSum(i, j, term, centresSq, now ? &margin : nullptr);
                }
                if (now) {
                    now->rows[k] = i;
                    now->terms[k] = term;
                    now->washes[k] = wash;
                    now->pairs[k] = value;
                    now->margins[k] = margin;
                    ++k;
                }
                column += value;
            }
        }
        if (now) {
            now->columns[j] = column;
            now->columnStart[static_cast<std::size_t>(j) + 1] = k;
        }
        energy += column;
    }
    if (now) {
        now->rows.resize(k);
        now->pairs.resize(k);
        now->terms.resize(k);
        now->washes.resize(k);
        now->margins.resize(k);
    }
    return 0;
}

// Swapping with empty vectors gives the memory back, which clear() would not. The tables are
// replaced rather than reset to null so that look-ups stay valid, and the type flags are renewed
// to match them. Cut-offs and coefficients keep their values.
int dopepw_ac::finish_dopepw() {
    for (auto& table : mTables) table = std::make_shared<const DopePWTermTable>(30);
    noteScoringTypes();
    std::vector<const ATOM*>().swap(atoms);
    std::vector<std::uint8_t>().swap(niprop);
    std::vector<int>().swap(mAtomResidue);
    std::vector<Residue>().swap(mResidues);
    std::vector<ScoringAtom>().swap(mScoring);
    std::vector<Site>().swap(mSites);
    std::vector<std::int8_t>().swap(mTerms);
    mStates = Cache();
    mFresh = State();
    mReused = 0;
    mPairs = BackbonePairTables();
    residues = nullptr;
    return 0;
}

// Atom numbers are positions in atoms, while residue numbers are printed counting from 1. Names
// are read through the stored pointers, so the structure must still exist.
void dopepw_ac::print_pair_data(int at1, int at2, std::ostream& out) const {
    if (at1 < 0 || at2 < 0 || at1 >= natoms() || at2 >= natoms() || !residues) return;
    for (int a : {at1, at2})
        out << (*residues)[mAtomResidue[a]].name << ":" << atoms[a]->name << "(" << int(niprop[a]) << ") ";
    out << mAtomResidue[at1] + 1 << " " << mAtomResidue[at2] + 1;
}

// Counts capacity, not size, since that is what is held; niprop and mTerms have one-byte elements
// and need no factor. The tables are reported by tableBytes, and the vectors inside the kept
// states are not included.
std::size_t dopepw_ac::memoryBytes() const {
    return sizeof *this + atoms.capacity() * sizeof(const ATOM*) + niprop.capacity() + sequence.capacity() +
           mAtomResidue.capacity() * sizeof(int) + mResidues.capacity() * sizeof(Residue) +
           mScoring.capacity() * sizeof(ScoringAtom) + mSites.capacity() * sizeof(Site) + mTerms.capacity() +
           mPairs.memoryBytes();
}

// A table shared between terms or with another owner is counted in full each time it is held.
std::size_t dopepw_ac::tableBytes() const {
    std::size_t bytes = 0;
    for (const auto& table : mTables) bytes += table->memoryBytes();
    return bytes;
}
