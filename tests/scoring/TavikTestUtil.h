// Helpers of the Tavik term tests: a scratch folder, residues with a Cα and
// an optional side-chain centre, and table files written from tables the
// test fills.
#pragma once

#include "common/Residue.h"
#include "scoring/ScoringByTavikShort.h"
#include "scoring/TavikTableWriters.h"

#include <BALL/MATHS/vector3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace taviktest {

class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tessarin-tavik-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
    }
    ~ScratchDir() {
        for (const std::string& f : written) unlink(f.c_str());
        rmdir(path.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string write(const std::string& name, const std::string& text) {
        const std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        written.push_back(p);
        return p;
    }
    template <class Writer>
    std::string writeWith(const std::string& name, Writer w) {
        const std::string p = path + "/" + name;
        std::ofstream out(p, std::ios::binary);
        w(out);
        written.push_back(p);
        return p;
    }

    std::string path;
    std::vector<std::string> written;
};

typedef BALL::TVector3<double> P3;

// A residue with "CA" at ca and, when hasSG, "SG" at sg.
inline RESIDUE residue(const std::string& name, const P3& ca, bool hasSG = false, const P3& sg = P3()) {
    RESIDUE r;
    r.name = name;
    r.addAtom(makeAtom("CA", ca.x, ca.y, ca.z));
    if (hasSG) r.addAtom(makeAtom("SG", sg.x, sg.y, sg.z));
    return r;
}

// Residues named name with their Cα at the given points and no side-chain centre.
inline std::vector<RESIDUE> trace(const std::vector<P3>& points, const std::string& name = "ALA") {
    std::vector<RESIDUE> chain;
    for (const P3& p : points) chain.push_back(residue(name, p));
    return chain;
}

// A planar zigzag in the xy plane: Cα k at (3k, 2 (k mod 2), 0). Bonds are
// sqrt(13), Cα(i)–Cα(i+2) is 6 and Cα(i)–Cα(i+4) is 12; the side-chain
// direction is exactly (0, -1, 0) at even and (0, 1, 0) at odd residues.
inline std::vector<P3> zigzag(int n) {
    std::vector<P3> points;
    for (int k = 0; k < n; ++k) points.emplace_back(3.0 * k, 2.0 * (k % 2), 0.0);
    return points;
}

// A helix of radius radius, rise rise and turn degrees per residue about the
// z axis; handedness +1 right-handed, -1 its mirror image (z negated).
std::vector<P3> helix(int n, double radius, double rise, double turnDegrees, int handedness = 1);

// A short-range term whose seven tables hold 100 × table number + bin index
// (CA13 1, CA14 2, CA14h 3, CA14s 4, CA15 5, CA15h 6, CA15s 7), so a lookup
// tells which table and bin it read.
struct NumberedShortTerm {
    ScratchDir dir;
    ScoringByTavikShort term;

    template <class Table>
    std::string writeTable(const std::string& name, int number) {
        Table t;
        for (auto& a : t.v)
            for (auto& b : a)
                for (int k = 0; k < Table::Bins; ++k) b[k] = 100 * number + k;
        return dir.writeWith(name, [&](std::ostream& out) { writeTavikBinTable(out, t, ""); });
    }
    NumberedShortTerm() {
        testing::internal::CaptureStderr();
        term.ReadE13Comm(writeTable<TavikE13Table>("CA13.comm", 1));
        term.ReadE14Comm(writeTable<TavikE14Table>("CA14.comm", 2));
        term.ReadE14hComm(writeTable<TavikE14Table>("CA14h.comm", 3));
        term.ReadE14sComm(writeTable<TavikE14Table>("CA14s.comm", 4));
        term.ReadE15Comm(writeTable<TavikE15Table>("CA15.comm", 5));
        term.ReadE15hComm(writeTable<TavikE15Table>("CA15h.comm", 6));
        term.ReadE15sComm(writeTable<TavikE15Table>("CA15s.comm", 7));
        testing::internal::GetCapturedStderr();
    }
};

}  // namespace taviktest
