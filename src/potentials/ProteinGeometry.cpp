// Internal-coordinate geometry on the atoms of an OsselProtein.
#include "potentials/protein.h"

#include <cmath>

void OsselProtein::xdiff(int ia, int ib, double* xd) const { ::xdiff(atoms[ia].getx(), atoms[ib].getx(), xd); }

double OsselProtein::distance2(int ia, int ib) const { return ::distance2(atoms[ia].getx(), atoms[ib].getx()); }

double OsselProtein::angle(int ia, int ib, int ic) const {
    return ::angle(atoms[ia].getx(), atoms[ib].getx(), atoms[ic].getx());
}

double OsselProtein::torsion(int ia, int ib, int ic, int id) const {
    return ::torsion(atoms[ia].getx(), atoms[ib].getx(), atoms[ic].getx(), atoms[id].getx());
}

// Measures an atom's internal coordinates again from the current positions. References are taken
// in order and the first negative one ends the work, so the values after it keep what they held
// before.
void OsselProtein::calAtomzcrd(int ia) {
    OsselAtom& atom = atoms[ia];
    int iz[4];
    double ag[3];
    for (int k = 0; k < 4; ++k) iz[k] = atom.getint()[k];
    for (int k = 0; k < 3; ++k) ag[k] = atom.getzcrd()[k];
    if (iz[0] >= 0) {
        ag[0] = std::sqrt(distance2(ia, iz[0]));
        if (iz[1] >= 0) {
            ag[1] = angle(ia, iz[0], iz[1]);
            if (iz[2] >= 0) {
                ag[2] = torsion(ia, iz[0], iz[1], iz[2]);
                // A non-zero flag means the third value is a second bond angle, which cannot tell
                // the two sides apart. The torsion's sign is therefore saved in iz[3] before ag[2]
                // is overwritten: a torsion of 60 gives -1, one of -60 gives 1.
                if (iz[3] != 0) {
                    iz[3] = ag[2] <= 0.0 ? 1 : -1;
                    ag[2] = angle(ia, iz[0], iz[2]);
                }
            }
        }
    }
    atom.setint(iz);
    atom.setzcrd(ag);
}

double OsselProtein::calResclash(int ir) const {
    const double limit2 = 2.0 * 2.0;
    double count = 0.0;
    for (int i = 0; i < natm; ++i) {
        if (ir >= 0 && rseq[i] != ir) continue;
        // Every atom of another residue for one residue; each pair once for all.
        for (int j = ir >= 0 ? 0 : i + 1; j < natm; ++j)
            if (rseq[j] != rseq[i] && distance2(i, j) < limit2) count += 1.0;
    }
    return count;
}
