/*
 * Computes pairwise statistical energies between a molecule and a moved copy of itself, and reads
 * the symmetry, cell and trajectory data that place those copies. Placed coordinates are first
 * snapshotted into x0 with per-atom flags, then a symmetry operator and cell shift turn x0 into
 * the copy xn. The scoring passes hand a visitor to the shared pair scan, one for distance terms
 * and one for orientation terms, and add to the caller's energies. Both depend on the snapshot and
 * the copy being current, so new atom positions mean running the two initcrd steps again before
 * scoring.
 */
#include "potentials/molecule.h"

#include "common/FatalError.h"
#include "common/NumberText.h"
#include "common/TextInput.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <iterator>

OsselMolecule::OsselMolecule() {
    for (int k = 0; k < 3; ++k) syms[0][k][k] = 1.0;
}

// The fifth character of the name, upper-cased, becomes the chain: "1abca" gives 'A'. A '0' there
// or a name of four characters or fewer gives a blank. score1 later replaces this with the first
// entry of chainID.
OsselMolecule::OsselMolecule(const std::string& fn) : OsselProtein(fn) {
    for (int k = 0; k < 3; ++k) syms[0][k][k] = 1.0;
    const char c = fn.size() > 4 ? static_cast<char>(std::toupper(static_cast<unsigned char>(fn[4]))) : ' ';
    chID = c == '0' ? ' ' : c;
}

// The per-atom types, chains and skip list are not emptied here, as initcrd() resizes and refills
// them. The symmetry operators and cell vectors are not touched by this body either.
void OsselMolecule::clear() {
    OsselProtein::clear();
    x0.clear();
    xn.clear();
    xvec0.clear();
    xvec1.clear();
    polar_atm.clear();
    bmiss.clear();
}

// Must run after atoms are loaded or moved and before the copy is built, which reads x0, the box
// and mNextUsable. The box xmin..xmax covers every atom, placed or not.
void OsselMolecule::initcrd() {
    bmiss.resize(natm);
    mType.resize(natm);
    mChain.resize(natm);
    x0.clear();
    for (int i = 0; i < natm; ++i) {
        const OsselAtom& a = atoms[i];
        bmiss[i] = !a.filled();
        // Types past the tables (a template table with hydrogens) take no part.
        mType[i] = a.gettype() < dDFIRETables::kTypes ? a.gettype() : -1;
        mChain[i] = rseq[i] < static_cast<int>(chainID.size()) ? chainID[rseq[i]] : ' ';
        const Xvec x(a.getx());
        x0.push_back(x);
        for (int k = 0; k < 3; ++k) {
            if (i == 0 || x[k] < xmin[k]) xmin[k] = x[k];
            if (i == 0 || x[k] > xmax[k]) xmax[k] = x[k];
        }
    }
    // mNextUsable[i] is the first usable atom at or after i, with natm as the end mark, so a scan
    // can jump over gaps. With four atoms of which 0 and 3 are usable it holds 0, 3, 3, 3, 4.
    // Filling runs backwards because each entry may copy the one after it; an atom is usable
    // exactly when mNextUsable[i] == i.
    mNextUsable.resize(natm + 1);
    mNextUsable[natm] = natm;
    for (int i = natm - 1; i >= 0; --i) mNextUsable[i] = !bmiss[i] && mType[i] >= 0 ? i : mNextUsable[i + 1];
}

// Builds the copy xn = operator * x0 + translation + whole-cell shift, and returns true when it is
// too far away to interact, so true means there is nothing to score.
bool OsselMolecule::initcrd(int isym, int ix, int iy, int iz) {
    if (isym < 0 || isym >= kMaxSymmetry)
        throw FatalError("symmetry operator " + std::to_string(isym) + " outside 0.." +
                         std::to_string(kMaxSymmetry - 1));
    xn.resize(natm);
    Xvec shift;
    for (int k = 0; k < 3; ++k) shift[k] = ix * cvec[0][k] + iy * cvec[1][k] + iz * cvec[2][k];
    const double(&op)[3][4] = syms[isym];
    Xvec lo, hi;
    for (int i = 0; i < natm; ++i) {
        const Xvec& x = x0[i];
        Xvec& y = xn[i];
        for (int k = 0; k < 3; ++k) {
            y[k] = op[k][0] * x.xv + op[k][1] * x.yv + op[k][2] * x.zv + op[k][3] + shift[k];
            if (i == 0 || y[k] < lo[k]) lo[k] = y[k];
            if (i == 0 || y[k] > hi[k]) hi[k] = y[k];
        }
    }
    // A sphere per residue around its usable atoms in the copy, centred on their mean. A residue
    // without any keeps the default Reach, which also avoids dividing by zero.
    mReach.assign(nres, Reach());
    for (int r = 0; r < nres; ++r) {
        Reach& reach = mReach[r];
        int usable = 0;
        for (int i = rstart[r]; i < rstart[r + 1]; ++i)
            if (mNextUsable[i] == i) {
                reach.centre += xn[i];
                ++usable;
            }
        if (usable == 0) continue;
        reach.centre /= usable;
        reach.radius = 0.0;
        for (int i = rstart[r]; i < rstart[r + 1]; ++i)
            if (mNextUsable[i] == i) reach.radius = std::max(reach.radius, (xn[i] - reach.centre).length());
    }
    // A gap wider than Rcut0 along one axis is enough to put every atom pair beyond it. If x0 ends
    // at x = 10 and the copy starts at x = 30, the gap is 20. False does not promise a pair in
    // range, since the boxes can be close while the atoms are not.
    for (int k = 0; k < 3; ++k)
        if (lo[k] - xmax[k] > Rcut0 || xmin[k] - hi[k] > Rcut0) return true;
    return false;
}

// Works on xn, so it must follow the placing of the copy. It fills xvec1 only; xvec0, read through
// the same slot numbers in pairAngles, must already hold the directions of the unmoved molecule.
void OsselMolecule::buildvec(const dDFIRETables& tables) {
    polar_atm.assign(natm, -1);
    xvec1.clear();
    for (int i = 0; i < natm; ++i) {
        if (bmiss[i] || mType[i] < 0 || tables.ispolar[mType[i]] < 0) continue;
        const std::vector<int>& neighbours = atoms[i].getineib();
        if (neighbours.size() > 2) std::fputs("Warning, Error polar atoms", stderr);
        // The normalised sum of the unit vectors toward the bonded neighbours;
        // an unplaced neighbour leaves the atom without a direction (it still
        // takes a slot, holding the zero vector).
        Xvec v;
        // A polar atom with no bonded neighbours counts as complete and gets a slot with the zero
        // vector. The 1e-8 floors likewise turn coincident atoms or cancelling directions into a
        // zero vector instead of a division by zero.
        bool complete = true;
        for (int k : neighbours) {
            if (!atoms[k].filled()) {
                complete = false;
                break;
            }
            const Xvec d = xn[k] - xn[i];
            v += d / std::max(d.length(), 1e-8);
        }
        if (complete) {
            polar_atm[i] = static_cast<int>(xvec1.size());
            v /= std::max(v.length(), 1e-8);
        } else {
            v = Xvec();
        }
        // Pushed even when the direction is incomplete, so that slot numbers depend only on which
        // atoms are usable and polar, not on their neighbours.
        xvec1.push_back(v);
    }
}

// Six equal bins over -1..1, each including its upper edge: 0.0 falls in bin 2 and 0.5 in bin 4.
// Values beyond the range by more than rounding are reported but still land in an end bin. NaN
// would fail every comparison and come out as 5, which is why pairAngles filters it first.
int OsselMolecule::angle2bin(double c) {
    if (std::fabs(c) - 1.0 > 0.00001) std::fprintf(stderr, "Warning, error angle: %f\n", c);
    if (c <= -2.0 / 3.0) return 0;
    if (c <= -1.0 / 3.0) return 1;
    if (c <= 0.0) return 2;
    if (c <= 1.0 / 3.0) return 3;
    if (c <= 2.0 / 3.0) return 4;
    return 5;
}

void OsselMolecule::clearMatrix(ScoreMatrix& m) const {
    if (m.rows == nres && m.cols == nres)
        m.Fill(0.0);
    else
        m.resize(nres, nres);
}

// Cosines are worked out only for atoms that have a direction slot. The sign of u is flipped for
// atom j so that each atom's direction is measured against the line toward its partner.
OsselMolecule::PairAngles OsselMolecule::pairAngles(int i, int j, const Xvec& d, double r) const {
    // A cosine that is not a number (coordinates that are not) has no bin.
    auto bin = [](double c) { return std::isnan(c) ? -1 : angle2bin(c); };
    PairAngles a;
    a.vi = polar_atm[i];
    a.vj = polar_atm[j];
    const Xvec u = d / std::max(r, 1e-8);  // from atom i toward atom j
    if (a.vi >= 0) a.c1 = bin(u * xvec0[a.vi]);
    if (a.vj >= 0) a.c2 = bin(-u * xvec1[a.vj]);
    if (a.vi >= 0 && a.vj >= 0) a.c3 = bin(xvec0[a.vi] * xvec1[a.vj]);
    return a;
}

namespace {

// The energy of a cosine bin; a cosine without a bin contributes 0.
float orientationEnergy(const float* cell, int bin) { return bin < 0 ? 0.0f : cell[bin]; }

}  // namespace

// Adds to E[0] without zeroing it, so the caller sets the starting value and can sum over several
// copies.
void OsselMolecule::score1(double* E, int start, const dDFIRETables& tables) {
    if (nres == 0) return;  // no atom, no pair
    // A start above 0 relies on pair energies saved by an earlier pass, so without
    // keepPairEnergies everything is computed afresh. The matrix is cleared only for a full pass;
    // a partial one still needs its old entries.
    if (!keepPairEnergies) start = 0;
    if (start <= 0 && keepPairEnergies) clearMatrix(res_energy);
    chID = chainID.empty() ? ' ' : chainID[0];
    struct Visitor {
        OsselMolecule& m;
        const dDFIRETables& t;
        double* E;
        bool wanted(int, int) const { return true; }
        void stored(int, int, int ri, int rj) { E[0] += m.res_energy(ri, rj); }
        void accepted(int i, int j, int ri, int rj, const Xvec&, double r) {
            const double e = t.distance(t.iskind[m.mType[i]], t.iskind[m.mType[j]], distanceBin(r));
            if (m.keepPairEnergies) m.res_energy(ri, rj) = e;
            E[0] += e;
        }
    } v{*this, tables, E};
    scanPairs(distanceScan(), start, v);
}

// Adds to three sums: E[0] for pairs with one polar atom, E[1] for the atom-direction terms of
// polar pairs and E[2] for their direction-direction term. The caller zeroes them.
void OsselMolecule::score2(double* E, int start, const dDFIRETables& tables) {
    if (nres == 0) return;
    if (!keepPairEnergies) start = 0;
    if (start <= 0 && keepPairEnergies) {
        clearMatrix(res_energy1i);
        clearMatrix(res_energy1j);
        clearMatrix(res_energy2);
    }
    // Has to come before the scan, because wanted() and stored() decide by polar_atm.
    buildvec(tables);
    struct Visitor {
        OsselMolecule& m;
        const dDFIRETables& t;
        double* E;
        bool wanted(int i, int j) const { return m.polar_atm[i] >= 0 || m.polar_atm[j] >= 0; }
        void stored(int i, int j, int ri, int rj) {
            add(m.polar_atm[i] >= 0, m.polar_atm[j] >= 0, m.res_energy1i(ri, rj), m.res_energy1j(ri, rj),
                m.res_energy2(ri, rj));
        }
        void accepted(int i, int j, int ri, int rj, const Xvec& d, double r) {
            const PairAngles a = m.pairAngles(i, j, d, r);
            const int ti = m.mType[i], tj = m.mType[j];
            const int b = distanceBin(r);
            double e1i = 0.0, e1j = 0.0, e2 = 0.0;
            if (a.vi >= 0) e1i = orientationEnergy(t.av(t.ispolar[ti], t.iskind[tj], b), a.c1);
            if (a.vj >= 0) e1j = orientationEnergy(t.av(t.ispolar[tj], t.iskind[ti], b), a.c2);
            if (a.vi >= 0 && a.vj >= 0) e2 = orientationEnergy(t.vv(t.ispolar[ti], t.ispolar[tj], b), a.c3);
            if (m.keepPairEnergies) {
                if (a.vi >= 0) m.res_energy1i(ri, rj) = e1i;
                if (a.vj >= 0) m.res_energy1j(ri, rj) = e1j;
                if (a.vi >= 0 && a.vj >= 0) m.res_energy2(ri, rj) = e2;
            }
            add(a.vi >= 0, a.vj >= 0, e1i, e1j, e2);
        }
        // The last branch takes atom j to be the polar one, which holds because wanted() asks for
        // at least one. For two polar atoms with e1i = -0.2, e1j = -0.1 and e2 = 0.05, E[1]
        // changes by -0.3 and E[2] by 0.05.
        void add(bool polarI, bool polarJ, double e1i, double e1j, double e2) {
            if (polarI && polarJ) {
                E[1] += e1i + e1j;
                E[2] += e2;
            } else if (polarI) {
                E[0] += e1i;
            } else {
                E[0] += e1j;
            }
        }
    } v{*this, tables, E};
    scanPairs(orientationScan(), start, v);
}

namespace {

// Reads up to n numbers from text into out; the count read.
int readNumbers(const char* text, double* out, int n) {
    int k = 0;
    for (const char* p = text; k < n; ++k) {
        std::size_t read = 0;
        out[k] = leadingDouble(p, &read);
        if (read == 0) break;
        p += read;
    }
    return k;
}

const char* from(const std::string& line, std::size_t index) { return line.size() > index ? line.c_str() + index : ""; }

}  // namespace

// Reads header lines up to the first ATOM record, taking symmetry operators and the unit cell. If
// no operator is found, syms[0] keeps its earlier contents although nsym is 0.
void OsselMolecule::initReplica(std::istream& in, const std::string& source) {
    nsym = 0;
    double cell[6] = {0, 0, 0, 0, 0, 0};
    bool haveCell = false;
    bool cellCounted = false;
    bool tooMany = false;
    std::string line;
    for (std::streampos at = in.tellg(); readLine(in, line); at = in.tellg()) {
        if (line.compare(0, 5, "ATOM ") == 0) {
            // Steps back to the start of the ATOM line so that the next reader sees it, which
            // needs a seekable stream. The state is cleared first because a stream marked as
            // failed would not seek.
            in.clear();
            in.seekg(at);
            break;
        }
        if (line.size() > 13 && line.compare(13, 6, "SMTRY1") == 0) {
            // The numbers start at index 23, past the label and the operator's serial number. The
            // second and third rows are taken from the next two lines without checking their
            // labels.
            double rows[3][4] = {};
            readNumbers(from(line, 23), rows[0], 4);
            for (int k = 1; k < 3 && readLine(in, line); ++k) readNumbers(from(line, 23), rows[k], 4);
            if (nsym == kMaxSymmetry) {
                if (!tooMany) std::fprintf(stderr, "%s: more than %d symmetry operators; the rest are ignored\n",
                                           source.c_str(), kMaxSymmetry);
                tooMany = true;
                continue;
            }
            for (int k = 0; k < 3; ++k) std::copy(std::begin(rows[k]), std::end(rows[k]), syms[nsym][k]);
            ++nsym;
        } else if (line.compare(0, 6, "CRYST1") == 0) {
            haveCell = readNumbers(from(line, 7), cell, 6) == 6;
            const int expected = static_cast<int>(std::strtol(from(line, 66), nullptr, 10));
            if (expected >= 1) cellCounted = true;
            // Compares with the operators read so far, so the count is meaningful only when the
            // SMTRY lines precede CRYST1, as they do in PDB order. A mismatch only prints a
            // warning.
            if (expected != nsym) std::printf("Warning, diff symt: %d %d\n", expected, nsym);
        }
    }
    if (!cellCounted) std::fputs("Warning, No CRYST dat found", stdout);
    if (nsym == 0) std::fputs("Warning, No SYMTRY", stdout);
    // Without a cell there is nothing to shift by: cvec stays zero.
    if (!haveCell) return;
    const double rad = std::acos(-1.0) / 180.0;
    const double ca = std::cos(cell[3] * rad), cb = std::cos(cell[4] * rad), cg = std::cos(cell[5] * rad),
                 sg = std::sin(cell[5] * rad);
    const double mid = (ca - cb * cg) / sg;
    // Rows are the cell axes as unit vectors: a along x, b in the xy plane, c completing the cell.
    // Edges 10, 20, 30 with right angles give, up to rounding, (10,0,0), (0,20,0) and (0,0,30).
    const double rows[3][3] = {{1, 0, 0}, {cg, sg, 0}, {cb, mid, std::sqrt(1 - cb * cb - mid * mid)}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            cvec[r][k] = rows[r][k] * cell[r];
            // Catches a zero sine and angles that cannot form a cell, where the square root is of
            // a negative number. All of cvec is then zeroed, since earlier entries may already be
            // written.
            if (!std::isfinite(cvec[r][k])) {
                std::fprintf(stderr, "%s: the CRYST1 cell is degenerate; no cell shifts\n", source.c_str());
                for (auto& v : cvec) std::fill(std::begin(v), std::end(v), 0.0);
                return;
            }
        }
}

namespace {

// One little-endian 32-bit signed integer; false at the end of the stream.
bool readInt32(std::istream& in, std::int32_t& value, bool& partial) {
    // Bytes are combined as unsigned values, so the result does not depend on the host's byte
    // order. partial lets the caller tell a truncated number from a normal end of stream.
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    partial = in.gcount() > 0 && in.gcount() < 4;
    if (in.gcount() != 4) return false;
    value = static_cast<std::int32_t>(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                      std::uint32_t(b[3]) << 24);
    return true;
}

}  // namespace

// Reads one frame: a count, then that many coordinate triples. False means the end of the stream
// or a count that fits neither layout; a truncated frame throws, leaving the atoms read so far
// already moved.
bool OsselMolecule::rdtrj(std::istream& in) {
    std::int32_t n = 0;
    bool partial = false;
    if (!readInt32(in, n, partial)) {
        if (partial || in.bad()) throw FatalError("Error traj file");
        return false;
    }
    if (n < 0) throw FatalError("Error traj file");
    const int records = static_cast<int>(pdbidx.size());
    // One triple per pdbidx entry takes precedence over the packed layout. With pdbidx {0, -1, 1}
    // and natm = 2, three triples go to atom 0, nowhere and atom 1, while two triples go to atoms
    // 0 and 1.
    const bool perRecord = n == records;
    const bool packed = !perRecord && (n == natm || n == natm + 1);
    std::size_t next = 0;  // the next pdbidx entry a packed triple goes to
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t v[3];
        for (std::int32_t& c : v)
            if (!readInt32(in, c, partial)) throw FatalError("Error traj file");
        int target = -1;
        if (perRecord) {
            target = pdbidx[k];
        } else if (packed) {
            while (next < pdbidx.size() && pdbidx[next] < 0) ++next;
            if (next < pdbidx.size()) target = pdbidx[next++];
        }
        // Triples without a target are still read in full, which keeps the stream at the start of
        // the next frame even when the count does not fit.
        if (target < 0) continue;
        // Stored integers are thousandths of a coordinate unit: 12345 becomes 12.345.
        atoms[target].setx(v[0] / 1000.0, v[1] / 1000.0, v[2] / 1000.0);
        atoms[target].setfilled(true);
    }
    if (perRecord || packed) return true;
    std::fprintf(stderr, "different number of atoms: %d %d %d\n", natm, n, records);
    return false;
}
