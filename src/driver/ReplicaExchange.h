// Conformer: the state of one replica of the replica-exchange search (theta/tau
// unit vectors, Cα trace, labels) with the energies reported with it.
#pragma once

#include <BALL/MATHS/vector3.h>

#include <cstdint>
#include <functional>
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

// A uniform draw in [0, 1): drand48 in a run, a scripted sequence in tests.
typedef std::function<double()> UniformDraw;

// The seed of a replica's round from the previous seed: four bytes of
// "/dev/urandom" (the previous seed when the device cannot be read), squared,
// plus the microseconds of the time of day and the square of the process id.
std::uint32_t deviceClockSeed(std::uint32_t previous);

// The temperature of each of the 20 replicas: linear from T_low at replica 0
// to T_high at replica 19.
std::vector<double> replicaTemperatures(double T_low, double T_high);

// Metropolis rule of a replica's move at its temperature, without the jump
// factor and without scaling the temperature: a move that does not raise the
// energy is accepted without a draw, otherwise unless the draw exceeds
// exp((old - new) / T).
bool acceptsReplicaMove(double old_energy, double new_energy, double temperature, const UniformDraw& draw);

// Exchanges of round iter: the neighbours (i, i+1) for i = iter mod 2, +2, ...
// in increasing i. A pair swaps its whole records (the temperatures stay with
// the indices) when delta = (1/T[i+1] - 1/T[i]) (E[i] - E[i+1]) <= 0, or when
// exp(-delta) >= a draw; the draw is made only for delta > 0.
void exchangeNeighbours(std::vector<Conformer>& replicas, const std::vector<double>& Temp, int iter,
                        const UniformDraw& draw);
