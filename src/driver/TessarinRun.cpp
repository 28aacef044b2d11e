#include "driver/TessarinRun.h"

#include "common/FatalError.h"
#include "driver/CommandLine.h"
#include "driver/ConformationOptimizer.h"
#include "driver/PhiPsiOptimizer.h"
#include "driver/ThetaTauOptimizer.h"
#include "driver/SegmentFile.h"
#include "driver/newconfig.h"
#include "structure/PhiPsiBuilder.h"
#include "structure/StructureBuilder.h"
#include "structure/ThetaTauBuilder.h"

#include <iostream>
#include <memory>

namespace {

// Owns the global configuration for the length of a run.
class ConfigScope {
public:
    explicit ConfigScope(const std::string& file) : mConfig(std::make_unique<Config>(file)) { config = mConfig.get(); }
    ~ConfigScope() { config = nullptr; }
    ConfigScope(const ConfigScope&) = delete;
    ConfigScope& operator=(const ConfigScope&) = delete;
    Config& get() { return *mConfig; }

private:
    std::unique_ptr<Config> mConfig;
};

std::unique_ptr<ConformationOptimizer> makeOptimizer(int model) {
    if (model == MODEL_PHIPSI) return std::make_unique<PhiPsiOptimizer>();
    return std::make_unique<ThetaTauOptimizer>();
}

std::unique_ptr<StructureBuilder> makeBuilder(int model) {
    if (model == MODEL_PHIPSI) return std::make_unique<PhiPsiBuilder>();
    return std::make_unique<ThetaTauBuilder>();
}

int decoyCount(const Edition& edition, const ConformationOptimizer& optimizer) {
    if (edition.alwaysTwoDecoys) return 2;
    return optimizer.refine_segments.empty() ? 2 : 20;
}

}  // namespace

int runTessarin(int argc, char* argv[], const Edition& edition) {
    RunSettings settings;
    if (!parseCommandLine(argc, argv, edition, settings)) {
        Usage(edition, std::cerr);
        return 2;
    }
    if (!settings.merge_pdb.empty() && settings.model == MODEL_PHIPSI)
        throw FatalError("tessarin: -M merges theta/tau models only; it cannot be used with -m phipsi");
    // Replicas carry unit vectors, trace and labels: the theta/tau state only.
    if (settings.algorithm == ALGORITHM_REMC && settings.model == MODEL_PHIPSI)
        throw FatalError(std::string(edition.programName) +
                         ": -a REMC runs in the theta/tau representation only; it cannot be used with -m phipsi");

    settings.randomSeed = seedGenerators(settings.randomSeed);

    ConfigScope configScope(settings.configFile);
    configScope.get().configure();

    std::unique_ptr<StructureBuilder> builder = makeBuilder(settings.model);
    std::unique_ptr<ConformationOptimizer> optimizer = makeOptimizer(settings.model);
    optimizer->setProteinName(settings.proteinName);
    builder->setProteinName(settings.proteinName);
    optimizer->setStructureBuilder(builder.get());

    if (!settings.sNativeFile.empty()) optimizer->GetNativeConformation(settings.sNativeFile);

    std::cerr << "checkpoint 4\n";
    optimizer->Initialize(static_cast<int>(settings.randomSeed));
    std::cerr << "checkpoint 5\n";

    if (!settings.arrPrint.empty()) {
        for (int pos : settings.arrPrint) optimizer->printVi(pos);
        return 0;
    }

    if (edition.refinement && (!settings.refine_pdb.empty() || !settings.merge_pdb.empty()))
        throw FatalError("tessarin: refinement runs are not available in this build yet");

    const int count = decoyCount(edition, *optimizer);
    if (edition.refinement) std::cerr << "Generating " << count << " decoys." << std::endl;
    for (int i = 0; i < count; ++i) {
        if (settings.algorithm == ALGORITHM_GREEDY) {
            optimizer->GreedySearch(settings.outdir);
        } else if (settings.algorithm == ALGORITHM_MCMC) {
            optimizer->MCMCSearch(settings.outdir, settings.bUseSimulatedAnnealing, 0.9);
        } else {
            optimizer->ReplicaExchange(settings.outdir);
            break;
        }
    }
    return 0;
}
