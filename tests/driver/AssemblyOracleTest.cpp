// The searches score residues the assembler keeps from move to move. Here the
// weighted energy is a term that checks every residue list it is given
// against a full assembly of the same trace (GetConformation, the decoy
// writers' path) and whose value reads every atom and torsion, so that the
// searches' decisions depend on all of them: over whole Metropolis and
// replica-exchange searches on a real chain, accepted and rejected moves
// alike, the two must agree bit for bit.
#include "FoldTestUtil.h"
#include "structure/SameResidues.h"

#include "driver/EnergyTerms.h"
#include "scoring/ScoringFunction.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using foldtest::quietly;
typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;

struct OracleRecord {
    ConformationOptimizer* optimizer = nullptr;
    int evaluations = 0;
    std::string firstDifference;  // "" while every list matched
};

class OracleTerm : public ScoringFunction {
public:
    explicit OracleTerm(OracleRecord& record) : mRecord(record) {}

    double evaluate(std::string& sequence, std::string&, std::vector<RESIDUE>& residues, int) override {
        // The trace comes back exactly: CA holds the trace's floats widened.
        std::vector<Vector3> trace;
        for (const RESIDUE& r : residues) {
            const ATOM* ca = r.findAtom("CA");
            trace.push_back(ca ? Vector3(static_cast<float>(ca->x), static_cast<float>(ca->y),
                                         static_cast<float>(ca->z))
                               : Vector3(0.0f, 0.0f, 0.0f));
        }
        std::vector<RESIDUE> full;
        mRecord.optimizer->GetConformation(sequence, trace, full);
        const std::string difference = residuecheck::firstDifference(residues, full);
        if (!difference.empty() && mRecord.firstDifference.empty())
            mRecord.firstDifference = "evaluation " + std::to_string(mRecord.evaluations) + ": " + difference;
        ++mRecord.evaluations;

        double e = 0.0;
        for (const RESIDUE& r : residues) {
            e += 0.002 * r.phi - 0.001 * r.psi + 0.05 * r.ramaBasin;
            for (const ATOM& a : r.arrAtoms) e += 0.01 * (a.x - 2.0 * a.y + 3.0 * a.z);
        }
        return e;
    }

private:
    OracleRecord& mRecord;
};

// A fold fixture whose one weighted term is the oracle.
struct OracleSetup {
    explicit OracleSetup(const std::string& settings)
        : registry(registryWith(record)),
          s("gated-thetatau", "ENERGY_WEIGHT_TSP = 1\n" + settings, [this](foldtest::ThetaTauUnderTest& o) {
              o.setEnergyTermRegistry(registry);
              record.optimizer = &o;
          }) {}

    static EnergyTermRegistry registryWith(OracleRecord& record) {
        EnergyTermRegistry r = defaultEnergyTermRegistry();
        for (EnergyTermRow& row : r.rows)
            if (row.key == "ENERGY_WEIGHT_TSP")
                row.make = [&record](EnergyTermInputs&) { return std::unique_ptr<ScoringFunction>(new OracleTerm(record)); };
        return r;
    }

    OracleRecord record;
    EnergyTermRegistry registry;
    ThetaTauSetup s;
};

}  // namespace

TEST(AssemblyOracle, MetropolisScoresWhatAFullAssemblyGives) {
    OracleSetup o("MAXIMUM_ITERATION = 600\n");
    const std::string err = quietly([&] { o.s.opt.MCMCSearch(o.s.dir.out, 1, 0.9); });
    EXPECT_EQ(o.record.firstDifference, "");
    EXPECT_GT(o.record.evaluations, 200);
    // Both kinds of move were scored: some accepted, more rejected.
    std::size_t accepted = 0;
    for (std::size_t at = err.find(" Riteration#"); at != std::string::npos; at = err.find(" Riteration#", at + 1))
        ++accepted;
    EXPECT_GT(accepted, 10u);
    EXPECT_LT(accepted + 10, static_cast<std::size_t>(o.record.evaluations));
}

TEST(AssemblyOracle, ReplicaExchangeScoresWhatAFullAssemblyGives) {
    // Every replica's round starts from another kept chain; its seeds come
    // from a fixed source, not the clock, so that a failure repeats.
    OracleSetup o("MAXIMUM_ITERATION = 8\n");
    o.s.opt.mReplicaSeedSource = foldtest::fixedReplicaSeeds(1);
    quietly([&] { o.s.opt.ReplicaExchange(o.s.dir.out); });
    EXPECT_EQ(o.record.firstDifference, "");
    EXPECT_GT(o.record.evaluations, 50);
}
