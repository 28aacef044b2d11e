/*
 * Loads template residues from PDB atom records into flat arrays and measures internal coordinates
 * on them. Reading fills names, coordinates and residue ranges together; findatom_tpl() then turns
 * names into the atom indices that calint_tpl() takes.
 */
#include "potentials/protpl.h"

#include "common/InputFile.h"
#include "common/TableDamage.h"
#include "common/TextInput.h"
#include "potentials/OsselDiagnostics.h"
#include "potentials/xyzatm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

Protpl::Protpl() {
    rstart.push_back(0);
    const char* dir = std::getenv("DATADIR");
    if (!dir) {
        std::fprintf(stderr, "Warning, Fail to open file: %s\n", "template.pdb (DATADIR is not set)");
        return;
    }
    // Joined without a separator, so DATADIR must end in one: "/data/" gives "/data/template.pdb".
    const std::string path = std::string(dir) + "template.pdb";
    std::ifstream in = openInputFile(path);
    if (!in) {
        std::fprintf(stderr, "Warning, Fail to open file: %s\n", path.c_str());
        return;
    }
    read(in, path);
}

Protpl::Protpl(std::istream& in, const std::string& source) {
    rstart.push_back(0);
    read(in, source);
}

void Protpl::read(std::istream& in, const std::string& source) {
    std::string line, key;
    for (int lineNo = 1; readLine(in, line); ++lineNo) {
        if (line.compare(0, 5, "ATOM ") != 0) continue;
        const std::size_t nameBegin = line.size() > 12 ? line.find_first_not_of(' ', 12) : std::string::npos;
        double xyz[3];
        // The length test comes first because the coordinate pointer and the residue key below
        // both need a line reaching column 31.
        if (line.size() < 31 || nameBegin == std::string::npos || nameBegin >= 17 ||
            !parseXyz(line.c_str() + 30, xyz)) {
            std::cerr << tabledamage::warning(source, lineNo,
                                              "no atom name in column 13 onward or no x, y and z from column 31; "
                                              "record skipped")
                      << std::endl;
            continue;
        }
        // Columns 18 to 27 cover residue name, chain, number and insertion code, so two
        // neighbouring residues of the same name still separate.
        const std::string resKey = line.substr(17, 10);
        if (nres == 0 || resKey != key) {
            if (nres >= mres) die("Increase mres in protpl!");
            rnam.push_back(line.substr(17, 3));
            rstart.push_back(natm);
            ++nres;
            key = resKey;
        }
        if (natm >= matm) die("Increase matm in protpl!");
        anam.push_back(line.substr(nameBegin, line.find(' ', nameBegin) - nameBegin));
        x.insert(x.end(), xyz, xyz + 3);
        ++natm;
        // The last entry is the open residue's end and moves with each atom: 0, 0 when the first
        // residue opens, then 0, 1 and 0, 2.
        rstart.back() = natm;
    }
}

// The first residue of that name decides; a missing atom is fatal even if a later residue of the
// same name has it.
int Protpl::findatom_tpl(const std::string& rn, const std::string& an) const {
    for (int r = 0; r < nres; ++r) {
        if (rnam[r] != rn) continue;
        for (int i = rstart[r]; i < rstart[r + 1]; ++i)
            if (anam[i] == an) return i;
        die("Fail to find atom in template: " + rn + " " + an);
    }
    die("Fail to find residue in template: " + rn);
}

// idx[0] is the measured atom and the rest its references. A negative reference ends the work
// early, leaving the remaining ag entries and chiral as passed in.
void Protpl::calint_tpl(const int* idx, int& chiral, double* ag) const {
    auto at = [this](int i) { return &x[3 * static_cast<std::size_t>(i)]; };
    if (idx[1] < 0) return;
    ag[0] = std::sqrt(distance2(at(idx[0]), at(idx[1])));
    if (idx[2] < 0) return;
    ag[1] = angle(at(idx[0]), at(idx[1]), at(idx[2]));
    if (idx[3] < 0) return;
    ag[2] = torsion(at(idx[0]), at(idx[1]), at(idx[2]), at(idx[3]));
    if (chiral == 0) return;
    // The torsion's sign is kept as the side before its value is replaced by a second bond angle,
    // which alone can't tell the sides apart: -120 degrees gives 1, 120 gives -1.
    chiral = ag[2] <= 0.0 ? 1 : -1;
    ag[2] = angle(at(idx[0]), at(idx[1]), at(idx[3]));
}
