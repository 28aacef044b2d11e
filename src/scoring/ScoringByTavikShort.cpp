/*
 * Scores the local shape of a Cα chain by looking up the distances from residue i to i + 2, i + 3
 * and i + 4 in tables indexed by the two residue types and a distance bin. Init fills the tables,
 * the i + 4 ones through the base class, and must run before evaluate for the scores to mean
 * anything. evaluate then makes one pass over the chain and leaves the three sums in energy3,
 * energy4 and energy5.
 */
#include "scoring/ScoringByTavikShort.h"

#include "common/AtomNames.h"
#include "scoring/TavikTableLoad.h"

#include <cmath>
#include <iostream>

// The helix and strand pointers start as copies of mE14, so mE14 must stay declared before them in
// the class: members are initialised in declaration order.
ScoringByTavikShort::ScoringByTavikShort()
    : mE13(zeroTavikTable<TavikE13Table>()),
      mE14(zeroTavikTable<TavikE14Table>()),
      mE14h(mE14),
      mE14s(mE14) {}

int ScoringByTavikShort::Init(std::string) {
    ReadE13Comm("./config/CA13.comm");
    ReadE14Comm("./config/CA14.comm");
    ReadE14hComm("./config/CA14h.comm");
    ReadE14sComm("./config/CA14s.comm");
    ReadE15Comm("./config/CA15.comm");
    ReadE15hComm("./config/CA15h.comm");
    ReadE15sComm("./config/CA15s.comm");
    return 1;
}

bool ScoringByTavikShort::ReadE13Comm(const std::string& path) {
    mE13 = announcedTavikTable<TavikE13Table>("CA13.comm", path, readTavikBinTable<TavikE13Table>);
    return true;
}

bool ScoringByTavikShort::ReadE14Comm(const std::string& path) {
    mE14 = announcedTavikTable<TavikE14Table>("CA14.comm", path, readTavikBinTable<TavikE14Table>);
    return true;
}

bool ScoringByTavikShort::ReadE14hComm(const std::string& path) {
    mE14h = announcedTavikTable<TavikE14Table>("CA14h.comm", path, readTavikBinTable<TavikE14Table>);
    return true;
}

bool ScoringByTavikShort::ReadE14sComm(const std::string& path) {
    mE14s = announcedTavikTable<TavikE14Table>("CA14s.comm", path, readTavikBinTable<TavikE14Table>);
    return true;
}

double ScoringByTavikShort::E13(int a, int b, double d) const {
    // A residue without a type carries a negative index, which would read outside the table; such
    // a pair scores 0 instead.
    if (a < 0 || a > 19 || b < 0 || b > 19 || !std::isfinite(d)) return 0.0;
    return mE13->v[a][b][tavikBin13(d)];
}

double ScoringByTavikShort::lookup14(const TavikE14Table& t, int a, int b, double s) {
    if (a < 0 || a > 19 || b < 0 || b > 19 || !std::isfinite(s)) return 0.0;
    return t.v[a][b][tavikBin14(s)];
}

double ScoringByTavikShort::CalculateE14(int a, int b, double d, int h, const std::string& ss, int i) const {
    // The sign puts mirror-image turns in different bins: d = 5.3 with h = -1 gives s = -5.3, t =
    // 6.7 and bin 6, while h = 1 gives t = 17.3 and bin 16.
    const double s = h * d;
    if (ssWindow(ss, i, 4, 'H', 'H')) return E14h(a, b, s);
    if (ssWindow(ss, i, 4, 'S', 'E')) return E14s(a, b, s);
    return E14(a, b, s);
}

void ScoringByTavikShort::reportCoincidence(const std::vector<RESIDUE>& structure, int k, int i) {
    const ATOM ck = structure[static_cast<std::size_t>(k)].getAtom("CA");
    const ATOM ci = structure[static_cast<std::size_t>(i)].getAtom("CA");
    std::cerr << "ERROR::" << structure[static_cast<std::size_t>(k)].name << "[" << k << "](" << ck.x << ","
              << ck.y << "," << ck.z << ")" << structure[static_cast<std::size_t>(i)].name << "[" << i << "]("
              << ci.x << "," << ci.y << "," << ci.z << ")" << std::endl;
}

double ScoringByTavikShort::evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& structure,
                                     int) {
    // The sums are members that the loop adds to, so without this reset they would carry over from
    // the previous call.
    energy3 = energy4 = energy5 = 0.0;
    const int n = static_cast<int>(structure.size());
    mCA.resize(structure.size());
    for (std::size_t k = 0; k < structure.size(); ++k) mCA[k] = tavikPosition(namedAtom(structure[k], AtomName::CA));
    const auto P = [this](int k) -> const TavikTrace::Vec& { return mCA[static_cast<std::size_t>(k)]; };

    for (int i = 0; i + 2 < n; ++i) {
        const int ti = tavikTypeAt(sequence, i);
        const double d3 = (P(i + 2) - P(i)).getLength();
        // Coinciding atoms also end the work for this i, so its i + 3 and i + 4 terms are left out
        // too.
        if (d3 == 0.0) {
            reportCoincidence(structure, i + 2, i);
            continue;
        }
        energy3 += E13(ti, tavikTypeAt(sequence, i + 2), d3);

        // Near the chain end the longer terms drop out first: with n = 4, i = 0 adds to energy3
        // and energy4, and i = 1 to energy3 alone.
        if (i + 3 >= n) continue;
        const double d4 = (P(i + 3) - P(i)).getLength();
        if (d4 == 0.0) {
            reportCoincidence(structure, i + 3, i);
            continue;
        }
        const int h = tavikHandedness(P(i), P(i + 1), P(i + 2), P(i + 3));
        energy4 += CalculateE14(ti, tavikTypeAt(sequence, i + 3), d4, h, ss, i);

        if (i + 4 >= n) continue;
        const double d5 = (P(i + 4) - P(i)).getLength();
        if (d5 == 0.0) {
            reportCoincidence(structure, i + 4, i);
            continue;
        }
        energy5 += CalculateE15(ti, tavikTypeAt(sequence, i + 4), d5, ss, i);
    }
    return energy3;
}
