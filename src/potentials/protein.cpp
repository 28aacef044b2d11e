/*
 * Builds the protein one residue at a time: a name is resolved to a template, whose atoms are
 * appended without coordinates, and coordinates are then matched to those atoms by name. Residue r
 * owns the atoms from rstart[r] up to rstart[r + 1], and the name lookups and bonding here rest on
 * that range. A residue must therefore be added before its atoms are placed, and initneib() run
 * once the atoms are in the lists.
 */
#include "potentials/protein.h"

#include "potentials/OsselDiagnostics.h"
#include "potentials/restype.h"

#include <cstdio>
#include <iostream>

bool OsselProtein::addRes(const std::string& rn) {
    const int type = resDefine(rn);
    // Rejected before any list grows, so the per-residue lists stay in step; the flag makes
    // initAtom() refuse the atoms that follow.
    if (type < 0) {
        mLastAddFailed = true;
        return false;
    }
    initPRtypes(0);
    resid.push_back(type);
    rnam.push_back(rn);
    for (const Atomtype& a : PRtype()[type].getatypes()) {
        atoms.emplace_back(natm, a.type, a.name);
        rseq.push_back(nres);
        ++natm;
    }
    // The leading 0 gives rstart one entry more than there are residues: after residues of 5 and 8
    // atoms it holds 0, 5, 13.
    if (nres == 0) rstart.push_back(0);
    rstart.push_back(natm);
    ++nres;
    mLastAddFailed = false;
    return true;
}

bool OsselProtein::addRes(const std::string& resname, int cid, int chain0, int ires) {
    initPRtypes(0);
    if (!addRes(resname)) {
        std::cerr << "ERROR: fail to addres " << resname << ires << std::endl;
        pdbidx.push_back(-1);
        return false;
    }
    seq0.push_back(ires);
    seq0_str.push_back(std::to_string(ires));
    ichain.push_back(chain0);
    chainID.push_back(cid);
    return true;
}

bool OsselProtein::initAtom(const std::string& atomname, double x, double y, double z) {
    if (nres == 0 || mLastAddFailed) return false;
    return placeAtom(nres - 1, atomname, x, y, z);
}

bool OsselProtein::placeAtom(int ir, const std::string& atomname, double x, double y, double z) {
    if (ir < 0 || ir >= nres) return false;
    // "SG" is the folding program's side-chain centre, not a cysteine sulfur.
    if (atomname == "OXT" || atomname == "SG" || atomname == "HN") return false;
    // Isoleucine's delta carbon may arrive as CD, while the lookup needs CD1.
    const bool ileCD = atomname == "CD" && rnam[ir] == "ILE";
    const int i = atomIndexIn(ir, ileCD ? std::string("CD1") : atomname);
    if (i < 0) return false;
    OsselAtom& a = atoms[i];
    a.setx(x, y, z);
    a.setfilled(true);
    // Records the atom once per accepted record, so a repeated name overwrites the coordinates but
    // adds another entry.
    pdbidx.push_back(i);
    return true;
}

int OsselProtein::atomIndexIn(int ir, const std::string& an) const {
    for (int i = rstart[ir]; i < rstart[ir + 1]; ++i)
        if (atoms[i].getname() == an) return i;
    return -1;
}

void OsselProtein::clear() {
    pdbnm.clear();
    nres = natm = nchain = 0;
    for (std::vector<std::string>* v : {&rnam, &seq0_str}) v->clear();
    for (std::vector<int>* v : {&resid, &seq0, &ichain, &chainID, &rstart, &pdbidx, &rseq}) v->clear();
    atoms.clear();
    mLastAddFailed = false;
}

void OsselProtein::unfillAtoms() {
    for (OsselAtom& a : atoms) a.setfilled(false);
    pdbidx.clear();
}

int OsselProtein::findatom(int ir, const std::string& an) const {
    if (ir < 0 || ir >= nres) return -1;
    const int i = atomIndexIn(ir, an);
    if (i >= 0) return i;
    std::fprintf(stderr, "Fail to find atom: %d, %s\n", ir, an.c_str());
    return -1;
}

void OsselProtein::initneib() {
    // Emptied first, so calling this again doesn't duplicate bonds.
    for (OsselAtom& a : atoms) a.clearNeib();
    auto bond = [this](int i1, int i2) {
        atoms[i1].addneib(i2);
        atoms[i2].addneib(i1);
    };
    for (int r = 0; r < nres; ++r) {
        // Relies on template order N, CA, C: with residues starting at atoms 0 and 5, the peptide
        // bond joins atoms 5 and 2.
        const int begin = rstart[r], end = rstart[r + 1];
        // Peptide bond N(r)-C(r-1), whatever the chains or the distance; a
        // template read from a file may lack the backbone atoms it needs.
        if (r > 0 && end > begin && begin - rstart[r - 1] > 2)
            bond(begin, rstart[r - 1] + 2);
        const Restype& tpl = PRtype()[resid[r]];
        const std::vector<std::string>& later = tpl.getneibs(0);
        const std::vector<std::string>& earlier = tpl.getneibs(1);
        for (std::size_t j = 0; j < later.size(); ++j) {
            // Entry j of both lists names one bond, looked up by name because insertions and
            // erasures shift atom positions.
            const int i1 = atomIndexIn(r, later[j]);
            const int i2 = atomIndexIn(r, earlier[j]);
            // An atom erased from the residue takes its bonds with it.
            if (i1 >= 0 && i2 >= 0) bond(i1, i2);
        }
    }
}
