// One move of a search: segment choice, label draw, angle draw, rebuild and
// clash tests, for both backbone representations. Every move starts from the
// kept state, so a rejected move leaves nothing behind. Nothing here
// allocates once the state lists are sized (Initialize): labels are short
// enough for the strings' own buffers and every list is assigned in place.
#include "driver/ConformationOptimizer.h"
#include "driver/PhiPsiOptimizer.h"
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"
#include "driver/Edition.h"
#include "sampler/Vantrel.h"
#include "structure/CalphaPositions.h"
#include "structure/FB5Cluster.h"
#include "structure/MCsampler.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/PhiPsiCluster.h"
#include "structure/ThetaTauBuilder.h"

#include <BALL/KERNEL/protein.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Largest number of residues a segment may span inside a refinement segment.
const int MAX_SEG_LENGTH = 15;

// The cluster number of a label: the decimal number after its first letter;
// -1 when the rest of the label is not a number.
int clusterNumber(const std::string& label) {
    // Turns "f12" into 12. The checks refuse what strtol would accept: a sign or space after the
    // letter, as in "f-3", and trailing text, as in "f12x". errno is cleared first because strtol
    // sets it on overflow but does not reset it on success.
    if (label.size() < 2) return -1;
    const char* digits = label.c_str() + 1;
    if (*digits < '0' || *digits > '9') return -1;
    char* end = nullptr;
    errno = 0;
    const long k = std::strtol(digits, &end, 10);
    if (*end != '\0' || errno == ERANGE || k > INT_MAX) return -1;
    return static_cast<int>(k);
}

[[noreturn]] void noSuchCluster(const std::string& file, const std::string& label, int pos, int count) {
    throw FatalError(file + ": the label " + label + " sampled for position " + std::to_string(pos) +
                     " names no cluster of the " + std::to_string(count) + " in the file");
}

}  // namespace

// ---- segment choice ----

void ConformationOptimizer::SampleASegment(int* start, int* end) {
    // The end lies 0 to 14 positions after a uniform start and is cut at the last residue: with 20
    // residues, a start of 12 and a draw of 14 give 12-19, not 12-26.
    const int n = mProteinSize;
    *start = static_cast<int>(random() % n);
    *end = *start + static_cast<int>(random() % 15);
    if (*end > n - 1) *end = n - 1;
}

// Chooses in one of three ways: by secondary structure, inside a refinement segment, or by
// entropy. The two weighted ways apply only once the step count has passed
// mStartingWeightedSimulationStep; until then the start is uniform over 2..n-2.
void ThetaTauOptimizer::SampleASegment(int* start, int* end) {
    const int n = mProteinSize;
    if (edition().ssWeightedSegmentStart) {
        if (mCurrentSimulationStep > mStartingWeightedSimulationStep)
            *start = secondaryStructureStart();
        else
            *start = 2 + static_cast<int>(random() % (n - 3));
        *end = *start + static_cast<int>(random() % 15);
        if (*end > n - 2) *end = n - 2;
        return;
    }
    if (!refine_segments.empty()) {
        // Segments are equally likely whatever their length. For (5, 12) the start falls in 5..12;
        // for (0, 10) it falls in 2..8.
        const std::pair<int, int>& seg = refine_segments[static_cast<std::size_t>(random() % refine_segments.size())];
        const int a = seg.first, b = seg.second;
        // A segment too short for its draw keeps its first position; the
        // segment file decides these, and a division by zero must not follow.
        if (a == 0)
            *start = b > 3 ? 2 + static_cast<int>(random() % (b - 3)) : 2;
        else
            *start = b >= a ? a + static_cast<int>(random() % (b - a + 1)) : a;
        // Counts the positions from the start to b, so the end cannot pass the segment: a start of
        // 8 with b = 10 gives room 3 and an end in 8..10.
        const int room = b + 1 - *start;
        const int m = room < MAX_SEG_LENGTH ? room : MAX_SEG_LENGTH;
        *end = *start + (m > 0 ? static_cast<int>(random() % m) : 0);
        return;
    }
    // Drawn before the start because the entropy weights depend on it. The incoming *start is the
    // fallback for a chain without candidates, so the caller must have set it.
    const int L = static_cast<int>(random() % 15);
    if (mCurrentSimulationStep > mStartingWeightedSimulationStep)
        *start = entropyWeightedStart(L, *start);
    else
        *start = 2 + static_cast<int>(random() % (n - 3));
    *end = *start + L;
    if (*end > n - 2) *end = n - 2;
}

// Draws a start with probability proportional to the exponential of the entropies summed over
// i..i+h. The list goes in place from sums to exponentials to running totals, and overwrites the
// bounds that secondaryStructureStart reads from the same member. With n = 10 and L = 4, h is 2,
// the candidates are 2..6 and the last window ends at 8, which is n-2.
int ThetaTauOptimizer::entropyWeightedStart(int L, int start) {
    const int n = mProteinSize;
    const int h = L / 2;
    const int M = n - h - 1;  // candidates 2 .. M-1
    double* prob = mProbAsSegmentStart.data();
    if (M > 2) {
        const std::vector<double>* entropies = mVantrel ? &mVantrel->entropies : nullptr;
        auto entropy = [&](int i) {
            return entropies && static_cast<std::size_t>(i) < entropies->size() ? (*entropies)[static_cast<std::size_t>(i)]
                                                                                : 1.0;
        };
        double total = 0.0;
        for (int i = 2; i < M; ++i) {
            double w = 0.0;
            for (int j = i; j <= i + h; ++j) w += entropy(j);
            prob[i] = w;
            total += w;
        }
        // The divisor is the number of candidates, M-2. Subtracting the mean keeps the
        // exponentials moderate and leaves the probabilities as they are, since the common factor
        // cancels in the division by S.
        const double mean = total / (n - h - 3);
        double S = 0.0;
        for (int i = 2; i < M; ++i) {
            prob[i] = std::exp(prob[i] - mean);
            S += prob[i];
        }
        double running = 0.0;
        for (int i = 2; i < M; ++i) {
            running += prob[i];
            prob[i] = running / S;
        }
    }
    const double u = drand48();
    if (M <= 2) return start;
    // Five equal weights give the totals 0.2, 0.4, 0.6, 0.8 and 1.0, so u = 0.5 picks start 4.
    for (int i = 2; i < M; ++i)
        if (u < prob[i]) return i;
    return M - 1;
}

int ConformationOptimizer::secondaryStructureStart() {
    const int n = mProteinSize;
    // Fewer than five residues leave no position 2..N-3 to weigh.
    if (n - 3 < 2 || mSegmentStartScale <= 0.0) return 2 + static_cast<int>(random() % (n - 3));
    // Position i owns the interval from its stored lower bound up to that bound plus its scaled
    // weight, so the bounds must be filled in beforehand. A position of weight 0 has an empty
    // interval and is not matched.
    const double u = drand48();
    for (int i = 2; i <= n - 3; ++i) {
        const double low = mProbAsSegmentStart[static_cast<std::size_t>(i)];
        if (low <= u && u < low + segmentStartWeight(i) * mSegmentStartScale) return i;
    }
    // Rounding left u above the last interval: the last position that has weight.
    for (int i = n - 3; i > 2; --i)
        if (segmentStartWeight(i) > 0) return i;
    return 2;
}

// ---- labels ----

void ConformationOptimizer::SampleLabels(int start, int end) {
    mLabel = mBestLabel;
    if (mVantrel) mVantrel->Sample(mLabel, start, end, 0);
    if (mMarkEndsUndrawn) {
        const std::size_t n = mLabel.size();
        // Done after sampling so that the marks override the model's labels; SampleAngles then
        // passes over these three positions and their kept angles remain.
        mLabel[n - 1] = "d0";
        mLabel[0] = "d0";
        mLabel[1] = "d0";
    }
}

// Each step reads what the one before it wrote, so the order is fixed. The range test comes first,
// before any current state changes. Clash tests and KeepStructure are left to the caller.
void ConformationOptimizer::moveSegment(int start, int end) {
    if (start < 0 || end >= mProteinSize || start > end)
        throw FatalError("ConformationOptimizer: segment " + std::to_string(start) + "-" + std::to_string(end) +
                         " outside the chain of " + std::to_string(mProteinSize) + " residues");
    SampleLabels(start, end);
    SampleAngles(start, end);
    BuildStructure(start, end);
}

// ---- theta/tau ----

void ThetaTauOptimizer::SampleAngles(int start, int end) {
    if (!mKentSampler) throw FatalError("ThetaTauOptimizer: no FB5 cluster set is loaded (Initialize has not run)");
    mFBVec = mBestFBVec;
    const int n = mProteinSize;
    const int clusters = mKentSampler->mNumCluster;
    // The label at n-2 may become "f67" for the draw alone. Putting the old one back keeps the
    // substitute out of mBestLabel, which KeepStructure copies from mLabel.
    const std::string saved = mLabel[static_cast<std::size_t>(n - 2)];
    for (int pos = start; pos <= end; ++pos) {
        std::string& label = mLabel[static_cast<std::size_t>(pos)];
        // The last vector of the chain is drawn from cluster 67 when no label names one.
        if (pos == n - 2 && label == "d0") label = "f67";
        if (label == "d0") {
            if (pos == 0 || pos == 1 || pos == n - 1) continue;
            throw FatalError("Fatal error: an incorrect label d0 sampled for position " + std::to_string(pos));
        }
        if (label.empty() || label[0] != 'f')
            throw FatalError("Fatal error: an incorrect label " + label + " sampled for position " +
                             std::to_string(pos));
        // The -1 of a malformed label fails the same test as a number too large. The substituted
        // "f67" is tested too, so it needs a set of at least 68 clusters.
        const int k = clusterNumber(label);
        if (k < 0 || k >= clusters) noSuchCluster(mKentSource, label, pos, clusters);
        double rev[3];
        mKentSampler->sample(rev, k);
        mFBVec[static_cast<std::size_t>(pos)].set(static_cast<float>(rev[0]), static_cast<float>(rev[1]),
                                                  static_cast<float>(rev[2]));
    }
    mLabel[static_cast<std::size_t>(n - 2)] = saved;
}

void ThetaTauOptimizer::BuildStructure(int start, int) {
    ThetaTauBuilder* builder = dynamic_cast<ThetaTauBuilder*>(mStructureBuilder);
    if (!builder) throw FatalError("ThetaTauOptimizer: the structure builder is not a theta/tau builder");
    builder->presetBondLengths = presetBondLengths;
    // Restores the part up to the segment's start, so that nothing of a rejected move's structure
    // remains there when the builder continues from start.
    for (int i = 0; i <= start; ++i)
        mStructure[static_cast<std::size_t>(i)] = mBestStructure[static_cast<std::size_t>(i)];
    builder->build(mProteinSeq, mFBVec, start, mStructure);
}

// The next move takes all three as its base; keeping only some would pair vectors with a structure
// they did not produce.
void ThetaTauOptimizer::KeepStructure() {
    mBestLabel = mLabel;
    mBestFBVec = mFBVec;
    mBestStructure = mStructure;
}

bool ThetaTauOptimizer::detectClashes() { return mClashCounter.any(mStructure); }
int ThetaTauOptimizer::countClashes() { return mClashCounter.count(mStructure); }

// ---- phi/psi ----

void PhiPsiOptimizer::SampleAngles(int start, int end) {
    if (!mAngleSampler) throw FatalError("PhiPsiOptimizer: no angle clusters are loaded (Initialize has not run)");
    mAngles = mBestAngles;
    const int n = mProteinSize;
    for (int pos = start; pos <= end; ++pos) {
        const std::string& label = mLabel[static_cast<std::size_t>(pos)];
        // The first letter picks the cluster set and the angles that change: m redraws phi and psi
        // together, h only psi, t only phi. So "h7" draws one value from psi cluster 7 into
        // angle.y, while angle.x stays as kept.
        const char kind = label.empty() ? '\0' : label[0];
        const PhiPsiCluster* set = nullptr;
        const std::string* source = nullptr;
        if (kind == 'm') {
            set = mPhiPsiCluster.get();
            source = &mPhiPsiSource;
        } else if (kind == 'h') {
            set = mPsiCluster.get();
            source = &mPsiSource;
        } else if (kind == 't') {
            set = mPhiCluster.get();
            source = &mPhiSource;
        } else {
            // The chain ends keep their kept angles, as a theta/tau "d0" does.
            if (pos == 0 || pos == 1 || pos == n - 1) continue;
            throw FatalError("Fatal error: unrecognized CRF labels sampled from the CRF model.");
        }
        const int k = clusterNumber(label);
        if (k < 0 || k >= set->getNumClusters()) noSuchCluster(*source, label, pos, set->getNumClusters());
        Vector2& angle = mAngles[static_cast<std::size_t>(pos)];
        if (kind == 'm') {
            double phiPsi[2];
            mAngleSampler->sample2Dpdf(phiPsi, set->getClusters(k), 0);
            angle.set(static_cast<float>(phiPsi[0]), static_cast<float>(phiPsi[1]));
        } else {
            double value = 0.0;
            mAngleSampler->sample1Dpdf(&value, set->getClusters(k), 0);
            if (kind == 'h')
                angle.y = static_cast<float>(value);
            else
                angle.x = static_cast<float>(value);
        }
    }
}

void PhiPsiOptimizer::BuildStructure(int, int) {
    PhiPsiBuilder* builder = dynamic_cast<PhiPsiBuilder*>(mStructureBuilder);
    if (!builder) throw FatalError("PhiPsiOptimizer: the structure builder is not a phi/psi builder");
    // Dropping the previous model first means that a build that throws leaves no stale model for
    // KeepStructure to adopt. The new one arrives as a raw pointer, which mProtein then owns.
    mProtein.reset();
    BALL::Protein* built = nullptr;
    builder->build(mProteinSeq, mAngles, &built);
    mProtein.reset(built);
    // The clash tests read these positions and not the protein, so they must be refreshed after
    // each build.
    getCalphaPositions(mProtein.get(), mStructure);
}

// Afterwards mProtein is empty until the next BuildStructure, so the accepted model has to be read
// from mBestProtein.
void PhiPsiOptimizer::KeepStructure() {
    mBestLabel = mLabel;
    mBestAngles = mAngles;
    mBestStructure = mStructure;
    // The kept model changes hands; keeping twice without a rebuild keeps the model there is.
    if (mProtein) mBestProtein = std::move(mProtein);
}

bool PhiPsiOptimizer::detectClashes() { return mClashCounter.any(mStructure); }
int PhiPsiOptimizer::countClashes() { return mClashCounter.count(mStructure); }
