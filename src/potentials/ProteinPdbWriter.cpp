// Writing the filled atoms of an OsselProtein as PDB atom records.
#include "potentials/protein.h"

#include "common/FatalError.h"
#include "common/OutputFile.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>

void OsselProtein::wrpdb(std::ostream& out, const std::string& source) const {
    for (int i = 0; i < natm; ++i) {
        const OsselAtom& a = atoms[i];
        if (!a.filled()) continue;  // serials keep their gaps
        const double* x = a.getx();
        // "ATOM" 1-4, serial 5-11, atom name 14-17, residue name 18-21, chain
        // "A" 22, residue number 23-26, x 31-38, y 39-46, z 47-54 (8.3f each).
        char record[128];
        const int len = std::snprintf(record, sizeof record, "ATOM%7d  %-4s%-4sA%4d    %8.3f%8.3f%8.3f", i + 1,
                                      a.getname().c_str(), rnam[rseq[i]].c_str(), rseq[i] + 1, x[0], x[1], x[2]);
        if (len != 54 || !std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2]))
            failInput(source, "atom " + std::to_string(i + 1) + " (" + a.getname() +
                                  ") does not fit the columns of a PDB atom record");
        out << record << '\n';
    }
}

void OsselProtein::wrpdb(const std::string& fn) const {
    std::unique_ptr<OutputFile> out;
    try {
        out.reset(new OutputFile(fn));
    } catch (const FatalError&) {
        std::fprintf(stderr, "Warning, Fail to open file: %s\n", fn.c_str());
        throw;
    }
    wrpdb(out->stream(), fn);
    out->commit();
}
