// The pair counts behind the dDFIRE tables, gathered on molecules with the
// pair selection of the scoring road and written as the count file the
// potential reads ("dfire.1").
#pragma once

#include "potentials/dDFIRETables.h"

#include <iosfwd>
#include <vector>

class OsselMolecule;

class dDFIRECounts {
public:
    // Kinds and polar indices of the atom-type file; energies are not used.
    explicit dDFIRECounts(const dDFIRETables& kinds);

    // Adds the pairs of a molecule prepared as for scoring (dDFIRE::prepare):
    // distance counts of every pair the distance sum would take, the last
    // distance bin whole (r below 15 A), by the kinds of the first and second
    // partner; cosine-bin counts of every pair the orientation sums take.
    void add(const OsselMolecule& m);

    // The count file. Pseudocounts keep every count above 0: alpha times the
    // expected shape ((i + 0.5) / 29.5)^1.61 in every distance cell, so a
    // kind pair without pairs gets the energy 0, and 1 in every cosine bin.
    void write(std::ostream& out, double alpha) const;

    long long distancePairs() const { return mDistancePairs; }
    long long orientationPairs() const { return mOrientationPairs; }

private:
    const dDFIRETables& mKinds;
    int mNk, mNp;
    std::vector<double> mDistance;  // [first kind][second kind][bin]
    std::vector<double> mAv;        // [polar][partner kind][bin][cosine bin]
    std::vector<double> mVv;        // [larger polar][smaller polar][bin][cosine bin]
    long long mDistancePairs = 0;
    long long mOrientationPairs = 0;
};
