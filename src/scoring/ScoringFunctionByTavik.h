// ScoringFunctionByTavik: the common base of the table-driven Tavik Cα terms
// (short-range, pair, contact profile, contact number): residue typing, the
// contact table of contact3.comm and the Cα(i)–Cα(i+4) distance tables with
// their lookups. Evaluates nothing itself.
#pragma once

#include <cmath>

#include "common/ResidueCodes.h"
#include "scoring/ScoringFunction.h"
#include "scoring/TavikTables.h"

#include <memory>
#include <string>

class ScoringFunctionByTavik : public ScoringFunction {
public:
    ScoringFunctionByTavik();

    // Each reader announces itself on standard error and takes the file's
    // table, shared with every other term that read the same path; a file
    // that cannot be opened, or falls short of its layout, leaves the table
    // zero after one warning naming it. Always true.
    bool ReadContact3_mm(const std::string& path);
    bool ReadE15Comm(const std::string& path);
    bool ReadE15hComm(const std::string& path);
    bool ReadE15sComm(const std::string& path);

    // Energy of the Cα(i)–Cα(i+4) distance d for types a (at i) and b (at
    // i+4): bin 0 up to 1.5 Å, bin k for d in [k + 0.5, k + 1.5), bin 15 from
    // 15.5 Å. A type outside 0..19 or a non-finite d gives 0.
    double E15(int a, int b, double d) const { return lookup15(*mE15, a, b, d); }
    double E15h(int a, int b, double d) const { return lookup15(*mE15h, a, b, d); }
    double E15s(int a, int b, double d) const { return lookup15(*mE15s, a, b, d); }
    // The helix table when residues i..i+4 are all 'H', the strand table when
    // they read "SEEEE", the general table otherwise.
    double CalculateE15(int a, int b, double d, const std::string& ss, int i) const;

    const TavikContactTable& contacts() const { return *mContact; }
    // True when no contact of the table can reach a pair at squared distance
    // s2, whatever its types and orientation: s2 lies above the square of
    // 1.17 times its largest R0. Exact: then every s < 1.17 R0 test fails.
    bool beyondContactShell(double s2) const { return mShellSq >= 0.0 && s2 > mShellSq; }
    // The residue neighbours of structure within every contact shell; null
    // for a full evaluation, or where no pair is ruled out.
    const ResidueNeighbours* contactNeighbours(const std::vector<RESIDUE>& structure) {
        return incremental() && mShellSq >= 0.0 ? neighbours(structure, std::sqrt(mShellSq)) : nullptr;
    }

protected:
    static double lookup15(const TavikE15Table& t, int a, int b, double d);

    std::shared_ptr<const TavikContactTable> mContact;
    // (1.17 R0 largest)², rounded up by far more than the rounding; -1 when
    // some R0 is not finite (no pair is ruled out).
    double mShellSq = -1.0;
    std::shared_ptr<const TavikE15Table> mE15, mE15h, mE15s;
};

// Tavik type (kTavikOrder) of sequence position k: -1 for a letter without a
// residue and past the end of the sequence.
inline int tavikTypeAt(const std::string& sequence, int k) {
    return k >= 0 && k < static_cast<int>(sequence.size()) ? kTavikOrder.code(sequence[static_cast<std::size_t>(k)])
                                                            : -1;
}
// Bin of a finite Cα(i)–Cα(i+4) distance: 0 up to 1.5 Å, k for d in
// [k + 0.5, k + 1.5), 15 from 15.5 Å.
inline int tavikBin15(double d) { return d <= 1.0 ? 0 : (d >= 16.0 ? 15 : static_cast<int>(d + 0.5) - 1); }

// Orientation class of two side chains from the cosine c of their directions:
// 0 when c >= 0.5, 1 when -0.5 <= c < 0.5, 2 when c < -0.5.
inline int tavikOrientationClass(double c) { return c < -0.5 ? 2 : (c < 0.5 ? 1 : 0); }

// Secondary-structure letter of position k; coil ('C') past the end of ss.
inline char ssAt(const std::string& ss, int k) {
    return k >= 0 && k < static_cast<int>(ss.size()) ? ss[static_cast<std::size_t>(k)] : 'C';
}
// True when ss reads `first` at i and `rest` at the count - 1 positions after it.
bool ssWindow(const std::string& ss, int i, int count, char first, char rest);
