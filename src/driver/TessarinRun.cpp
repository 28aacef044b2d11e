/*
 * Carries a run from the argument list to its decoys. Settings are parsed and checked against each
 * other before the configuration file is opened, so a refused combination costs no set-up. The
 * model setting then picks a matching optimizer and builder, and the run takes one of three ways:
 * posterior tables, a refinement merge, or a search for decoys. What it creates is stored in the
 * caller's RunObjects, and so outlives an exception that leaves runTessarin.
 */
#include "driver/TessarinRun.h"

#include "common/FatalError.h"
#include "driver/CommandLine.h"
#include "driver/ConformationOptimizer.h"
#include "driver/NumericSettings.h"
#include "driver/PhiPsiOptimizer.h"
#include "driver/RefinementRun.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/newconfig.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/StructureBuilder.h"
#include "structure/ThetaTauBuilder.h"

#include <iostream>
#include <memory>

namespace {

// Any model other than MODEL_PHIPSI means theta/tau here. makeBuilder makes the same choice, and
// the two must stay in step because the optimizer works on the builder it is handed.
std::unique_ptr<ConformationOptimizer> makeOptimizer(int model) {
    if (model == MODEL_PHIPSI) return std::make_unique<PhiPsiOptimizer>();
    return std::make_unique<ThetaTauOptimizer>();
}

std::unique_ptr<StructureBuilder> makeBuilder(int model) {
    if (model == MODEL_PHIPSI) return std::make_unique<PhiPsiBuilder>();
    return std::make_unique<ThetaTauBuilder>();
}

// Two decoys for a plain run, 20 once there are segments to resample, unless the edition fixes the
// count at two. The answer depends on refine_segments, so ask only after the refinement inputs are
// prepared.
int decoyCount(const Edition& edition, const ConformationOptimizer& optimizer) {
    if (edition.alwaysTwoDecoys) return 2;
    return optimizer.refine_segments.empty() ? 2 : 20;
}

// The posterior tables of the -p positions, every range checked against the
// chain before the first table is printed.
void printPosteriors(ConformationOptimizer& optimizer, const std::vector<PositionRange>& ranges,
                     const Edition& edition) {
    const int n = optimizer.proteinSize();
    // Testing both ends covers the positions between them: with n = 100, the range 95 to 99 passes
    // and 95 to 100 is refused at 100.
    for (const PositionRange& range : ranges)
        for (const int pos : {range.first, range.last})
            if (pos < 0 || pos >= n)
                throw FatalError(std::string(edition.programName) + ": -p position " + std::to_string(pos) +
                                 " is outside the chain of " + std::to_string(n) + " residues (positions count from 0)");
    for (const PositionRange& range : ranges)
        for (int pos = range.first; pos <= range.last; ++pos) optimizer.printVi(pos);
}

}  // namespace

// Defined here and not in the header, which only forward-declares the classes the unique_ptr
// members must be able to delete.
RunObjects::RunObjects() = default;

// The optimizer holds a plain pointer to the builder, so it goes first. The configuration is freed
// last, after this body, and the global still points to it while the other two are destroyed. The
// global is cleared only if it is this run's own, which leaves a Config installed by someone else
// in place.
RunObjects::~RunObjects() {
    optimizer.reset();
    builder.reset();
    if (config == configuration.get()) config = nullptr;
}

int runTessarin(int argc, char* argv[], const Edition& edition, RunObjects& objects) {
    RunSettings settings;
    if (!parseCommandLine(argc, argv, edition, settings)) {
        Usage(edition, std::cerr);
        return 2;
    }
    // Merging is done by ThetaTauOptimizer::mergeDecoy, and a phipsi run creates a PhiPsiOptimizer
    // instead.
    if (!settings.merge_pdb.empty() && settings.model == MODEL_PHIPSI)
        throw FatalError("tessarin: -M merges theta/tau models only; it cannot be used with -m phipsi");
    checkRefinementSettings(settings);
    // Replicas carry unit vectors, trace and labels: the theta/tau state only.
    if (settings.algorithm == ALGORITHM_REMC && settings.model == MODEL_PHIPSI)
        throw FatalError(std::string(edition.programName) +
                         ": -a REMC runs in the theta/tau representation only; it cannot be used with -m phipsi");

    checkProteinName(settings.proteinName, edition);
    // Position printing writes no decoy, and a merge writes m_<merge model>, not under -o.
    if (settings.arrPrint.empty() && settings.merge_pdb.empty()) checkOutputFolder(settings.outdir, settings.proteinName, edition);

    settings.randomSeed = seedGenerators(settings.randomSeed);

    objects.configuration = std::make_unique<Config>(settings.configFile);
    // The global only borrows the object; objects.configuration stays the owner.
    config = objects.configuration.get();
    config->configure();
    // Its warning names the file; without a single key the run could only
    // fail later, on a setting that merely seems to be missing.
    if (!config->wasRead()) return 1;
    checkNumericSettings(*config, settings, std::cerr);

    objects.optimizer = makeOptimizer(settings.model);
    objects.builder = makeBuilder(settings.model);
    ConformationOptimizer* optimizer = objects.optimizer.get();
    optimizer->setProteinName(settings.proteinName);
    objects.builder->setProteinName(settings.proteinName);
    // Passed without ownership: the builder must live as long as the optimizer may use it.
    optimizer->setStructureBuilder(objects.builder.get());

    if (!settings.sNativeFile.empty()) optimizer->GetNativeConformation(settings.sNativeFile);

    std::cerr << "checkpoint 4\n";
    optimizer->Initialize(static_cast<int>(settings.randomSeed));
    std::cerr << "checkpoint 5\n";

    if (!settings.arrPrint.empty()) {
        // The first build's printVi prints nothing: its positions are neither checked nor visited.
        if (edition.printsPosteriors) printPosteriors(*optimizer, settings.arrPrint, edition);
        return 0;
    }

    if (!settings.refine_pdb.empty()) {
        const RefinementInputs inputs = prepareRefinement(*optimizer, settings, std::cerr);
        if (!settings.merge_pdb.empty()) {
            runMerge(*optimizer, settings, inputs);
            return 0;
        }
    }

    // Each algorithm has its own test for a search without moves. An empty text means there is
    // nothing to report; otherwise the text is printed and the run goes on.
    const std::string withoutMoves = settings.algorithm == ALGORITHM_GREEDY ? optimizer->greedyWithoutMoves()
                                     : settings.algorithm == ALGORITHM_MCMC
                                         ? optimizer->metropolisWithoutMoves(settings.bUseSimulatedAnnealing)
                                         : optimizer->replicaExchangeWithoutMoves();
    if (!withoutMoves.empty()) std::cerr << withoutMoves << std::endl;

    const int count = decoyCount(edition, *optimizer);
    if (edition.refinement) std::cerr << "Generating " << count << " decoys." << std::endl;
    for (int i = 0; i < count; ++i) {
        if (settings.algorithm == ALGORITHM_GREEDY) {
            optimizer->GreedySearch(settings.outdir);
        } else if (settings.algorithm == ALGORITHM_MCMC) {
            optimizer->MCMCSearch(settings.outdir, settings.bUseSimulatedAnnealing, 0.9);
        } else {
            // One call ends the loop whatever count says, while the greedy and MCMC branches start
            // a new search on each pass.
            optimizer->ReplicaExchange(settings.outdir);
            break;
        }
    }
    return 0;
}
