// The greedy and Metropolis searches, their shared clash removal and the
// energies they score moves with. Each search writes the kept state as one
// decoy.
#include "driver/ConformationOptimizer.h"

#include "common/FatalError.h"
#include "common/StreamedReal.h"
#include "driver/Constants.h"
#include "driver/Edition.h"
#include "driver/NumericSettings.h"
#include "driver/newconfig.h"
#include "scoring/ScoringBySS.h"
#include "scoring/ScoringFunction.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>

namespace {

// The factor by which the acceptance rule scales the temperature.
const double Kb = 0.00198576;

}  // namespace

// Dividing the difference by mJumpFactor acts like a higher temperature for uphill moves. A rise
// of 2 at temperature 1000 passes with probability exp(-2 / 1.98576), about 0.37, at factor 1 and
// about 0.78 at factor 4. Moves that do not raise the energy take no draw.
bool ConformationOptimizer::MCSacceptMove(double prev, double curr, double temperature) {
    const double diff = (prev - curr) / mJumpFactor;
    if (diff >= 0) return true;
    return drand48() < std::exp(diff / (temperature * Kb));
}

double ConformationOptimizer::jumpFactorAfterAcceptance(double jumpFactor) {
    // The factor grows by doubling from 1, so halving walks back through the powers of two: 8
    // gives 4 and 2 gives 1. At 1.9 or below it is set to 1, which keeps repeated acceptances from
    // pushing it further down.
    return jumpFactor > 1.9 ? jumpFactor * 0.5 : 1.0;
}

double ConformationOptimizer::weightedEnergyOf(const std::vector<Vector3>& trace, int start) {
    return calcEnergy2(assembledResidues(trace), start);
}

double ConformationOptimizer::mainEnergyOf(const std::vector<Vector3>& trace, int start) {
    return calcEnergy(assembledResidues(trace), start);
}

// Recognises the terms by name, and ReplicaExchange measures the shape itself when neither is in
// the list. A term renamed elsewhere has to be renamed here too, or that extra measurement starts
// running.
bool ConformationOptimizer::weightedTermsMeasureShape() const {
    for (const auto& entry : mScoringFunctionList)
        if (entry.first->mName == "dopePW" || entry.first->mName == "dopebeta") return true;
    return false;
}

// Moves first and samples afterwards, so the caller's start and end set the first move and come
// back as the last segment moved. On return the current chain is the kept one: the minimum can
// reach enough only in the pass that keeps the chain, and the cap branch copies the kept trace
// back. Callers score right away on the strength of this.
int ConformationOptimizer::removeClashes(int& start, int& end, bool report, int enough) {
    int minNumClashes = INT_MAX;
    for (long moves = 1;; ++moves) {
        moveSegment(start, end);
        const int n = countClashes();
        if (n < minNumClashes) {
            KeepStructure();
            minNumClashes = n;
        }
        if (report) std::cerr << "numClashes=" << n << "; and minNumClashes=" << minNumClashes << '\n';
        if (minNumClashes <= enough) return minNumClashes;
        if (moves >= mClashRemovalCap) {
            std::cerr << "warning: no chain with at most " << enough << " clashes after " << moves
                      << " moves; the search goes on from the chain with the fewest (" << minNumClashes << ")"
                      << std::endl;
            // The energies that follow score the current chain; make it the kept one.
            mStructure = mBestStructure;
            return minNumClashes;
        }
        SampleASegment(&start, &end);
    }
}

void ConformationOptimizer::GreedySearch(const std::string& outdir) {
    const int n = mProteinSize;
    int start = 0, end = n - 1;
    removeClashes(start, end, false, 0);
    std::cerr << "One conformation without clashes found! #" << mMaxIteration << std::endl;

    const double nativeScore = estimateNativeScore(mProteinSeq, mSecStruSeq);
    double bestScore = calcEnergy();
    if (mMaxIteration > 0) {
        // count is the run of trials without improvement and total_cnt all unsuccessful trials. An
        // improvement resets only count, so mMaxIteration limits failures rather than moves.
        int count = 0, total_cnt = 0;
        do {
            SampleASegment(&start, &end);
            moveSegment(start, end);
            if (detectClashes()) {
                ++count;
                ++total_cnt;
                continue;
            }
            const double score = calcEnergy();
            const bool improved = bestScore > score;
            if (improved) {
                std::cerr << " trial#" << count << ";  bestScore=" << streamed(bestScore)
                          << "; newScore=" << streamed(score) << '\n';
                KeepStructure();
                bestScore = score;
                count = 0;
            }
            // The estimate serves as a target: the first clash-free trial scoring below it ends
            // the search, after the branch above has had its chance to keep that trial.
            if (nativeScore > score) break;
            if (!improved) {
                ++count;
                ++total_cnt;
            }
        } while (count <= 1000 && total_cnt < mMaxIteration);
    }

    for (int i = 0; i < n; ++i) std::cout << i << ":" << mLabel[static_cast<std::size_t>(i)] << " ";
    std::cout << std::endl;
    std::cout << "Find a structural model with score=" << bestScore << std::endl;
    // The decoy's energy remark shows the score the search kept.
    mEnergy = bestScore;
    writeDecoy(outdir);
}

// Each repeat is a full search that writes its own decoy; the score from ssTerm only decides when
// to stop and which trace stays current.
void ConformationOptimizer::GreedySearch(const std::string& outdir, int numRepeats) {
    ScoringBySS ssTerm;
    double threshold = 0.0;
    if (!config || !config->getValue(STR_SS_FILTER_THRESHOLD, &threshold))
        throw FatalError("cannot find value for ssAcceptThreshold!", -1);

    // Just above zero, so only a repeat with a positive score, the negated value of the term, is
    // saved. A threshold of 0 or less is therefore already passed after the first repeat.
    double bestSSScore = 1.1754943508222875e-38;
    std::vector<Vector3> structureSave;
    bool saved = false;
    for (int i = 0; i < numRepeats; ++i) {
        GreedySearch(outdir);
        const double ssScore = -ssTerm.evaluate(mProteinSeq, mSecStruSeq, mBestStructure);
        if (ssScore > bestSSScore) {
            structureSave = mStructure;
            bestSSScore = ssScore;
            saved = true;
        }
        if (bestSSScore > threshold) break;
    }
    // Without a repeat above the initial score there is no saved trace; the
    // current one stays rather than an empty list.
    if (saved) mStructure = structureSave;
}

// MCMCSearch and metropolisWithoutMoves both take their limits from here, which keeps the warning
// in step with what the search does.
ConformationOptimizer::MetropolisSchedule ConformationOptimizer::metropolisSchedule(int bSimulatedAnnealing) const {
    MetropolisSchedule schedule{mSA_StartTemperature, mSA_EndTemperature, 0};
    if (!bSimulatedAnnealing) {
        schedule.maxTrials = edition().mcmcTrialsWithoutAnnealing;
    } else if (refine_segments.empty()) {
        schedule.maxTrials = mMaxIteration;
    } else {
        // Annealing over refinement segments starts at a fortieth of the configured temperature,
        // so 400 becomes 10, and its trial limit is fixed whatever mMaxIteration says.
        schedule.startTemperature = mSA_StartTemperature / 40;
        schedule.maxTrials = 2500;
    }
    return schedule;
}

namespace {

const char* const kNoMove = "the search will make no move (each decoy is the chain its clash removal ends with)";

std::string shown(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// Has to use the same test as the guard around the loop in GreedySearch; an empty string means
// that moves will be made.
std::string ConformationOptimizer::greedyWithoutMoves() const {
    if (mMaxIteration > 0) return std::string();
    return configurationName() + ": warning: " + STR_MAXIMUM_ITERATION + " = " + std::to_string(mMaxIteration) +
           ": " + kNoMove;
}

std::string ConformationOptimizer::metropolisWithoutMoves(int bSimulatedAnnealing) const {
    const MetropolisSchedule schedule = metropolisSchedule(bSimulatedAnnealing);
    if (schedule.makesMoves()) return std::string();
    const std::string file = configurationName() + ": warning: ";
    if (schedule.maxTrials <= 0)
        return file + STR_MAXIMUM_ITERATION + " = " + std::to_string(mMaxIteration) + ": " + kNoMove;
    std::string start = STR_START_TEMPERATION + " = " + shown(mSA_StartTemperature);
    if (schedule.startTemperature != mSA_StartTemperature)
        start += " (divided by 40 with refinement segments: " + shown(schedule.startTemperature) + ")";
    // Spells out the temperature condition of the search loop: with an end temperature of 200 the
    // margin is 200 / 200 = 1, so the start must exceed 201.
    return file + start + " is not above " + STR_END_TEMPERATION + " = " + shown(mSA_EndTemperature) +
           " by more than " + shown(mSA_EndTemperature / 200) + " (" + STR_END_TEMPERATION + " / 200): " + kNoMove;
}

std::string ConformationOptimizer::replicaExchangeWithoutMoves() const {
    // Follows the integer divisions of ReplicaExchange. With 100 anneal steps perRound is 12; 20
    // iterations then give 20 / 12 = 1 and the warning, while 24 give 2 and one round. Testing
    // perRound first avoids a division by zero.
    const int perRound = mAnnealSteps / 8;
    // Rounds 1 .. MAXIMUM_ITERATION / perRound - 1.
    if (perRound < 1 || mMaxIteration / perRound > 1) return std::string();
    return configurationName() + ": warning: " + STR_MAXIMUM_ITERATION + " = " + std::to_string(mMaxIteration) +
           " with " + STR_ANNEAL_STEPS + " = " + std::to_string(mAnnealSteps) + " (" + std::to_string(perRound) +
           (perRound == 1 ? " move" : " moves") + " per replica and round) leaves no replica-exchange round: the replicas will make no move "
           "(the decoys are the chain the greedy relaxation ends with)";
}

// Runs in two modes. With annealing, count numbers the trials and the temperature falls towards
// the end value. Without it the temperature stays at the start value and count is the number of
// trials since the last acceptance, so maxTrials limits failures in a row.
void ConformationOptimizer::MCMCSearch(const std::string& outdir, int bSimulatedAnnealing, double AnnealFact) {
    const Edition& ed = edition();
    const int n = mProteinSize;
    if (bSimulatedAnnealing) {
        const std::string problem = annealStepsProblem(configurationName(), mAnnealSteps, false);
        if (!problem.empty()) throw FatalError(problem);
    }

    mJumpFactor = 1.0;
    int start = 0, end = n - 1;
    mCurrentSimulationStep = 0;

    if (ed.mcmcReportsProgress) {
        std::cerr << "Inital Labels(" << mLabel.size() << "): ";
        for (std::size_t i = 0; i < mLabel.size(); ++i)
            std::cerr << mLabel[i] << "-" << (i < mBestLabel.size() ? mBestLabel[i] : std::string()) << " ";
    }

    if (!refine_segments.empty()) {
        mBestLabel = mLabel;
        KeepStructure();
        // Each marked segment is moved once and kept without a clash or energy test, so all of
        // them have been moved before the clash removal, whose first move takes the last one
        // again.
        for (const auto& seg : refine_segments) {
            std::cerr << "sample segment:" << seg.first << "-" << seg.second << std::endl;
            start = seg.first;
            end = seg.second;
            moveSegment(start, end);
            KeepStructure();
        }
    }

    // A refinement is content with up to 4 clashes here, and the count reached becomes the ceiling
    // for later trials; a search without segments aims for none.
    int minNumClashes = removeClashes(start, end, ed.mcmcReportsProgress, refine_segments.empty() ? 0 : 4);
    std::cerr << "One conformation without clashes found!" << std::endl;

    // The kept chain is the one the clash removal ended with.
    double energy = weightedEnergyOf(mBestStructure, 0);
    std::cerr << "First_Energy=" << energy << "; Burial=" << mBurialPenalty << "; mHBEnergy=" << mHBEnergy
              << std::endl;

    const MetropolisSchedule schedule = metropolisSchedule(bSimulatedAnnealing);
    const double Temp1 = schedule.startTemperature;
    const double Temp0 = schedule.endTemperature;
    const long maxNumTrials = schedule.maxTrials;
    if (ed.mcmcReportsProgress)
        std::cerr << "num of refine_segments=" << refine_segments.size() << "Start Temperature=" << Temp1 << std::endl;

    if (schedule.makesMoves()) {
        double temp_annealing = Temp1;
        double tcoeff = 1.0;
        // lastCount is the trial of the last acceptance; lastFactorCount is that or the last
        // doubling of the jump factor, whichever came later.
        long count = 1, lastCount = 0, lastFactorCount = 0;
        long moves = 0;
        do {
            SampleASegment(&start, &end);
            moveSegment(start, end);
            ++moves;
            if (bSimulatedAnnealing) {
                if (count % mAnnealSteps == 0) {
                    // With Temp1 = 100, Temp0 = 20 and AnnealFact = 0.5 the temperatures run 60,
                    // 40, 30: the distance to Temp0 shrinks by the factor each time, so Temp0 is
                    // approached but not crossed.
                    tcoeff = tcoeff * AnnealFact;
                    temp_annealing = tcoeff * (Temp1 - Temp0) + Temp0;
                    std::cerr << "New temperature: " << temp_annealing << "; mJumpFactor=" << mJumpFactor
                              << "; best Energy=" << energy << std::endl;
                    // Gives up when more than 20 temperature steps have passed without an
                    // acceptance or when the factor has passed 512, which takes ten doublings from
                    // 1. The move just made stays unscored, and the kept chain is not touched by
                    // it.
                    if (count - lastCount > 20L * mAnnealSteps || mJumpFactor > 512) break;
                }
                if (count - lastFactorCount >= mAnnealSteps) {
                    mJumpFactor = 2 * mJumpFactor;
                    lastFactorCount = count;
                }
            }

            bool countStep = true;
            const int clashes = countClashes();
            // countClashes > 0 is detectClashes without a second pass over the pairs.
            const bool rejected = clashes > 0 && (refine_segments.empty() || clashes > minNumClashes);
            if (!rejected) {
                // A chain with clashes gets this far only with refinement segments. The ceiling
                // drops before the energy test, so it tightens even if the move is then refused:
                // after a trial with 2 clashes, one with 3 is rejected.
                if (clashes < minNumClashes) {
                    std::cerr << "minNumClashes decrease to " << clashes << '\n';
                    minNumClashes = clashes;
                }
                const double new_energy = weightedEnergyOf(mStructure, start);
                const double T = bSimulatedAnnealing ? temp_annealing : Temp1;
                if (MCSacceptMove(energy, new_energy, T)) {
                    // A line per accepted move: streamed() writes its numbers as the stream would, faster.
                    std::cerr << " Riteration#" << count << "; HB=" << streamed(mHBEnergy)
                              << "; BurialPenalty=" << streamed(mBurialPenalty) << ";  best_energy=" << streamed(energy)
                              << "; new_energy=" << streamed(new_energy) << '\n';
                    mJumpFactor = jumpFactorAfterAcceptance(mJumpFactor);
                    KeepStructure();
                    energy = new_energy;
                    lastCount = lastFactorCount = count;
                    if (!bSimulatedAnnealing) {
                        // Zero together with the skipped increment makes the next unsuccessful
                        // trial number 1.
                        count = 0;
                        countStep = false;
                    }
                }
            }
            if (countStep) {
                ++count;
                mCurrentSimulationStep = static_cast<int>(count);
            }
            // Without annealing every acceptance restarts the count, so on a
            // flat energy the search would never end.
            if (!bSimulatedAnnealing && moves >= mMetropolisMoveCap) {
                std::cerr << "warning: the Metropolis search ends after " << moves << " moves without "
                          << maxNumTrials << " rejections in a row; the kept state is written" << std::endl;
                break;
            }
        } while (count <= maxNumTrials && temp_annealing - Temp0 > Temp0 / 200);
    }

    const std::time_t now = std::time(nullptr);
    std::cout << "energy= " << energy << "; HB=" << mHBEnergy << "; BMKPenalty=" << mBurialPenalty << " "
              << std::ctime(&now) << std::flush;
    mCurrentSimulationStep = 0;
    // The decoy's energy remark shows the energy of the kept state.
    mEnergy = energy;
    writeDecoy(outdir);
}
