// Terms rescore only the residue pairs a move changed. Here every term of an
// earlier full energy (tests/data/every-term-weights.conf, fourteen terms) runs
// twice side by side on each conformation a search scores: the instance the
// search uses, incremental, and an oracle of the same kind that evaluates
// every conformation in full. Over whole Metropolis and replica-exchange
// searches on a real chain, accepted and rejected moves alike, the two must
// agree: bit for bit for the terms that reuse only the unchanged prefix, and
// within the rounding of single-precision coordinates for the terms that also
// reuse the pairs of the rigid tail (DOPE, beta-carbon DOPE, context DOPE,
// pairwise DOPE). A long search then makes the oracle's accept decisions and
// decoys.
#include "FoldTestUtil.h"

#include "driver/EnergyTerms.h"
#include "potentials/dope/ScoringByDopeX.h"
#include "scoring/ScoringFunction.h"
#include "structure/ThetaTauBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using foldtest::quietly;
typedef foldtest::Folding<foldtest::ThetaTauUnderTest, ThetaTauBuilder> ThetaTauSetup;

// The terms whose pairs of the rigid tail are reused (scoring/RigidTail.h).
bool reusesRigidTail(const std::string& key) {
    return key == "ENERGY_WEIGHT_DOPE" || key == "ENERGY_WEIGHT_DOPE_BETA" || key == "ENERGY_WEIGHT_DOPE_X" ||
           key == "ENERGY_WEIGHT_DOPE_PW";
}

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

// The "ENERGY_WEIGHT_" lines that switch on every term checked here.
std::string fullEnergyWeights() {
    std::ifstream in(foldtest::testData() + "/every-term-weights.conf");
    std::string line, weights;
    while (std::getline(in, line))
        if (line.compare(0, 14, "ENERGY_WEIGHT_") == 0) weights += line + "\n";
    return weights;
}

// The files of a protein "2drp1" of `residues` residues, 2drp1's sequence
// and secondary structure repeated (the chains bench_fold's moves are
// measured on), written to folder.
void writeRepeatedChain(const std::string& folder, int residues) {
    const std::string seq = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";
    const std::string ss = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";
    std::string chainSeq, chainSs;
    while (static_cast<int>(chainSeq.size()) < residues) {
        chainSeq += seq;
        chainSs += ss;
    }
    chainSeq.resize(static_cast<std::size_t>(residues));
    chainSs.resize(static_cast<std::size_t>(residues));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/2drp1.seq") << chainSeq << "\n";
    std::ofstream(folder + "/2drp1.newss") << chainSs << "\n";
    std::ofstream(folder + "/2drp1.horiz") << "Conf: " << std::string(chainSeq.size(), '8') << "\n";
    // The numeric layout of the gated model: the length, then per residue
    // the helix, strand and coil scores.
    std::ofstream pretag(folder + "/2drp1.pretag");
    pretag << residues << "\n";
    for (char c : chainSs) pretag << (c == 'H' ? "0.85 0.05 0.10" : c == 'E' ? "0.05 0.80 0.15" : "0.10 0.10 0.80") << "\n";
}

// The settings that read the protein from the folder writeRepeatedChain wrote.
const char* const kRepeatedChainPaths = "SeqPath = chain\nSSPath = chain\nPretagPath = chain\n";

// A fold fixture on 2drp1 scored by the full energy, every term checked.
// dopeXSettings: lines added to the context DOPE term's settings; residues:
// when not 0, the protein is 2drp1 repeated to that length.
struct CheckedSetup {
    explicit CheckedSetup(const std::string& settings, const std::string& dopeXSettings = "", int residues = 0)
        : registry(checkedRegistry(records, dopeXSettings)),
          s("gated-thetatau", fullEnergyWeights() + settings + (residues ? kRepeatedChainPaths : ""),
            [this, residues](foldtest::ThetaTauUnderTest& o) {
                if (residues) writeRepeatedChain("chain", residues);  // in the fixture's working folder
                o.setEnergyTermRegistry(registry);
            }) {}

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
            if (reusesRigidTail(entry.first)) {
                // The tail's atoms lie within 1e-4 Å of the rigid image, and
                // within about 1e-5 Å on these chains. A reused pair is off
                // by its table's slope times that: up to 1e-4 for a residue
                // pair against a repulsive wall (10 per Å); the sums seen
                // differ by up to 3.4e-5 of max(1, |value|) over 2,000
                // replica-exchange searches. A pair reused across a jump of
                // its table (at a cut-off) would be off by the jump, 0.04
                // and more.
                EXPECT_LE(c.largestRelative, 1e-4) << entry.first;
            } else {
                EXPECT_EQ(c.differing, 0) << entry.first;
                EXPECT_LE(c.largestRelative, 1e-9) << entry.first;
            }
            EXPECT_GE(c.evaluations, minimumEvaluations) << entry.first;
        }
        EXPECT_EQ(checked, 14);
        if (!expectReuse) return;
        // The terms with an incremental path took pairs from a kept state on
        // most evaluations.
        for (const char* key :
             {"ENERGY_WEIGHT_DOPE", "ENERGY_WEIGHT_DOPE_BETA", "ENERGY_WEIGHT_DOPE_X", "ENERGY_WEIGHT_DOPE_BACK",
              "ENERGY_WEIGHT_DOPE_PW"}) {
            const Comparison& c = records.at(key);
            EXPECT_GT(c.reusing, c.evaluations / 2) << key;
        }
        // The rigid tails add to the prefix: more residues reused than by
        // the basin-class DOPE term, which reuses the prefix only.
        const Comparison& prefixOnly = records.at("ENERGY_WEIGHT_DOPE_BACK");
        for (const char* key :
             {"ENERGY_WEIGHT_DOPE", "ENERGY_WEIGHT_DOPE_BETA", "ENERGY_WEIGHT_DOPE_X", "ENERGY_WEIGHT_DOPE_PW"}) {
            const Comparison& c = records.at(key);
            EXPECT_GT(c.reused, prefixOnly.reused + prefixOnly.reused / 5) << key;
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

TEST(IncrementalEnergy, TermsOnALongerChainEqualTheirFullEvaluation) {
    // 100 residues, as the benchmark's chains: longer tails, more rounding.
    CheckedSetup o("MAXIMUM_ITERATION = 300\n", "", 100);
    quietly([&] { o.s.opt.MCMCSearch(o.s.dir.out, 1, 0.9); });
    o.expectAgreement(100, true);
}

TEST(IncrementalEnergy, ReplicaExchangeTermsEqualTheirFullEvaluation) {
    // Replicas scored in turn share little: the kept states change hands.
    // Each replica's round is seeded from a fixed source here, not the
    // clock. With these seeds tail pairs of DOPE and beta-carbon DOPE lie
    // within rounding of their cut-off, and a pairwise DOPE pair against a
    // repulsive wall moves most with the tail's rounding (of 2,000 seeds).
    for (const std::uint32_t seed : {2274u, 2768u, 2871u}) {
        CheckedSetup o("MAXIMUM_ITERATION = 8\n");
        o.s.opt.mReplicaSeedSource = foldtest::fixedReplicaSeeds(seed);
        quietly([&] { o.s.opt.ReplicaExchange(o.s.dir.out); });
        SCOPED_TRACE("seed " + std::to_string(seed));
        o.expectAgreement(50, false);
    }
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

namespace {

// A Metropolis search on a chain of `residues` residues scored by the full
// energy, every term incremental or every term evaluated in full: the
// iteration numbers of its accepted moves, and the atom records of the
// decoys it wrote.
struct SearchRecord {
    std::vector<long> accepted;
    std::string atoms;
    int alphaCarbons = 0;
};

SearchRecord metropolisSearch(bool incremental, int residues, int iterations) {
    EnergyTermRegistry registry = defaultEnergyTermRegistry();
    for (EnergyTermRow& row : registry.rows)
        if (row.make) {
            EnergyTermFactory make = row.make;
            row.make = [make, incremental](EnergyTermInputs& inputs) {
                std::unique_ptr<ScoringFunction> term = make(inputs);
                term->setIncremental(incremental);
                return term;
            };
        }
    const std::string settings = fullEnergyWeights() + "MAXIMUM_ITERATION = " + std::to_string(iterations) +
                                 "\nANNEAL_STEPS = 100\n" + kRepeatedChainPaths;
    ThetaTauSetup s("gated-thetatau", settings, [&](foldtest::ThetaTauUnderTest& o) {
        writeRepeatedChain("chain", residues);  // in the fixture's working folder
        o.setEnergyTermRegistry(registry);
    });
    const std::string err = quietly([&] { s.opt.MCMCSearch(s.dir.out, 1, 0.9); });
    SearchRecord record;
    const std::string mark = " Riteration#";
    for (std::size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1))
        record.accepted.push_back(std::atol(err.c_str() + at + mark.size()));
    for (const std::string& name : s.dir.decoys()) {
        std::istringstream in(drivertest::slurp(s.dir.out + "/" + name));
        std::string line;
        while (std::getline(in, line))
            if (line.compare(0, 4, "ATOM") == 0) {
                record.atoms += line + "\n";
                if (line.compare(12, 4, " CA ") == 0) ++record.alphaCarbons;
            }
    }
    return record;
}

}  // namespace

TEST(IncrementalEnergy, LongSearchMakesTheOraclesAcceptDecisions) {
    // The reused pairs of rigid tails move the values in their last digits;
    // the accept decisions, and so the decoys, must stay the oracle's.
    const SearchRecord incremental = metropolisSearch(true, 100, 1500);
    const SearchRecord full = metropolisSearch(false, 100, 1500);
    EXPECT_EQ(incremental.alphaCarbons % 100, 0);
    EXPECT_GT(incremental.alphaCarbons, 0);
    EXPECT_GT(incremental.accepted.size(), 100u);
    EXPECT_EQ(incremental.accepted, full.accepted);
    EXPECT_FALSE(incremental.atoms.empty());
    EXPECT_EQ(incremental.atoms, full.atoms);
}
