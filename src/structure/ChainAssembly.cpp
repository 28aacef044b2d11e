/*
 * Turns a Cα trace into full residues and redoes only what a changed trace affects. update keeps
 * the leading residues that still hold, copies further ones from a reference chain if that agrees
 * with the trace for longer, and computes the rest in two passes. placeResidue stores the BBQ
 * atoms of a residue in its site; completeResidue then builds the atom list from that site and the
 * one before. Sequence, table generation and mValid together decide whether earlier results may be
 * reused.
 */
#include "structure/ChainAssembly.h"

#include <algorithm>
#include <cstring>

#include "structure/BackboneAssembler.h"
#include "structure/RamaTypology.h"
#include "structure/TorsionHelpers.h"

namespace {

typedef BALL::Vector3 Vector3;
typedef BBQ::Point Point;

// Bit for bit, so that -0 and 0 differ and a NaN equals itself: the same
// bits in give the same residue out.
bool sameBits(const Vector3& a, const Vector3& b) {
    static_assert(sizeof(Vector3) == 3 * sizeof(std::uint32_t), "three floats");
    std::uint32_t u[3], v[3];
    std::memcpy(u, &a, sizeof u);
    std::memcpy(v, &b, sizeof v);
    return u[0] == v[0] && u[1] == v[1] && u[2] == v[2];
}

// The constructions from neighbouring atoms take float vectors and so see rounded BBQ points,
// while setPosition is handed the unrounded ones.
Vector3 single(const Point& p) {
    return Vector3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
}

Point widened(const Vector3& v) { return {v.x, v.y, v.z}; }

// a + b - c: the virtual Cα beyond a chain end.
Point beyond(const Point& a, const Point& b, const Point& c) {
    // For points at 0, 3.8 and 7.6 on a line this gives 0 + 3.8 - 7.6 = -3.8, one step before the
    // first.
    return {a[0] + b[0] - c[0], a[1] + b[1] - c[1], a[2] + b[2] - c[2]};
}

// Position in the atom list of the atom bit of a residue holding layout.
int slot(std::uint8_t layout, std::uint8_t bit) {
    // Atoms lie in ascending bit order, so the set bits below give the index. With CA, C, O and N
    // present but no CB, the layout is 29; N is bit 16, 29 & 15 = 13 has three bits set, and N is
    // at index 3.
    return __builtin_popcount(static_cast<unsigned>(layout & (bit - 1)));
}

void setPosition(ATOM& a, double x, double y, double z) {
    a.x = x;
    a.y = y;
    a.z = z;
}

void setPosition(ATOM& a, const Point& p) { setPosition(a, p[0], p[1], p[2]); }

// The first residue whose Cα neighbourhood reaches past a shared prefix.
std::size_t firstChanged(std::size_t shared, std::size_t n) {
    if (shared >= n) return n;
    // Placing residue i reads Cα up to i + 2, so with 10 shared positions residue 8 is the first
    // to see the changed one.
    return shared > 2 ? shared - 2 : 0;
}

}  // namespace

std::size_t ChainAssembly::sharedPrefix(const std::string& seq, const std::vector<Vector3>& trace,
                                        unsigned tablesGeneration) const {
    // mValid also vouches that mTrace holds a point per residue. A trace longer than the sequence
    // is accepted and its surplus ignored.
    if (!mValid || tablesGeneration != mGeneration || seq != mSequence || trace.size() < seq.size()) return 0;
    const std::size_t n = seq.size();
    std::size_t i = 0;
    while (i < n && sameBits(trace[i], mTrace[i])) ++i;
    return i;
}

void ChainAssembly::resetFor(const BackboneAssembler& tables, const std::string& seq) {
    const std::size_t n = seq.size();
    mSequence = seq;
    mGeneration = tables.tablesGeneration();
    mTrace.clear();
    mResidues.assign(n, RESIDUE());
    mKinds.assign(n, Kind());
    // Sites and residues are reset together, because shape trusts the layout in a site to describe
    // the residue's atom list.
    mSites.assign(n, Site());
    const mapSideChainCenter& centres = tables.sideChainCenters();
    // Names, numbers and table entries depend on the sequence and the tables, not on the trace, so
    // later updates reuse them.
    for (std::size_t i = 0; i < n; ++i) {
        RESIDUE& r = mResidues[i];
        r.name = BackboneAssembler::residueName(seq[i]);
        r.seq = static_cast<int>(i);
        Kind& k = mKinds[i];
        k.glycine = r.name == "GLY";
        k.proline = r.name == "PRO";
        const auto entry = centres.find(r.name);
        k.hasCentre = !k.glycine && entry != centres.end();
        if (k.hasCentre) k.centre = entry->second;
    }
}

void ChainAssembly::update(BackboneAssembler& tables, const std::string& seq, const std::vector<Vector3>& trace,
                           const ChainAssembly* reference) {
    const std::size_t n = seq.size();
    const unsigned generation = tables.tablesGeneration();
    std::size_t keep = firstChanged(sharedPrefix(seq, trace, generation), n);
    const std::size_t copy =
        reference != nullptr ? firstChanged(reference->sharedPrefix(seq, trace, generation), n) : 0;
    // A keep of 0 is no reason to reset by itself: a move of one of the first three Cα gives it
    // too, and names, entries and atom lists then still fit.
    if (keep == 0 && (!mValid || generation != mGeneration || seq != mSequence)) resetFor(tables, seq);
    mValid = false;  // until every residue is in place

    // With keep 4 and copy 9, residues 4 to 8 are copied and placing starts at 9; with copy no
    // larger than keep the loop does nothing.
    for (std::size_t i = keep; i < copy; ++i) copyResidue(*reference, i);
    const std::size_t fresh = std::max(keep, copy);
    // Has to precede placeResidue, which reads mTrace. The caller must supply at least n points.
    mTrace.assign(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(n));
    BBQ& bbq = *tables.bbq();
    for (std::size_t i = fresh; i < n; ++i) placeResidue(bbq, i);
    // Residue fresh also reads the site before it, which was kept or copied and already fits the
    // new trace.
    for (std::size_t i = fresh; i < n; ++i) completeResidue(tables, i);
    mValid = true;
}

void ChainAssembly::copyResidue(const ChainAssembly& from, std::size_t i) {
    RESIDUE& to = mResidues[i];
    const RESIDUE& source = from.mResidues[i];
    // Equal layouts mean the same atoms in the same order, so positions suffice; name and number
    // agree because both chains hold the same sequence.
    if (mSites[i].layout == from.mSites[i].layout) {
        for (std::size_t a = 0; a < to.arrAtoms.size(); ++a) {
            const ATOM& s = source.arrAtoms[a];
            setPosition(to.arrAtoms[a], s.x, s.y, s.z);
        }
        to.phi = source.phi;
        to.psi = source.psi;
        to.ramaBasin = source.ramaBasin;
    } else {
        to = source;  // another atom set: rare, and the only copy that allocates
    }
    // Needed in both cases, since completing the next residue reads C and nextN from this site.
    mSites[i] = from.mSites[i];
}

void ChainAssembly::placeResidue(BBQ& bbq, std::size_t i) {
    const std::size_t n = mSequence.size();
    Site& site = mSites[i];
    // Cleared first, so a chain of fewer than three residues, too short for the quadrilateral,
    // counts as not placed.
    site.placed = false;
    // The quadrilateral of BBQ::getSeg, with virtual Cα beyond the chain ends.
    if (n < 3) return;
    auto ca = [&](std::size_t k) { return widened(mTrace[k]); };
    Point s[4];
    if (i == 0) {
        s[1] = ca(0);
        s[2] = ca(1);
        s[3] = ca(2);
        s[0] = beyond(s[1], s[2], s[3]);
    } else if (i == n - 1) {
        s[0] = ca(n - 2);
        s[1] = ca(n - 1);
        s[3] = beyond(ca(n - 3), s[0], s[1]);
        s[2] = s[3];
    } else if (i == n - 2) {
        s[0] = ca(n - 3);
        s[1] = ca(n - 2);
        s[2] = ca(n - 1);
        s[3] = beyond(s[2], s[1], s[0]);
    } else {
        // Residue i sits at s[1]: residue 5 takes Cα 4, 5, 6 and 7. This case first occurs in a
        // chain of four.
        for (int k = 0; k < 4; ++k) s[k] = ca(i - 1 + static_cast<std::size_t>(k));
    }
    site.placed = bbq.place(s, site.at);
}

void ChainAssembly::completeResidue(const BackboneAssembler& tables, std::size_t i) {
    const std::size_t n = mSequence.size();
    const Kind& kind = mKinds[i];
    const Site& site = mSites[i];
    const Site* before = i > 0 ? &mSites[i - 1] : nullptr;
    const Vector3& ca = mTrace[i];

    // The atoms GetConformation leaves in the residue, and their positions.
    std::uint8_t layout = kCA;
    // A glycine has this slot even when BBQ placed nothing: an unnamed atom, created with zeros
    // and never given a position here.
    if (kind.glycine || site.placed) layout |= kSlot;
    if (site.placed) layout |= kC | kO;
    double nx = 0, ny = 0, nz = 0, hx = 0, hy = 0, hz = 0;
    Vector3 sg;
    int phi = 0, psi = 0;
    bool torsions = false;
    if (i == 0) {
        // No earlier residue supplies this N, so it is built from the residue's own C and CB,
        // which rules out glycine.
        if (!kind.glycine && site.placed &&
            BackboneAssembler::ConstructTerminalN(single(site.at.C), single(site.at.CB), ca, nx, ny, nz))
            layout |= kN;
    } else if (before->placed) {
        // The N of residue i comes from the site of i - 1, so a residue that could not be placed
        // also costs its successor N, HN and both torsions.
        layout |= kN;
        nx = before->at.nextN[0];
        ny = before->at.nextN[1];
        nz = before->at.nextN[2];
    }
    if (i > 0 && i + 1 < n) {
        // The ring nitrogen of proline carries no amide hydrogen.
        if (!kind.proline && before->placed &&
            BackboneAssembler::ConstructNH(single(before->at.C), single(before->at.nextN), ca, hx, hy, hz))
            layout |= kHN;
        if (kind.hasCentre && BackboneAssembler::placeSideChainCentre(mTrace[i - 1], ca, mTrace[i + 1],
                                                                        kind.centre, sg))
            layout |= kSG;
        // phi runs over C of i - 1, N, CA and C, psi over N, CA, C and N of i + 1, so both sites
        // must be placed.
        if (before->placed && site.placed) {
            const std::pair<int, int> t = backboneTorsions(single(before->at.C), single(before->at.nextN), ca,
                                                           single(site.at.C), single(site.at.nextN));
            phi = t.first;
            psi = t.second;
            torsions = true;
        }
    }

    // Must come before the atoms are indexed, because slot counts in layout and the list has to
    // match it.
    shape(i, layout);
    RESIDUE& r = mResidues[i];
    std::vector<ATOM>& atoms = r.arrAtoms;
    // CA is the lowest bit and set in every layout, hence index 0.
    setPosition(atoms[0], ca.x, ca.y, ca.z);
    if (site.placed) {
        if (!kind.glycine) setPosition(atoms[slot(layout, kSlot)], site.at.CB);
        setPosition(atoms[slot(layout, kC)], site.at.C);
        setPosition(atoms[slot(layout, kO)], site.at.O);
    }
    if (layout & kN) setPosition(atoms[slot(layout, kN)], nx, ny, nz);
    if (layout & kHN) setPosition(atoms[slot(layout, kHN)], hx, hy, hz);
    if (layout & kSG) setPosition(atoms[slot(layout, kSG)], sg.x, sg.y, sg.z);
    r.phi = phi;
    r.psi = psi;
    // Undefined torsions are stored as 0 and 0, which could also be real angles, so the flag and
    // not the values decides about the lookup.
    r.ramaBasin = torsions ? tables.ramaTypology()->PhiPsiToRBasin(r.phi, r.psi) : 0;
}

void ChainAssembly::shape(std::size_t i, std::uint8_t layout) {
    Site& site = mSites[i];
    // The usual case: the existing list fits, and the caller just overwrites positions without
    // allocating.
    if (site.layout == layout) return;
    RESIDUE& r = mResidues[i];
    r.arrAtoms.clear();
    r.atom_map.clear();
    // The index of a name is its bit number, and slot relies on this order.
    static const char* const names[] = {"CA", "CB", "C", "O", "N", "HN", "SG"};
    for (int b = 0; b < 7; ++b) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << b);
        if (!(layout & bit)) continue;
        const bool nameless = bit == kSlot && mKinds[i].glycine;
        r.addAtom(makeAtom(nameless ? "" : names[b], 0, 0, 0));
    }
    site.layout = layout;
}
