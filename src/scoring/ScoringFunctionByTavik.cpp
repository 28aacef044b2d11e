/*
 * Holds the contact table and the three i to i + 4 distance tables, with their loaders and
 * lookups, for the terms built on this class. Loading a contact table also renews the squared
 * cutoff derived from it. CalculateE15 picks the helix, strand or general table from the secondary
 * structure.
 */
#include "scoring/ScoringFunctionByTavik.h"

#include "scoring/TavikTableLoad.h"

#include <algorithm>
#include <cmath>

// count includes the first letter, so count = 5 with S and E matches SEEEE.
bool ssWindow(const std::string& ss, int i, int count, char first, char rest) {
    if (ssAt(ss, i) != first) return false;
    for (int k = 1; k < count; ++k)
        if (ssAt(ss, i + k) != rest) return false;
    return true;
}

namespace {

double contactShellSquared(const TavikContactTable& table) {
    double largest = 0.0;
    for (const auto& row : table.R0)
        for (const auto& cell : row)
            for (double r0 : cell) {
                // With a non-finite radius no cutoff can be derived, and the negative result marks
                // that.
                if (!std::isfinite(r0)) return -1.0;
                largest = std::max(largest, std::fabs(r0));
            }
    const double shell = 1.17 * largest;
    // The small margin keeps rounding from excluding a pair right at the edge. A largest R0 of 6
    // gives 7.02 squared, about 49.28.
    return shell * shell * (1.0 + 1e-9);
}

}  // namespace

ScoringFunctionByTavik::ScoringFunctionByTavik()
    : mContact(zeroTavikTable<TavikContactTable>()),
      mE15(zeroTavikTable<TavikE15Table>()),
      mE15h(mE15),
      mE15s(mE15) {
    mShellSq = contactShellSquared(*mContact);
}

bool ScoringFunctionByTavik::ReadContact3_mm(const std::string& path) {
    mContact = announcedTavikTable<TavikContactTable>("contact3.comm", path, readTavikContactTable);
    // Must follow each change of mContact: a cutoff left from a table with smaller radii would
    // drop real contacts.
    mShellSq = contactShellSquared(*mContact);
    return true;
}

bool ScoringFunctionByTavik::ReadE15Comm(const std::string& path) {
    mE15 = announcedTavikTable<TavikE15Table>("CA15.comm", path, readTavikBinTable<TavikE15Table>);
    return true;
}

bool ScoringFunctionByTavik::ReadE15hComm(const std::string& path) {
    mE15h = announcedTavikTable<TavikE15Table>("CA15.comm", path, readTavikBinTable<TavikE15Table>);
    return true;
}

bool ScoringFunctionByTavik::ReadE15sComm(const std::string& path) {
    mE15s = announcedTavikTable<TavikE15Table>("CA15.comm", path, readTavikBinTable<TavikE15Table>);
    return true;
}

double ScoringFunctionByTavik::lookup15(const TavikE15Table& t, int a, int b, double d) {
    if (a < 0 || a > 19 || b < 0 || b > 19 || !std::isfinite(d)) return 0.0;
    return t.v[a][b][tavikBin15(d)];
}

double ScoringFunctionByTavik::CalculateE15(int a, int b, double d, const std::string& ss, int i) const {
    if (ssWindow(ss, i, 5, 'H', 'H')) return E15h(a, b, d);
    if (ssWindow(ss, i, 5, 'S', 'E')) return E15s(a, b, d);
    return E15(a, b, d);
}
