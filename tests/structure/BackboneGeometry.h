// Soundness of a rebuilt backbone, shared by the rebuild tests and the decoy
// checks of the folding runs: bond lengths of N, CA, C, O against their
// ideal values, and close contacts between residues two or more apart.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace backbonegeometry {

typedef std::array<double, 3> Point;
// The backbone atoms a residue holds ("N", "CA", "C", "O"), by name.
typedef std::map<std::string, Point> ResidueAtoms;

inline double distance(const Point& a, const Point& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

struct Bond {
    const char* first;
    const char* second;
    int step;  // 0: both atoms in residue i; 1: the second in residue i + 1
    double ideal;
};
const Bond kBonds[] = {{"N", "CA", 0, 1.46}, {"CA", "C", 0, 1.52}, {"C", "O", 0, 1.23}, {"C", "N", 1, 1.33}};
const double kBondTolerance = 0.15;
const double kContactDistance = 2.0;

struct BondFault {
    int residue;
    const Bond* bond;
    double length;
};

inline std::ostream& operator<<(std::ostream& os, const BondFault& f) {
    return os << "residue " << f.residue << " " << f.bond->first << "-" << f.bond->second
              << (f.bond->step ? "(i+1)" : "") << " " << f.length << " A";
}

// Every bond whose two atoms are present and whose length is not within
// kBondTolerance of its ideal value.
inline std::vector<BondFault> bondFaults(const std::vector<ResidueAtoms>& chain) {
    std::vector<BondFault> faults;
    for (std::size_t i = 0; i < chain.size(); ++i)
        for (const Bond& b : kBonds) {
            if (i + b.step >= chain.size()) continue;
            const auto p = chain[i].find(b.first);
            const auto q = chain[i + b.step].find(b.second);
            if (p == chain[i].end() || q == chain[i + b.step].end()) continue;
            const double d = distance(p->second, q->second);
            if (!(std::fabs(d - b.ideal) <= kBondTolerance)) faults.push_back({static_cast<int>(i), &b, d});
        }
    return faults;
}

struct Contact {
    int i, j;  // i + 2 <= j
    std::string a, b;
    double length;
};

inline std::ostream& operator<<(std::ostream& os, const Contact& c) {
    return os << c.a << " " << c.i << " - " << c.b << " " << c.j << " " << c.length << " A";
}

// Pairs of backbone atoms of residues two or more apart closer than
// kContactDistance.
inline std::vector<Contact> contacts(const std::vector<ResidueAtoms>& chain) {
    std::vector<Contact> found;
    for (std::size_t i = 0; i < chain.size(); ++i)
        for (std::size_t j = i + 2; j < chain.size(); ++j)
            for (const auto& p : chain[i])
                for (const auto& q : chain[j]) {
                    const double d = distance(p.second, q.second);
                    if (d < kContactDistance)
                        found.push_back({static_cast<int>(i), static_cast<int>(j), p.first, q.first, d});
                }
    return found;
}

}  // namespace backbonegeometry
