#include "driver/NumericSettings.h"

#include "common/FatalError.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "driver/CommandLine.h"
#include "driver/Constants.h"
#include "driver/EnergyTerms.h"
#include "driver/newconfig.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

enum class Kind {
    Real,    // read with strtod
    Whole,   // read with strtol
    Weight,  // an energy weight: strtod, and text that reads as no number or NaN leaves the term off
};

struct Checker {
    const Config& config;
    std::ostream& log;

    std::string file() const {
        return config.sourceName().empty() ? std::string("the run configuration") : config.sourceName();
    }

    // "KEY = text", the text cut to what a line can show.
    static std::string setting(const std::string& key, const std::string& text) {
        return key + " = " + tabledamage::shown(text);
    }

    [[noreturn]] void refuse(const std::string& key, const std::string& text, const std::string& why) const {
        throw FatalError(tabledamage::refusal(file(), 0, setting(key, text) + " " + why));
    }

    void warn(const std::string& key, const std::string& text, const std::string& what) const {
        log << tabledamage::warning(file(), 0, setting(key, text) + " " + what) << std::endl;
    }

    void check(const std::string& key, Kind kind) const {
        std::string text;
        if (!config.getValue(key, &text)) return;
        // The store reads the leading number of the text, as C strings.
        const std::string_view value = text.c_str();
        std::size_t realRead = 0;
        const double real = leadingDouble(value, &realRead);
        const bool readsReal = realRead != 0;

        if (kind == Kind::Weight) {
            // The energy composition says of these that the term is off.
            if (!readsReal || std::isnan(real)) return;
            if (!std::isfinite(real)) refuse(key, text, "is not a finite number");
            if (realRead != value.size()) warn(key, text, "is not wholly a number; " + text.substr(0, realRead) + " is used");
            return;
        }
        if (readsReal && !std::isfinite(real)) refuse(key, text, "is not a finite number");
        if (kind == Kind::Real) {
            if (!readsReal)
                warn(key, text, "is not a number; 0 is used");
            else if (realRead != value.size())
                warn(key, text, "is not wholly a number; " + text.substr(0, realRead) + " is used");
            return;
        }
        std::size_t wholeRead = 0;
        // Saturated at the long range, which is wider than int's.
        const long whole = leadingLong(value, &wholeRead);
        if (whole < INT_MIN || whole > INT_MAX)
            refuse(key, text, "does not fit a whole-number setting (" + std::to_string(INT_MIN) + " to " +
                                  std::to_string(INT_MAX) + ")");
        if (wholeRead == 0)
            warn(key, text, "is not a whole number; 0 is used");
        else if (wholeRead != value.size())
            warn(key, text, "is not a whole number; " + text.substr(0, wholeRead) + " is used");
    }
};

}  // namespace

std::string annealStepsProblem(const std::string& file, int steps, bool replicaExchange) {
    if (replicaExchange && steps < 8)
        return file + ": ANNEAL_STEPS = " + std::to_string(steps) +
               "; replica exchange needs at least 8 (ANNEAL_STEPS / 8 moves per replica and round)";
    if (!replicaExchange && steps < 1)
        return file + ": ANNEAL_STEPS = " + std::to_string(steps) +
               "; simulated annealing needs at least 1 step between temperature changes";
    return std::string();
}

void checkNumericSettings(const Config& config, const RunSettings& settings, std::ostream& log) {
    const Checker checker{config, log};
    for (const std::string* key : {&STR_START_TEMPERATION, &STR_END_TEMPERATION}) checker.check(*key, Kind::Real);
    // "interval" must be present but its value is never used: its text is not judged.
    for (const std::string* key :
         {&STR_MAXIMUM_ITERATION, &STR_ANNEAL_STEPS, &STR_STOP_ESP_STEP, &STR_STARTING_WEIGHTED_SIMULATION_STEP,
          &STR_SIMULATION_WEIGHT_ALPHA, &STR_SIMULATION_WEIGHT_BETA, &STR_SIMULATION_WEIGHT_COIL, &STR_FRAGLEN,
          &STR_LIBLEN})
        checker.check(*key, Kind::Whole);
    for (const EnergyTermRow& row : defaultEnergyTermRegistry().rows) checker.check(row.key, Kind::Weight);

    // The fragment library is held whole in memory, libLen fragments of
    // fragLen records, whatever the file holds (a file that lacks records
    // ends the run when it is read).
    int fragLen = 0, libLen = 0;
    const bool haveFragLen = config.getValue(STR_FRAGLEN, &fragLen) != 0;
    const bool haveLibLen = config.getValue(STR_LIBLEN, &libLen) != 0;
    if (haveFragLen && fragLen < 0)
        throw FatalError(checker.file() + ": fragLen = " + std::to_string(fragLen) +
                         " is negative; it counts the records of a library fragment");
    if (haveLibLen && libLen < 0)
        throw FatalError(checker.file() + ": libLen = " + std::to_string(libLen) +
                         " is negative; it counts the fragments of the library");
    if (haveFragLen && haveLibLen) {
        const long long records = static_cast<long long>(libLen) * std::max(fragLen, 1);
        if (records > kMaxFragmentRecords)
            throw FatalError(checker.file() + ": libLen = " + std::to_string(libLen) + " with fragLen = " +
                             std::to_string(fragLen) + " asks for a fragment library of " + std::to_string(records) +
                             " records; the library holds at most " + std::to_string(kMaxFragmentRecords));
    }

    // Searches that cannot run with their ANNEAL_STEPS are refused now, not
    // after the set-up. Position printing and merges run no search.
    if (!settings.arrPrint.empty() || !settings.merge_pdb.empty()) return;
    const bool annealed = settings.algorithm == ALGORITHM_MCMC && settings.bUseSimulatedAnnealing;
    const bool replicas = settings.algorithm == ALGORITHM_REMC;
    if (!annealed && !replicas) return;
    int annealSteps = 100;  // the optimizer's default
    config.getValue(STR_ANNEAL_STEPS, &annealSteps);
    const std::string problem = annealStepsProblem(checker.file(), annealSteps, replicas);
    if (!problem.empty()) throw FatalError(problem);
}
