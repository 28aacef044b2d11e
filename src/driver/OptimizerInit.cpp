// Set-up of an optimizer for one protein: label statistics, sampler, energy
// terms, backbone assembly, per-protein inputs, search settings and, in the
// subclasses, the angle clusters and the labels each position may take.
#include "driver/ConformationOptimizer.h"
#include "driver/PhiPsiOptimizer.h"
#include "driver/ThetaTauOptimizer.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "driver/Constants.h"
#include "driver/Edition.h"
#include "driver/LabelStatistics.h"
#include "driver/newconfig.h"
#include "sampler/Vantrel.h"
#include "sampler/bCNFSampler.h"
#include "structure/BackboneAssembler.h"
#include "structure/FB5Cluster.h"
#include "structure/MCsampler.h"
#include "structure/PhiPsiCluster.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

const Config& runConfig() {
    // Throws while config is still unset, so callers can use the returned reference without a null
    // test.
    if (!config) throw FatalError("tessarin: no run configuration has been read");
    return *config;
}

// The protein's sequence file, as loadSequenceAndSS names it.
std::string sequenceFile(const Config& conf, const std::string& proteinName) {
    // The result of getValue is not tested because the path built here only goes into error
    // messages.
    std::string seqPath;
    conf.getValue(STR_SEQ_PATH, &seqPath);
    return seqPath + "/" + proteinName + STR_SEQ_FILE_SUFFIX;
}

// The folding moves need a segment start in 2..N-2 and three Cα before it.
const int kMinimumResidues = 4;

// Builds one label per cluster index from 0 up: "f%d" with a count of 3 gives f0, f1, f2. The
// format must hold exactly one %d. The count must not be negative, since the cast in reserve would
// turn it into a huge size; callers refuse tables with fewer than one cluster first.
std::vector<std::string> clusterLabels(const char* format, int count) {
    std::vector<std::string> labels;
    labels.reserve(static_cast<std::size_t>(count));
    char buffer[32];
    for (int k = 0; k < count; ++k) {
        std::snprintf(buffer, sizeof buffer, format, k);
        labels.emplace_back(buffer);
    }
    return labels;
}

// Every cluster a label will name must hold the parameters its draw reads.
void checkAngleClusters(const PhiPsiCluster& clusters, const std::string& file, std::size_t parameters) {
    // Tested before the loop, which would pass an empty table without a complaint.
    if (clusters.getNumClusters() < 1) throw FatalError(file + ": no angle cluster in the file");
    for (int k = 0; k < clusters.getNumClusters(); ++k) {
        const std::size_t have = clusters.getClusters(k).size();
        if (have < parameters)
            throw FatalError(file + ": cluster " + std::to_string(k) + " has " + std::to_string(have) +
                             " parameters, " + std::to_string(parameters) + " needed (clusters are numbered 0.." +
                             std::to_string(clusters.getNumClusters() - 1) + ")");
    }
}

}  // namespace

// Prepares what both kinds of optimizer share. The subclasses call it first and then rely on
// mProteinSize and mVantrel. The order inside matters: settings before the library, sequence
// before the energy terms and the label sampler, weights before the segment-start table. Any
// failure leaves by FatalError, with the object partly set up.
void ConformationOptimizer::Initialize(int seed) {
    const Config& conf = runConfig();
    std::ostream& log = std::cerr;
    randomSeed = seed;

    // Cleared first because the two files are optional: a stream that did not open is skipped
    // without an error, and entries from an earlier set-up must not stand in for it.
    clearLabelStatistics();
    {
        std::ifstream in = openInputFile("probT.txt");
        if (in) readTripletStatistics(in, "probT.txt", log);
    }
    {
        std::ifstream in = openInputFile("2probT.txt");
        if (in) readPairStatistics(in, "2probT.txt", log);
    }

    // A merge run has no label sampler, so mVantrel stays null and every later use, here and in
    // the subclasses, has to be guarded by a test for it.
    if (!bMergePDB) mVantrel = std::make_unique<Vantrel>();
    log << "void ConformationOptimizer::Initialize()" << std::endl;

    std::string modelDir, optionFile, templateFile;
    // Each key found adds 1, so a sum of 7 means all are present. With two keys absent the sum is
    // 5, and missingKeys is given the full list to name them. The interval key counts too.
    int found = conf.getValue(STR_CRF_MODEL_DIR, &modelDir);
    found += conf.getValue(STR_CRF_OPTION_FILE, &optionFile);
    found += conf.getValue(STR_CRF_FEATURE_TEMPLATE_FILE, &templateFile);
    found += conf.getValue(STR_FRAGLEN, &fragLen);
    found += conf.getValue(STR_LIBLEN, &libLen);
    found += conf.getValue(STR_INTERVAL, &interval);
    found += conf.getValue(STR_FRAGLIBFILE, &fragLibFile);
    if (found != 7)
        throw FatalError("Fatal error: please make sure the CRF model setting is correct!\n" +
                         conf.missingKeys({STR_CRF_MODEL_DIR, STR_CRF_OPTION_FILE, STR_CRF_FEATURE_TEMPLATE_FILE,
                                           STR_FRAGLEN, STR_LIBLEN, STR_INTERVAL, STR_FRAGLIBFILE}));

    log << "read fragment lib: " << fragLibFile << std::endl;
    // Needs fragLen, libLen and fragLibFile in the members already, as only the log is passed in.
    readLib(log);
    log << "crfModelDir=" << modelDir << "; crfOptionFile=" << optionFile
        << "; crfFeatureTemplateFile=" << templateFile << std::endl;

    // A facade without a model can neither prepare the protein nor draw a
    // label; the run ends here rather than at the first move.
    if (mVantrel && mVantrel->InitSampler(modelDir, optionFile, templateFile) != 0)
        throw FatalError(mVantrel->loadError().empty() ? modelDir + ": the label model cannot be loaded"
                                                       : mVantrel->loadError());

    // Filled as a local object and handed over only once its files have been read, so a throw in
    // between frees it and leaves the optimizer's current assembler in place. The pointer is null
    // after the move.
    auto assembler = std::make_unique<BackboneAssembler>();
    const std::string bbqFile = modelDir + "/BBQ.dat";
    assembler->LoadBBQ(bbqFile);
    // LoadBBQ gives no result that is looked at here, so the number of records tells whether the
    // file was usable.
    if (assembler->bbq()->size() == 0) throw FatalError(bbqFile + ": no BBQ record read; full residues cannot be built");
    assembler->LoadRamaTypology("./config/RamaTypology.par");
    assembler->ReadSideChainComm(modelDir + "/config/sidechain.comm");
    setBackboneAssembler(std::move(assembler));
    mBBQFile = bbqFile;

    // Must run before the size test below, and before anything that is sized or indexed by
    // mProteinSize.
    loadSequenceAndSS(conf, log);
    if (mProteinSize < kMinimumResidues)
        throw FatalError(sequenceFile(conf, mProteinName) + ": " + std::to_string(mProteinSize) +
                         " residues; folding needs at least " + std::to_string(kMinimumResidues));

    // The energy terms come after the protein's inputs: the hydrogen-bond term
    // copies the confidences and the network burial term the profile lines
    // when it is initialised, and before the inputs are read both are empty.
    setScoringFunction(conf, *mEnergyTerms, log);

    log << "STR_PRETAG_PATH=" << STR_PRETAG_PATH << std::endl;
    std::string pretagPath;
    if (!conf.getValue(STR_PRETAG_PATH, &pretagPath))
        throw FatalError("Fatal error: please make sure the pretag path is correctly set!\n" +
                         conf.missingKeys({STR_PRETAG_PATH}));
    mPretagFile = pretagPath + "/" + mProteinName + STR_PRETAG_FILE_SUFFIX;
    // Two kinds of failure end here as a FatalError: a nonzero result names the pretag file, while
    // a length mismatch is rethrown with both files and their residue counts, so the user can see
    // which one to correct.
    try {
        if (mVantrel && mVantrel->Initialize(mProteinSeq, mSecStruSeq, mPretagFile, 1, 0) != 0)
            throw FatalError(mPretagFile + ": the label sampler cannot be prepared from this pretag file");
    } catch (const PretagLengthMismatch& e) {
        throw FatalError(std::string(e.what()) + "\n" + sequenceFile(conf, mProteinName) + ": " +
                         std::to_string(mProteinSize) + " residues; " + mPretagFile + ": " +
                         std::to_string(e.pretagResidues));
    }
    log << "checkpoint" << std::endl;
    // Turned on here, but the sets themselves are filled by the subclasses after this method
    // returns.
    if (mVantrel) mVantrel->UseAllowedSet(1);

    const std::size_t n = static_cast<std::size_t>(mProteinSize);
    // One entry per residue in each array; assign also wipes whatever an earlier set-up left.
    mLabel.assign(n, std::string());
    mBestLabel.assign(n, std::string());
    mStructure.assign(n, Vector3(0.0f, 0.0f, 0.0f));
    mBestStructure.assign(n, Vector3(0.0f, 0.0f, 0.0f));

    // These keys are optional: the results are ignored, and an absent key leaves the member at the
    // value it had.
    conf.getValue(STR_MAXIMUM_ITERATION, &mMaxIteration);
    conf.getValue(STR_START_TEMPERATION, &mSA_StartTemperature);
    conf.getValue(STR_END_TEMPERATION, &mSA_EndTemperature);
    conf.getValue(STR_ANNEAL_STEPS, &mAnnealSteps);
    conf.getValue(STR_STOP_ESP_STEP, &mStopEspSteps);
    conf.getValue(STR_STARTING_WEIGHTED_SIMULATION_STEP, &mStartingWeightedSimulationStep);
    conf.getValue(STR_SIMULATION_WEIGHT_ALPHA, &mSimulationWeightAlpha);
    conf.getValue(STR_SIMULATION_WEIGHT_BETA, &mSimulationWeightBeta);
    conf.getValue(STR_SIMULATION_WEIGHT_COIL, &mSimulationWeightCoil);

    // Comes after the three weights are read and the secondary structure is loaded, since the
    // table is computed from both.
    fillSegmentStartDistribution();

    // Emptied first, so that a second set-up replaces the native coordinates instead of appending
    // to them.
    fragNative.clear();
    for (const Vector3& p : mStructureNative) fragNative.push_back({p.x, p.y, p.z});

    log << "ConformationOptimizer::Initialize() done. START_TEMPERATION=" << mSA_StartTemperature
        << " MAXIMUM_ITERATION=" << mMaxIteration << std::endl;
}

// Any letter other than H or E takes the coil weight. The index must lie inside mSecStruSeq, as it
// is not checked.
int ConformationOptimizer::segmentStartWeight(int i) const {
    const char ss = mSecStruSeq[static_cast<std::size_t>(i)];
    if (ss == 'H') return mSimulationWeightAlpha;
    if (ss == 'E') return mSimulationWeightBeta;
    return mSimulationWeightCoil;
}

// Builds a cumulative table over the starts 2..n-3: each entry holds the share of the weight that
// lies before it, so the first is 0 and the total of 1 is not stored. Positions outside that range
// stay 0.
void ConformationOptimizer::fillSegmentStartDistribution() {
    const int n = mProteinSize;
    mProbAsSegmentStart.assign(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    mSegmentStartScale = 0.0;
    // With four residues the range 2..n-3 is empty. Returning here keeps such a protein from being
    // refused below for having no weight.
    if (!(n - 2 > 2)) return;
    long total = 0;
    bool negative = false;
    for (int i = 2; i <= n - 3; ++i) {
        const int w = segmentStartWeight(i);
        // Tracked apart from the sum, because a positive total can hide a negative weight: -1 and
        // 3 add up to 2, yet the running sums would go down.
        negative = negative || w < 0;
        total += w;
    }
    if (total <= 0 || negative) {
        // Only the second build draws from this distribution; without a
        // positive mass it cannot draw a start at all.
        if (edition().ssWeightedSegmentStart)
            throw FatalError(configurationName() + ": SIMULATION_WEIGHT_ALPHA, SIMULATION_WEIGHT_BETA and "
                             "SIMULATION_WEIGHT_COIL give the segment starts 2.." + std::to_string(n - 3) +
                             " of " + mProteinName + (negative ? " a negative weight" : " no weight"));
        // Where starts are not drawn from this table, it stays all zero with a scale of 0.
        return;
    }
    // Example: eight residues give starts 2..5. With weights 1, 1, 3, 3 the total is 8 and the
    // scale 0.125, and the entries become 0, 0.125, 0.25 and 0.625.
    const double scale = 1.0 / static_cast<double>(total);
    mSegmentStartScale = scale;
    double running = 0.0;
    for (int i = 2; i <= n - 3; ++i) {
        mProbAsSegmentStart[static_cast<std::size_t>(i)] = running;
        running += segmentStartWeight(i) * scale;
    }
}

// Gives error messages a subject even when config is null or has no source name.
std::string ConformationOptimizer::configurationName() const {
    if (config && !config->sourceName().empty()) return config->sourceName();
    return "the run configuration";
}

// Adds the FB5 clusters and the theta/tau labels to the shared set-up. The cluster file key is
// required even in a merge run, although the file is then not loaded.
void ThetaTauOptimizer::Initialize(int seed) {
    ConformationOptimizer::Initialize(seed);
    std::ostream& log = std::cerr;
    log << "Reading cluster parameters from the file" << std::endl;
    std::string clusterFile;
    if (!runConfig().getValue(STR_THETATAU_MODEL_PARAM_FILE, &clusterFile))
        throw FatalError("cannot find value for thetaTauClusterFileName in ThetaTauOptimizer", -1);

    const int n = mProteinSize;
    if (mVantrel) {
        mKentSampler = std::make_unique<FB5Cluster>(clusterFile.c_str());
        mKentSource = clusterFile;
        const int k = mKentSampler->mNumCluster;
        if (k < 1) throw FatalError(clusterFile + ": no FB5 cluster in the file");
        // Runs inside the mVantrel test because it dereferences that pointer unchecked.
        checkGatedBoundaryLabel();
        log << "Setting constraints to the Vantrel..." << static_cast<const void*>(mVantrel.get()) << std::endl;
        log << "mKentSampler.NumClusters=" << k << std::endl;
        mVantrel->setSequenceLength(n);
        mVantrel->setAllowedStates(0, {"d0"});
        mVantrel->setAllowedStates(1, {"d0"});
        mVantrel->setAllowedStates(n - 1, {"d0"});
        log << "^*^^" << std::endl;
        // The number in a label is a cluster index, so the labels must cover exactly 0..k-1.
        const std::vector<std::string> labels = clusterLabels("f%d", k);
        for (int i = 2; i <= n - 1; ++i) mVantrel->setAllowedStates(i, labels);
    }
    mFBVec.assign(static_cast<std::size_t>(n), Vector3(0.0f, 0.0f, 0.0f));
    mBestFBVec.assign(static_cast<std::size_t>(n), Vector3(0.0f, 0.0f, 0.0f));
    log << "^^^" << std::endl;
}

// Applies only to an edition that treats the last label as the boundary, with a gated sampler, a
// loaded pCNF and pair states; otherwise it returns without judging. With 21 labels it is label 20
// that must be "d0".
void ThetaTauOptimizer::checkGatedBoundaryLabel() const {
    if (!edition().gatedLastLabelIsBoundary || !mVantrel->isGated() || !mVantrel->pCNF) return;
    const bCNFSampler& cnf = *mVantrel->pCNF;
    if (!cnf.pairStates()) return;
    const int last = cnf.num_labels - 1;
    const std::string& name = cnf.labelMapI2S[static_cast<std::size_t>(last)];
    if (name != "d0")
        throw FatalError(cnf.m_strLabelFile + ": label " + std::to_string(last) + " (\"" + name +
                         "\") begins every chain of an order-" + std::to_string(cnf.nModel) +
                         " model; a theta/tau run needs the boundary label \"d0\" there");
}

// Adds the three angle tables to the shared set-up. They are loaded and checked in a merge run
// too; only the label sets depend on mVantrel.
void PhiPsiOptimizer::Initialize(int seed) {
    ConformationOptimizer::Initialize(seed);
    const Config& conf = runConfig();
    std::string phiPsiFile, psiFile, phiFile;
    int found = conf.getValue(STR_PHIPSI_MODEL_PARAM_FILE, &phiPsiFile);
    found += conf.getValue(STR_PSI_MODEL_PARAM_FILE, &psiFile);
    found += conf.getValue(STR_PHI_MODEL_PARAM_FILE, &phiFile);
    if (found != 3) throw FatalError("cannot find values for phiPsiClusterFileName in PhiPsiOptimizer");

    mPhiPsiCluster = std::make_unique<PhiPsiCluster>(phiPsiFile.c_str());
    mPsiCluster = std::make_unique<PhiPsiCluster>(psiFile.c_str());
    mPhiCluster = std::make_unique<PhiPsiCluster>(phiFile.c_str());
    mPhiPsiSource = phiPsiFile;
    mPsiSource = psiFile;
    mPhiSource = phiFile;
    // Sine-model clusters carry five parameters, von Mises clusters two.
    checkAngleClusters(*mPhiPsiCluster, phiPsiFile, 5);
    checkAngleClusters(*mPsiCluster, psiFile, 2);
    checkAngleClusters(*mPhiCluster, phiFile, 2);

    const int n = mProteinSize;
    if (mVantrel) {
        // The first residue has no phi and the last no psi, so the ends draw from single-angle
        // clusters and the rest from pairs. With six residues, position 0 takes h labels, 1..4
        // take m labels and 5 takes t labels.
        const std::vector<std::string> psiLabels = clusterLabels("h%d", mPsiCluster->getNumClusters());
        const std::vector<std::string> phiLabels = clusterLabels("t%d", mPhiCluster->getNumClusters());
        const std::vector<std::string> pairLabels = clusterLabels("m%d", mPhiPsiCluster->getNumClusters());
        mVantrel->setSequenceLength(n);
        mVantrel->setAllowedStates(0, psiLabels);
        mVantrel->setAllowedStates(n - 1, phiLabels);
        for (int i = 1; i <= n - 2; ++i) mVantrel->setAllowedStates(i, pairLabels);
    }
    mAngles.assign(static_cast<std::size_t>(n), Vector2(0.0f, 0.0f));
    mBestAngles.assign(static_cast<std::size_t>(n), Vector2(0.0f, 0.0f));
    mAngleSampler = std::make_unique<MCsampler>();
}
