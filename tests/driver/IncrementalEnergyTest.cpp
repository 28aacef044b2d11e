// Terms rescore only the residue pairs a move changed. Here every term of the
// full energy (examples/tessarin-full.conf's weights, read from it) runs
// twice side by side on each conformation a search scores: the instance the
// search uses, incremental, and an oracle of the same kind that evaluates
// every conformation in full. Over whole Metropolis and replica-exchange
// searches on a real chain, accepted and rejected moves alike, the two must
// agree bit for bit, so the same seed gives the same decoys.
#include "FoldTestUtil.h"

#include "driver/EnergyTerms.h"
#include "potentials/dope/ScoringByDopeX.h"
#include "scoring/ScoringFunction.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using foldtest::quietly;
typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;

struct Comparison {
    int evaluations = 0;
    int differing = 0;           // values not bit for bit the oracle's
    double largestRelative = 0;  // |incremental - full| / max(1, |full|)
    long reused = 0;             // residues whose pairs were taken from a kept state
    int reusing = 0;             // evaluations that took any
};

// The term the search sees: the incremental instance, checked against the oracle.
class CheckedTerm : public ScoringFunction {
public:
    CheckedTerm(std::unique_ptr<ScoringFunction> used, std::unique_ptr<ScoringFunction> oracle, Comparison& record)
        : mUsed(std::move(used)), mOracle(std::move(oracle)), mRecord(record) {
        mName = mUsed->mName;
        mOracle->setIncremental(false);
    }

    double evaluate(std::string& sequence, std::string& ss, std::vector<RESIDUE>& residues, int start) override {
        mUsed->estimated_rg = mOracle->estimated_rg = estimated_rg;
        const double value = mUsed->evaluate(sequence, ss, residues, start);
        const double full = mOracle->evaluate(sequence, ss, residues, start);
        ++mRecord.evaluations;
        if (!(value == full) && !(std::isnan(value) && std::isnan(full))) ++mRecord.differing;
        mRecord.largestRelative =
            std::max(mRecord.largestRelative, std::fabs(value - full) / std::max(1.0, std::fabs(full)));
        mRecord.reused += mUsed->reusedResidues();
        if (mUsed->reusedResidues() > 0) ++mRecord.reusing;
        rg = mUsed->rg;
        ru = mUsed->ru;
        br = mUsed->br;
        mHBEnergy = mUsed->mHBEnergy;
        mBurialPenalty = mUsed->mBurialPenalty;
        return value;
    }

private:
    std::unique_ptr<ScoringFunction> mUsed, mOracle;
    Comparison& mRecord;
};

// The "ENERGY_WEIGHT_" lines of the full-energy example configuration.
std::string fullEnergyWeights() {
    std::ifstream in(foldtest::testData() + "/../../examples/tessarin-full.conf");
    std::string line, weights;
    while (std::getline(in, line))
        if (line.compare(0, 14, "ENERGY_WEIGHT_") == 0) weights += line + "\n";
    return weights;
}

// A fold fixture on 2drp1 scored by the full energy, every term checked.
// dopeXSettings: lines added to the context DOPE term's settings.
struct CheckedSetup {
    explicit CheckedSetup(const std::string& settings, const std::string& dopeXSettings = "")
        : registry(checkedRegistry(records, dopeXSettings)),
          s("gated-thetatau", fullEnergyWeights() + settings,
            [this](foldtest::ThetaTauUnderTest& o) { o.setEnergyTermRegistry(registry); }) {}

    static EnergyTermRegistry checkedRegistry(std::map<std::string, Comparison>& records,
                                              const std::string& dopeXSettings) {
        EnergyTermRegistry r = defaultEnergyTermRegistry();
        for (EnergyTermRow& row : r.rows)
            if (row.make) {
                EnergyTermFactory make = row.make;
                if (row.key == "ENERGY_WEIGHT_DOPE_X" && !dopeXSettings.empty())
                    make = [dopeXSettings](EnergyTermInputs&) {
                        // Run from the fixture's folder, where ./config holds the tables.
                        std::ofstream("dope-OD-checked.cfg")
                            << drivertest::slurp("config/dope-OD.cfg") << dopeXSettings;
                        auto term = std::make_unique<ScoringByDopeX>();
                        term->Init("dope-OD-checked.cfg");
                        return std::unique_ptr<ScoringFunction>(std::move(term));
                    };
                Comparison& record = records[row.key];
                row.make = [make, &record](EnergyTermInputs& inputs) {
                    return std::unique_ptr<ScoringFunction>(new CheckedTerm(make(inputs), make(inputs), record));
                };
            }
        return r;
    }

    // Every term the configuration switched on agreed with its oracle.
    void expectAgreement(int minimumEvaluations, bool expectReuse) const {
        int checked = 0;
        for (const auto& entry : records) {
            const Comparison& c = entry.second;
            if (c.evaluations == 0) continue;
            ++checked;
            EXPECT_EQ(c.differing, 0) << entry.first;
            EXPECT_LE(c.largestRelative, 1e-9) << entry.first;
            EXPECT_GE(c.evaluations, minimumEvaluations) << entry.first;
        }
        EXPECT_EQ(checked, 14);
        if (!expectReuse) return;
        // The terms with an incremental path took pairs from a kept state on
        // most evaluations.
        for (const char* key :
             {"ENERGY_WEIGHT_DOPE", "ENERGY_WEIGHT_DOPE_BETA", "ENERGY_WEIGHT_DOPE_X", "ENERGY_WEIGHT_DOPE_BACK"}) {
            const Comparison& c = records.at(key);
            EXPECT_GT(c.reusing, c.evaluations / 2) << key;
        }
    }

    std::map<std::string, Comparison> records;
    EnergyTermRegistry registry;
    ThetaTauSetup s;
};

}  // namespace

TEST(IncrementalEnergy, MetropolisTermsEqualTheirFullEvaluation) {
    CheckedSetup o("MAXIMUM_ITERATION = 600\n");
    const std::string err = quietly([&] { o.s.opt.MCMCSearch(o.s.dir.out, 1, 0.9); });
    o.expectAgreement(200, true);
    // Both kinds of move were scored: some accepted, more rejected.
    std::size_t accepted = 0;
    for (std::size_t at = err.find(" Riteration#"); at != std::string::npos; at = err.find(" Riteration#", at + 1))
        ++accepted;
    const int evaluations = o.records.at("ENERGY_WEIGHT_DOPE").evaluations;
    EXPECT_GT(accepted, 10u);
    EXPECT_LT(accepted + 10, static_cast<std::size_t>(evaluations));
}

TEST(IncrementalEnergy, ReplicaExchangeTermsEqualTheirFullEvaluation) {
    // Replicas scored in turn share little: the kept states change hands.
    CheckedSetup o("MAXIMUM_ITERATION = 8\n");
    quietly([&] { o.s.opt.ReplicaExchange(o.s.dir.out); });
    o.expectAgreement(50, false);
}

TEST(IncrementalEnergy, ContextClassesOfRowsThatStopCounting) {
    // A pair's context class is kept only until its row has counted enough
    // buried neighbours; with a low limit most rows of the compact chains
    // stop early, so the classes the incremental path carries over must stop
    // where the full classification does.
    CheckedSetup o("MAXIMUM_ITERATION = 300\n", "BURIAL MIN ATOM COUNT = 1\nBURIAL MAX ATOM COUNT = 1\n");
    quietly([&] { o.s.opt.MCMCSearch(o.s.dir.out, 1, 0.9); });
    o.expectAgreement(100, true);
}
