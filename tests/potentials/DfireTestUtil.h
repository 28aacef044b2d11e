// Synthetic dDFIRE tables for the tests: an atom-type file and a count file
// of any number of kinds with counts given by functions, and tables in memory
// whose entries tell where they came from.
#pragma once

#include "potentials/dDFIRETables.h"
#include "potentials/restype.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace dfiretest {

// "ATOM " lines: residue, atom, continuation flag, polar flag.
inline std::string aminoText(const std::string& atomLines) {
    return "dDFIRE atom kinds (test)\n" + atomLines + "END\n";
}

typedef std::function<double(int, int, int)> DistanceCounts;             // (a, b, bin)
typedef std::function<double(int, int, int, int)> OrientationCounts;      // (row, column, bin, cosine bin)

// A count file: 30 distance blocks of nk rows, the reference block, then
// the polar-atom (np rows of nk x 6) and polar-polar (np rows of np x 6) blocks.
inline std::string dfireText(int nk, int np, const DistanceCounts& n, const OrientationCounts& av,
                             const OrientationCounts& vv) {
    std::ostringstream out;
    for (int i = 0; i < 30; ++i) {
        out << "distance bin: " << i << "\n";
        for (int a = 0; a < nk; ++a) {
            for (int b = 0; b < nk; ++b) out << (b ? " " : "") << n(a, b, i);
            out << "\n";
        }
    }
    out << "reference:\n";
    for (int i = 0; i < 30; ++i) {
        for (int b = 0; b < nk; ++b) out << (b ? " " : "") << 1;
        out << "\n";
    }
    const OrientationCounts* blocks[2] = {&av, &vv};
    for (int block = 0; block < 2; ++block) {
        const int columns = block == 0 ? nk : np;
        out << (block == 0 ? "polar atom orientation\n" : "polar pair orientation\n");
        for (int i = 0; i < 30; ++i) {
            out << "bin " << i << "\n";
            for (int p = 0; p < np; ++p) {
                for (int k = 0; k < columns; ++k)
                    for (int c = 0; c < 6; ++c) out << (k || c ? " " : "") << (*blocks[block])(p, k, i, c);
                out << "\n";
            }
        }
    }
    return out.str();
}

inline double flat(int, int, int, int) { return 5; }

// Kinds and polar indices by atom name, the same in every residue: N (kind 0,
// polar 0), CA and CB (1), C (2), O and OG (kind 3, polar 1).
inline const std::map<std::string, std::pair<int, int>> kKinds = {
    {"N", {0, 0}}, {"CA", {1, -1}}, {"CB", {1, -1}}, {"C", {2, -1}}, {"O", {3, 1}}, {"OG", {3, 1}}};

// Tables whose every entry tells where it came from, so a lookup with the
// indices in the wrong order or the wrong bin shows; the polar-polar table is
// symmetric in its two polar indices, as tables read from files are.
inline dDFIRETables makeTables() {
    dDFIRETables t;
    t.resize(4, 2);
    initPRtypes(0);
    for (const char* res : {"ALA", "SER", "GLY", "CYS"})
        for (const auto& k : kKinds) {
            int pos = 0;
            const int type = PRtype()[resDefine(res)].define(k.first, pos);
            if (type < 0) continue;
            t.iskind[type] = k.second.first;
            t.ispolar[type] = k.second.second;
        }
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 30; ++i) {
                t.distance(a, b, i) = float(a * 1000 + b * 100 + i);
                for (int c = 0; c < 6; ++c) {
                    if (a < 2) t.av(a, b, i)[c] = float(a * 1000 + b * 100 + i + c / 64.0);
                    if (a < 2 && b < 2) t.vv(a, b, i)[c] = float((a + b) * 1000 + a * b * 100 + i + c / 64.0);
                }
            }
    return t;
}

}  // namespace dfiretest
