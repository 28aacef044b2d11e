// OsselMolecule: the all-atom protein on which the dDFIRE energy is summed:
// coordinate copies, direction vectors of polar atoms, crystal symmetry, and
// the pair sums of the distance and orientation terms. Yang & Zhou, Proteins
// 72 (2008) 793.
#pragma once

#include "common/ScoreMatrix.h"
#include "potentials/Xvec.h"
#include "potentials/dDFIRETables.h"
#include "potentials/protein.h"

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <string>
#include <vector>

class OsselMolecule : public OsselProtein {
public:
    static constexpr int kMaxSymmetry = 100;

    OsselMolecule();
    // Reads the PDB file; its fifth character names the first-partner chain
    // ('0' for blank).
    explicit OsselMolecule(const std::string& fn);

    // Empties the molecule for a new set of residues, keeping allocations.
    void clear();

    // bmiss, x0 and the bounding box from the atoms.
    void initcrd();
    // xn = the copy made by operator isym and cell shift (ix, iy, iz); true
    // when that copy lies too far from the molecule to interact.
    bool initcrd(int isym, int ix, int iy, int iz);
    // Direction vectors of the polar atoms from xn into xvec1 and polar_atm.
    void buildvec(const dDFIRETables& tables);
    // Cosine bin 0..5 (thresholds -2/3, -1/3, 0, 1/3, 2/3).
    static int angle2bin(double c);

    // Adds the distance energy to E[0].
    void score1(double* E, int start, const dDFIRETables& tables);
    // Adds the one-polar, polar-polar one-sided and polar-polar relative
    // orientation energies to E[0], E[1], E[2].
    void score2(double* E, int start, const dDFIRETables& tables);

    // Crystal cell and symmetry operators from CRYST1 and SMTRY records.
    void initReplica(std::istream& in, const std::string& source);
    // One frame of a binary trajectory (little-endian 32-bit integers: the
    // count, then x, y, z in thousandths of an angstrom); true when applied.
    bool rdtrj(std::istream& in);

    // The pair selection the two sums share. For each first partner i (an
    // atom of chain chID) and each atom j, a pair is visited as
    //   wanted(i, j)                          false: not a pair of this sum
    //   stored(i, j, ri, rj)                  a residue below start: reuse
    //   accepted(i, j, ri, rj, d, r)          d = xn[j] - x0[i], r = |d|
    // Inside one chain a pair counts once (j > i when higherIndex, else
    // j < i), never within a residue; atoms without coordinates or type take
    // no part. Past a far atom the rest of its residue is skipped.
    struct PairScan {
        bool higherIndex;
        double axisLimit;  // early rejection on one coordinate difference
        double farLimit;   // beyond it the rest of the residue is skipped
        double rmax;       // accepted when r < rmax
    };
    template <class Visitor>
    void scanPairs(const PairScan& scan, int start, Visitor& v) const;
    // The selections of the distance sum (r below Rcut - 0.25) and of the
    // orientation sums (r below 15, the last distance bin).
    PairScan distanceScan() const { return PairScan{true, Rcut0, Rcut0 + 10.0, std::min(Rcut0, Rcut - 0.25)}; }
    PairScan orientationScan() const { return PairScan{false, Rcut0 + 0.5, Rcut0 + 10.5, std::min(Rcut0, 15.0)}; }

    // The orientation of an accepted pair (i the first partner, d from i to
    // j): the direction indices of both atoms (-1 for none) and the cosine
    // bins of i's direction against i->j, of j's against j->i and of the two
    // directions (-1 where a cosine is not a number).
    struct PairAngles {
        int vi = -1, vj = -1;
        int c1 = -1, c2 = -1, c3 = -1;
    };
    PairAngles pairAngles(int i, int j, const Xvec& d, double r) const;
    // The template type the sums see for atom i: -1 when it takes no part.
    int scanType(int i) const { return mType[i]; }
    // Distance bin of 0.5 A.
    static int distanceBin(double r) { return static_cast<int>(2.0 * r); }

    int chID = ' ';
    int nsym = 0;
    double syms[kMaxSymmetry][3][4] = {};
    double cvec[3][3] = {};
    Xvec xmax, xmin;
    std::vector<Xvec> x0;
    std::vector<Xvec> xn;
    std::vector<Xvec> xvec0;
    std::vector<Xvec> xvec1;
    std::vector<int> polar_atm;
    std::vector<char> bmiss;
    double Rcut0 = 15.0;
    double Rcut = 15.0;
    double dRcut = 0.5;
    // Keep every residue pair's last atom-pair energies in the matrices below,
    // for scoring again from a later residue on. Without them every scoring
    // is of the whole molecule, and no matrix is sized or written.
    bool keepPairEnergies = true;
    ScoreMatrix res_energy;
    ScoreMatrix res_energy1i;
    ScoreMatrix res_energy1j;
    ScoreMatrix res_energy2;

private:
    // Zero-filled residue-by-residue matrix, reused when the size holds.
    void clearMatrix(ScoreMatrix& m) const;

    // Per atom, refreshed by initcrd(): template type, chain identifier, and
    // the first atom at or after it that has coordinates and a type (natm
    // when none has).
    std::vector<int> mType;
    std::vector<int> mChain;
    std::vector<int> mNextUsable;
    // Per residue, refreshed by initcrd(isym, ...): the centre of its usable
    // atoms in xn and their largest distance from it (-1 without any).
    struct Reach {
        Xvec centre;
        double radius = -1.0;
    };
    std::vector<Reach> mReach;
};

template <class Visitor>
void OsselMolecule::scanPairs(const PairScan& scan, int start, Visitor& v) const {
    if (nres == 0) return;
    // One chain and no reused entries: the pairs of the wrong index order
    // need not be walked, they would all be excluded.
    bool oneChain = start <= 0;
    for (std::size_t r = 1; oneChain && r < chainID.size(); ++r) oneChain = chainID[r] == chainID[0];
    for (int i = 0; i < natm; ++i) {
        if (mChain[i] != chID || bmiss[i] || mType[i] < 0) continue;
        const int ri = rseq[i];
        const Xvec& xi = x0[i];
        int skipResidue = -1;
        int reachChecked = -1;
        const int jBegin = oneChain && scan.higherIndex ? i + 1 : 0;
        const int jEnd = oneChain && !scan.higherIndex ? i : natm;
        for (int j = jBegin; j < jEnd; ++j) {
            // Atoms without coordinates or type only reset the shortcut (when
            // the sum wants them at all); with no reused entries they can be
            // stepped over together.
            if (start <= 0 && mNextUsable[j] != j) {
                if (v.wanted(i, j)) skipResidue = -1;
                j = mNextUsable[j];
                if (j >= jEnd) break;
            }
            const int rj = rseq[j];
            // A residue wholly out of reach holds no pair to accept, and the
            // shortcut starts afresh at the next residue: step over it.
            if (start <= 0 && rj != reachChecked) {
                reachChecked = rj;
                if (!(mReach[rj].radius >= 0.0) ||
                    (mReach[rj].centre - xi).length() - mReach[rj].radius > scan.rmax + 1e-6) {
                    j = rstart[rj + 1] - 1;
                    continue;
                }
            }
            if (!v.wanted(i, j)) continue;
            if (ri < start || rj < start) {
                v.stored(i, j, ri, rj);
                continue;
            }
            if (bmiss[j] || mType[j] < 0 ||
                (mChain[j] == mChain[i] && (ri == rj || (scan.higherIndex ? j < i : j > i)))) {
                skipResidue = -1;
                continue;
            }
            if (rj == skipResidue) continue;
            skipResidue = -1;
            const Xvec d = xn[j] - xi;
            bool rejected = false;
            for (int k = 0; k < 3 && !rejected; ++k) {
                const double dk = std::fabs(d[k]);
                if (dk > scan.axisLimit) {
                    rejected = true;
                    if (dk > scan.farLimit) skipResidue = rj;
                }
            }
            if (rejected) continue;
            const double r = std::sqrt(d * d);
            if (!(r < scan.rmax)) {
                if (r > scan.farLimit) skipResidue = rj;
                continue;
            }
            v.accepted(i, j, ri, rj, d, r);
        }
    }
}
