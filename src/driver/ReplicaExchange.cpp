// Replica-exchange Monte Carlo: clash removal, a greedy pre-relaxation on the
// main term, then rounds of Metropolis moves in 20 replicas on a linear
// temperature ladder with exchanges between neighbours; the final replicas
// are ranked and every one within 15 % of the best is written.
#include "driver/ReplicaExchange.h"

#include "driver/ConformationOptimizer.h"

#include "common/FatalError.h"
#include "common/RandomDevice.h"
#include "driver/Edition.h"
#include "driver/NumericSettings.h"
#include "scoring/ScoringFunction.h"

#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <utility>

// Works because the list is sorted: the first entry of higher energy is the insertion point, and
// an equal one is met before it and ends the search. With limit 2 and entries -10 and -8, a
// replica of -9 goes in between and -8 is popped; one of -8 or -5 changes nothing.
void mergeIntoBest(std::vector<Conformer>& best, const Conformer& replica, std::size_t limit) {
    if (best.empty()) {
        best.push_back(replica);
        return;
    }
    for (auto it = best.begin(); it != best.end(); ++it) {
        if (it->energy > replica.energy) {
            best.insert(it, replica);
            if (best.size() > limit) best.pop_back();
            return;
        }
        if (it->energy == replica.energy) return;
    }
}

// Relies on the ranking being in increasing energy, so diff is not negative. With E0 = -200, an
// entry of -175 gives 25 / 200 = 0.125 and is written, while -160 gives 0.2 and is not. The E0
// test comes before the division, which therefore never sees a zero.
bool writesRankedConformer(std::size_t k, double Ek, double E0) {
    if (k == 0) return true;
    const double diff = Ek - E0;
    if (diff == 0) return false;
    return E0 != 0 && diff / std::fabs(E0) <= 0.15;
}

std::uint32_t deviceClockSeed(std::uint32_t previous) {
    const std::uint32_t value = randomDeviceWord(previous);
    timeval now;
    gettimeofday(&now, nullptr);
    const std::uint32_t s = static_cast<std::uint32_t>(now.tv_usec);
    const std::uint32_t p = static_cast<std::uint32_t>(getpid());
    return value * value + s + p * p;  // wraps modulo 2^32
}

std::vector<double> replicaTemperatures(double T_low, double T_high) {
    std::vector<double> Temp(20);
    // 20 temperatures span 19 equal steps, hence the divisor; the size matches kReplicas, and the
    // two must change together. From 1 to 20 the step is 1 and replica 5 gets 6.
    for (std::size_t i = 0; i < Temp.size(); ++i) Temp[i] = T_low + static_cast<double>(i) * (T_high - T_low) / 19.0;
    return Temp;
}

bool acceptsReplicaMove(double old_energy, double new_energy, double temperature, const UniformDraw& draw) {
    if (new_energy <= old_energy) return true;
    return !(draw() > std::exp((old_energy - new_energy) / temperature));
}

void exchangeNeighbours(std::vector<Conformer>& replicas, const std::vector<double>& Temp, int iter,
                        const UniformDraw& draw) {
    // Round 1 pairs (1,2), (3,4) up to (17,18) of the 20 replicas and leaves out 0 and 19; round 2
    // pairs (0,1) up to (18,19). The alternation lets a record travel along the whole ladder.
    for (std::size_t i = static_cast<std::size_t>(iter % 2); i + 1 < replicas.size(); i += 2) {
        // With T[i] = 1 and T[i+1] = 2, energies -10 and -14 give (0.5 - 1) * 4 = -2, so the lower
        // energy moves to the colder index without a draw. Energies -14 and -10 give 2, and the
        // swap then needs a draw of at most exp(-2), about 0.135.
        const double delta = (1.0 / Temp[i + 1] - 1.0 / Temp[i]) * (replicas[i].energy - replicas[i + 1].energy);
        if (delta <= 0 || std::exp(-delta) >= draw()) std::swap(replicas[i], replicas[i + 1]);
    }
}

namespace {

const int kReplicas = 20;
const double kMaxEnergy = 1.0e7;
const std::size_t kBestConformers = 10;

// Every measure of a term's shape fields left unset by its evaluation.
void markShapeUnset(ScoringFunction& term) { term.rg = term.ru = term.br = std::nan(""); }
bool shapeUnset(const ScoringFunction& term) {
    return std::isnan(term.rg) || std::isnan(term.ru) || std::isnan(term.br);
}
void measureShape(ScoringFunction& into, const std::vector<RESIDUE>& residues) {
    into.MassCenter(residues);
    into.radial(residues);
    into.burial_ratio(residues);
}

// Each replica's round starts from a seed of the optimizer's seed source.
void reseed(const std::function<std::uint32_t(std::uint32_t)>& source, int& randomSeed, bool alsoDrand48) {
    // The previous seed goes into the source and the result replaces it, so successive calls are
    // chained through randomSeed. drand48, which supplies the Metropolis and exchange draws,
    // restarts only when alsoDrand48 is set.
    const std::uint32_t value = source(static_cast<std::uint32_t>(randomSeed));
    randomSeed = static_cast<int>(value);
    srandom(value);
    srandom(value);
    if (alsoDrand48) srand48(static_cast<long>(randomSeed));
}

}  // namespace

// The stages hand over through the optimizer's kept state: clash removal and the greedy loop leave
// one chain in mBestStructure, mBestFBVec and mBestLabel, and every replica starts as a copy of
// it.
void ConformationOptimizer::ReplicaExchange(const std::string& outdir) {
    if (!carriesThetaTauState())
        throw FatalError(std::string(edition().programName) +
                         ": replica exchange runs in the theta/tau representation only; it cannot be used with -m phipsi");
    const std::string problem = annealStepsProblem(configurationName(), mAnnealSteps, true);
    if (!problem.empty()) throw FatalError(problem);
    const Edition& ed = edition();
    const int n = mProteinSize;
    const std::size_t N = static_cast<std::size_t>(n);
    ScoringFunction& term = mainTerm();

    // Integer divisions set the amount of work: mAnnealSteps = 100 gives 12 moves per replica and
    // round, and mMaxIteration = 10000 then gives Max_Iters = 833, of which the loop from 1 runs
    // 832 rounds. num_sampling must be at least 1, since the next line divides by it.
    const int num_sampling = mAnnealSteps / 8;
    const int Max_Iters = mMaxIteration / num_sampling;
    const double T_low = mSA_EndTemperature / 200.0;
    const double T_high = mSA_StartTemperature / 500.0;
    const double estimatedRg = 2.2 * std::pow(static_cast<double>(n), 0.38);
    std::vector<Conformer> Replica(kReplicas);
    Conformer BestConformer;
    BestConformer.energy = kMaxEnergy;
    std::vector<Conformer> BestConformers;
    const std::vector<double> Temp = replicaTemperatures(T_low, T_high);
    const UniformDraw uniform = drand48;

    std::cerr << "T_high=" << T_high << "; T_low=" << T_low << "; estimated Rg=" << estimatedRg << std::endl;
    for (int i = 0; i < kReplicas; ++i) {
        std::cerr << "REP: " << i << "; Temperature=" << Temp[i] << "; Energy=" << Replica[i].energy << std::endl;
        Replica[i].Label.resize(N);
        Replica[i].Vec.resize(N, Vector3(0.0f, 0.0f, 0.0f));
        Replica[i].Structure.resize(N, Vector3(0.0f, 0.0f, 0.0f));
    }
    int start = 0, end = n - 1;
    reseed(mReplicaSeedSource, randomSeed, false);
    mBestLabel.resize(N);
    mBestFBVec.resize(N, Vector3(0.0f, 0.0f, 0.0f));
    mBestStructure.resize(N, Vector3(0.0f, 0.0f, 0.0f));

    removeClashes(start, end, false, 0);

    // Greedy pre-relaxation on the main term until the chain is compact. A
    // main term that does not measure the chain's shape (the radius term)
    // has it measured on the trial's residues.
    auto mainEnergy = [&](int from) {
        // Without this, values left from an earlier chain would pass for the shape of the one
        // being scored, and the test after the evaluation could not tell that the term had
        // measured nothing.
        markShapeUnset(term);
        const double e = mainEnergyOf(mStructure, from);
        if (shapeUnset(term)) measureShape(term, scoredResidues());
        return e;
    };
    double bestScore = mainEnergy(0);
    double bestRg = 1000.0;
    // count is the run of trials since the last improvement and total_cnt the unsuccessful trials
    // overall, which an improvement does not reset. The loop ends when either passes its limit;
    // the continue of a clashing trial still reaches that test.
    int count = 0, total_cnt = 0;
    do {
        SampleASegment(&start, &end);
        moveSegment(start, end);
        if (detectClashes()) {
            ++count;
            ++total_cnt;
            continue;
        }
        const double newScore = mainEnergy(start);
        const bool improved = bestScore > newScore;
        if (improved) {
            std::cerr << " trial#" << count << ";  bestScore=" << bestScore << "; newScore=" << newScore
                      << "; br=" << term.br << "; ru=" << term.ru << "; rg=" << term.rg << '\n';
            bestRg = term.rg;
            KeepStructure();
            bestScore = newScore;
            count = 0;
        }
        if (term.br < 0.8 && term.ru < 5.0 && term.rg < estimatedRg) break;
        if (!improved) {
            ++count;
            ++total_cnt;
        }
    } while (count <= 900 && total_cnt <= ed.remcPrerelaxTrialLimit);
    std::cerr << "#<<i" << " has inital RadialDope=" << bestScore << "; br=" << term.br << "; ru=" << term.ru
              << "; rg=" << term.rg << std::endl;

    // Without a weighted term that measures the shape, the replicas' rg, ru
    // and br are measured on each accepted chain.
    const bool measureAccepted = !weightedTermsMeasureShape();
    ScoringFunction shapeProbe;

    // Every replica starts from the kept chain, with that chain's energy and shape.
    const double energy0 = weightedEnergyOf(mBestStructure, 0);
    if (measureAccepted) {
        measureShape(shapeProbe, scoredResidues());
        new_rg = shapeProbe.rg;
        new_ru = shapeProbe.ru;
        new_br = shapeProbe.br;
    }
    for (Conformer& r : Replica) {
        r.rg = new_rg;
        r.ru = new_ru;
        r.br = new_br;
        r.Vec = mBestFBVec;
        r.Structure = mBestStructure;
        r.Label = mBestLabel;
        r.energy = energy0;
        r.HBenergy = mHBEnergy;
        r.burial = mBurialPenalty;
    }
    std::cerr << kReplicas << " Replicus: " << Replica[0].energy << "; HB=" << mHBEnergy
              << "; BurialPenalty=" << mBurialPenalty << std::endl;
    // The start chain competes with the final replicas. If its energy is too high to be listed,
    // the first final replica fills the empty list, so front() below has an entry either way.
    if (Replica[0].energy < kMaxEnergy) BestConformers.push_back(Replica[0]);
    for (auto& entry : mScoringFunctionList) entry.first->estimated_rg = bestRg + 1.0;
    if (ed.remcCountsSteps) mCurrentSimulationStep = 0;

    // With Max_Iters of 1 or less no round runs: the replicas all keep energy0 and merge as
    // duplicates, which leaves one decoy, the start chain.
    for (int iter = 1; iter < Max_Iters; ++iter) {
        for (int r = 0; r < kReplicas; ++r) {
            Conformer& rep = Replica[r];
            // All replicas share the one optimizer, so the replica's chain is made its kept state
            // for the round and copied back after the last move.
            mBestFBVec = rep.Vec;
            mBestStructure = rep.Structure;
            mBestLabel = rep.Label;
            double old_energy = rep.energy;
            reseed(mReplicaSeedSource, randomSeed, true);
            for (int s = 0; s < num_sampling; ++s) {
                SampleASegment(&start, &end);
                moveSegment(start, end);
                if (detectClashes()) continue;
                const double new_energy = weightedEnergyOf(mStructure, start);
                if (measureAccepted) {
                    measureShape(shapeProbe, scoredResidues());
                    new_rg = shapeProbe.rg;
                    new_ru = shapeProbe.ru;
                    new_br = shapeProbe.br;
                }
                if (!acceptsReplicaMove(old_energy, new_energy, Temp[r], uniform)) continue;
                if (!(new_energy <= old_energy)) {  // the case that took a draw
                    rep.segStart = start;
                    rep.segEnd = end;
                }
                term.rg = new_rg;
                term.ru = new_ru;
                term.br = new_br;
                KeepStructure();
                old_energy = new_energy;
            }
            rep.Vec = mBestFBVec;
            rep.Structure = mBestStructure;
            rep.Label = mBestLabel;
            rep.energy = old_energy;
            rep.HBenergy = mHBEnergy;
            rep.burial = mBurialPenalty;
            rep.br = term.br;
            rep.rg = term.rg;
            rep.ru = term.ru;
            // This copy only serves the progress line; the decoys are ranked from the start chain
            // and the replicas as they stand after the last round.
            if (BestConformer.energy > rep.energy) BestConformer = rep;
            std::cerr << "  REP: " << r << "(" << rep.segStart << "-" << rep.segEnd << ":" << start << "-" << end
                      << "); T=" << Temp[r] << "; HB=" << rep.HBenergy << "; E=" << rep.energy << "; rg=" << term.rg
                      << std::endl;
        }
        std::cerr << "Riteration#" << iter << "; HB=" << BestConformer.HBenergy
                  << "; BurialPenalty=" << BestConformer.burial << ";  best_energy=" << BestConformer.energy;
        if (ed.remcCountsSteps)
            std::cerr << "; current Step =" << mCurrentSimulationStep << "; weighting will start at "
                      << mStartingWeightedSimulationStep;
        std::cerr << std::endl;

        exchangeNeighbours(Replica, Temp, iter, uniform);
        if (ed.remcCountsSteps) mCurrentSimulationStep += num_sampling;
    }

    std::cerr << " BestConformers.size()=" << BestConformers.size() << std::endl;
    for (const Conformer& rep : Replica) mergeIntoBest(BestConformers, rep, kBestConformers);
    std::cerr << "BestConformers.size()=" << BestConformers.size() << std::endl;

    const double E0 = BestConformers.front().energy;
    for (std::size_t k = 0; k < BestConformers.size(); ++k) {
        const Conformer& c = BestConformers[k];
        const double diff = c.energy - E0;
        std::cerr << diff << "=" << c.energy << "-" << E0 << std::endl;
        if (!writesRankedConformer(k, c.energy, E0)) continue;
        mBestFBVec = c.Vec;
        mBestStructure = c.Structure;
        mBestLabel = c.Label;
        mEnergy = c.energy;
        term.br = c.br;
        term.ru = c.ru;
        term.rg = c.rg;
        std::cout << k << "#energy= " << mEnergy << std::flush;
        writeDecoy(outdir);
    }
}
