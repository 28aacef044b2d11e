// Rebuilding the atoms an OsselProtein lacks from template coordinates:
// references along the bonds, internal coordinates measured on the template
// residues, placement in index order.
#include "potentials/protein.h"

#include "potentials/OsselDiagnostics.h"
#include "potentials/restype.h"

#include <cstdio>

const Protpl& OsselProtein::templates() {
    if (!aatpl) aatpl = std::make_shared<const Protpl>();
    return *aatpl;
}

void OsselProtein::initAtomint(int i0) {
    const auto neighbour = [this](int atom, std::size_t k) {
        const std::vector<int>& n = atoms[atom].getineib();
        return k < n.size() ? n[k] : -1;
    };
    // Lists are ascending: the first neighbour is the earliest.
    int a = neighbour(i0, 0);
    if (rnam[rseq[i0]] == "PRO" && atoms[i0].getname() == "CD") a = findatom(rseq[i0], "CG");  // close the ring at CG
    int iz[4] = {-1, -1, -1, 0};
    if (a >= 0 && a < i0) {
        iz[0] = a;
        const int b = neighbour(a, 0);
        if (b >= 0 && b < i0) {
            iz[1] = b;
            const int second = neighbour(a, 1);
            if (second >= 0 && second < i0) {
                iz[2] = second;
                iz[3] = 1;
            } else {
                int c = neighbour(b, 0);
                if (c == a) {
                    c = neighbour(b, 1);
                    if (c >= a) c = -1;
                }
                iz[2] = c;
            }
        }
    }
    atoms[i0].setint(iz);
}

void OsselProtein::initAtomzcrd0(int i0) {
    const Protpl& tpl = templates();
    OsselAtom& atom = atoms[i0];
    const int* iz = atom.getint();
    const int r = rseq[i0];
    int idx[4] = {-1, -1, -1, -1};
    if (iz[2] < 0 || rseq[iz[2]] == r) {
        const std::string& rn = rnam[r];
        idx[0] = tpl.findatom_tpl(rn, atom.getname());
        for (int k = 0; k < 3; ++k)
            if (iz[k] >= 0) idx[k + 1] = tpl.findatom_tpl(rn, atoms[iz[k]].getname());
    } else {
        // Across the peptide bond: this residue as the cysteine, the one before
        // as the alanine.
        idx[0] = tpl.findatom_tpl("CYS", atom.getname());
        for (int k = 0; k < 2; ++k)
            idx[k + 1] = tpl.findatom_tpl(rseq[iz[k]] == r ? "CYS" : "ALA", atoms[iz[k]].getname());
        idx[3] = tpl.findatom_tpl("ALA", atoms[iz[2]].getname());
    }
    int chiral = iz[3];
    double ag[3] = {atom.getzcrd()[0], atom.getzcrd()[1], atom.getzcrd()[2]};
    tpl.calint_tpl(idx, chiral, ag);
    atom.setzcrd(ag);
    // The atom goes on the template's side of its references; a flag left at
    // 1 would put every such atom on one side, the wrong one for half of them.
    const int placed[4] = {iz[0], iz[1], iz[2], chiral};
    atom.setint(placed);
}

bool OsselProtein::refill() {
    initneib();
    for (int i = 0; i < natm; ++i) {
        if (atoms[i].filled()) continue;
        if (atoms[i].getineib().empty()) {
            // Nothing ties it to the chain: the origin would be a made-up place.
            std::fprintf(stderr, "Fail to place atom: %d %s (no bonded neighbour)\n", i,
                         atoms[i].getname().c_str());
            return false;
        }
        initAtomint(i);
        initAtomzcrd0(i);
        if (!atoms[i].xyzatm1(atoms)) return false;
    }
    return true;
}

bool OsselProtein::addCB_GLY(int ir) {
    if (ir < 0 || ir >= nres || rnam[ir] != "GLY") {
        char message[64];
        std::snprintf(message, sizeof message, "not GLY: %d %s", ir,
                      ir >= 0 && ir < nres ? rnam[ir].c_str() : "");
        die(message);
    }
    const int ca = findatom(ir, "CA"), n = findatom(ir, "N"), c = findatom(ir, "C"), o = findatom(ir, "O");
    insertAtoms(o + 1, 1);
    OsselAtom& cb = atoms[o + 1];
    cb.setname("CB", -1);
    const Protpl& tpl = templates();
    const int idx[4] = {tpl.findatom_tpl("ALA", "CB"), tpl.findatom_tpl("ALA", "CA"), tpl.findatom_tpl("ALA", "N"),
                        tpl.findatom_tpl("ALA", "C")};
    // The second bond angle towards C with the template's side: independent
    // of the glycine's own torsions.
    int chiral = 1;
    double ag[3] = {0.0, 0.0, 0.0};
    tpl.calint_tpl(idx, chiral, ag);
    const int iz[4] = {ca, n, c, chiral};
    cb.setint(iz);
    cb.setzcrd(ag);
    return cb.xyzatm1(atoms);
}

int OsselProtein::getReschi(int ir, int* idx) const {
    const std::string& rn = rnam[ir];
    const int limit = rn == "PHE" || rn == "TYR" || rn == "TRP" || rn == "HIS" ? 2 : 4;
    int count = 0;
    for (int i = rstart[ir] + 5; i < rstart[ir + 1] && count < limit; ++i)
        if (atoms[i].getint()[3] == 0) idx[count++] = i;
    return count;
}

void OsselProtein::insertAtoms(int idx, int na) {
    if (idx < 1 || na < 1 || idx > natm) {
        char message[64];
        std::snprintf(message, sizeof message, "Error insert: %d %d", idx, na);
        die(message);
    }
    const int r = rseq[idx - 1];
    for (int k = r + 1; k <= nres; ++k) rstart[k] += na;
    rseq.insert(rseq.begin() + idx, na, r);
    atoms.insert(atoms.begin() + idx, na, OsselAtom());
    natm += na;
}

void OsselProtein::eraseAtoms(int idx, int na) {
    // The atoms must all lie in one residue, or the residue table would break.
    if (idx < 1 || na < 1 || idx > natm - na || rseq[idx] != rseq[idx + na - 1]) {
        char message[64];
        std::snprintf(message, sizeof message, "Error erase: %d %d", idx, na);
        die(message);
    }
    const int r = rseq[idx];
    for (int k = r + 1; k <= nres; ++k) rstart[k] -= na;
    rseq.erase(rseq.begin() + idx, rseq.begin() + idx + na);
    atoms.erase(atoms.begin() + idx, atoms.begin() + idx + na);
    natm -= na;
}

bool OsselProtein::iscomplete() const {
    bool complete = true;
    for (int r = 0; r < nres; ++r) {
        for (const Atomtype& t : PRtype()[resid[r]].getatypes()) {
            bool found = false;
            for (int i = rstart[r]; i < rstart[r + 1] && !found; ++i) found = atoms[i].getname() == t.name;
            if (found) continue;
            // One line a missing atom (several would otherwise run together).
            std::fprintf(stderr, "Lost atoms: %s %d %s\n", rnam[r].c_str(),
                         r < static_cast<int>(seq0.size()) ? seq0[r] : r + 1, t.name.c_str());
            if (r != 0 && r != nres - 1) complete = false;
        }
    }
    return complete;
}
