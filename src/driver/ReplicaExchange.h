// Conformer: the state of one replica of the replica-exchange search (theta/tau
// unit vectors, Cα trace, labels) with the energies reported with it.
#pragma once

#include <BALL/MATHS/vector3.h>

#include <string>
#include <vector>

struct Conformer {
    typedef BALL::TVector3<float> Vector3;

    std::vector<Vector3> Vec;        // unit vector per residue
    std::vector<Vector3> Structure;  // Cα trace
    std::vector<std::string> Label;
    std::vector<Vector3> mBestFBVec;  // carried along by copies; never filled
    double energy = 0.0;              // weighted energy
    double HBenergy = 0.0;
    double burial = 0.0;
    double ru = 0.0;
    double br = 0.0;
    double rg = 0.0;
    // Segment of the replica's last uphill acceptance (0-0 before one).
    int segStart = 0;
    int segEnd = 0;
};

// Merges a final replica into the list of best conformers (sorted by
// increasing energy, at most `limit` entries): inserted before the first
// entry of higher energy, dropped when an entry has the same energy or when
// every entry is lower. An empty list takes the replica, so the best final
// conformer is always listed.
void mergeIntoBest(std::vector<Conformer>& best, const Conformer& replica, std::size_t limit);

// Whether ranked entry k (energy Ek, E0 the first entry's) is written: the
// first always, a later one when its energy differs from E0 by at most 15 %
// of |E0| (never when E0 is 0). Entries equal to E0 are duplicates.
bool writesRankedConformer(std::size_t k, double Ek, double E0);
