// The fast evaluations of the pair terms against plain ones on real chains
// (2drp1 and two cytochromes c, assembled from their Cα traces with the
// shipped tables) and on random conformations made from them by pivot moves
// (the tail beyond a random residue turned about it, clashes included): the
// pairwise DOPE term against the full classification and a sum over every
// atom pair, the basin-class DOPE term against a walk over every residue
// and atom pair. Values must agree bit for bit, so the same seed still gives
// the same decoys. The terms read the example's tables, as a run does.
#include "driver/EnergyTerms.h"
#include "potentials/dope/ScoringByDOPEBack.h"
#include "potentials/dope/ScoringByDopePW.h"
#include "potentials/dope/dopepw_ac.h"
#include "common/AtomDistance.h"
#include "structure/BackboneAssembler.h"
#include "structure/BackboneFixture.h"

#include "InExamples.h"
#include "dope/PairwiseTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace {

using examplefolder::inExamples;

struct Conformation {
    std::string sequence;
    std::vector<RESIDUE> residues;
};

// The three chains as they stand, then each after 1 to 12 random pivot moves.
std::vector<Conformation> conformations() {
    BackboneAssembler assembler;
    inExamples([&] {
        assembler.LoadBBQ("config/BBQ.dat");
        assembler.LoadRamaTypology("config/RamaTypology.par");
        assembler.ReadSideChainComm("config/sidechain.comm");
        return 0;
    });
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Conformation> out;
    for (const char* name : {"2drp1.pdb", "d1cih_backbone.pdb", "d1yeb_backbone.pdb"}) {
        const auto chain = bbqtest::readFixture(bbqtest::fixture(name));
        std::vector<BALL::Vector3> trace = bbqtest::caTrace(chain);
        const std::string seq = bbqtest::sequenceOf(chain);
        for (int moves = 0; moves <= 12; moves += 3) {
            for (int m = 0; m < moves; ++m) {
                const int pivot = 1 + static_cast<int>(rng() % (trace.size() - 2));
                BALL::Vector3 axis(static_cast<float>(unit(rng)), static_cast<float>(unit(rng)),
                                   static_cast<float>(unit(rng)));
                axis.normalize();
                const double angle = unit(rng) * 0.8;
                const BALL::Vector3 centre = trace[pivot];
                for (std::size_t k = pivot + 1; k < trace.size(); ++k) {
                    // Rodrigues' rotation of the tail about the pivot.
                    const BALL::Vector3 v = trace[k] - centre;
                    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
                    trace[k] = centre + v * c + (axis % v) * s + axis * ((axis * v) * (1.0f - c));
                }
            }
            Conformation c;
            c.sequence = seq;
            testing::internal::CaptureStderr();
            assembler.GetConformation(seq, trace, c.residues);
            testing::internal::GetCapturedStderr();
            out.push_back(c);
        }
    }
    return out;
}

std::unique_ptr<ScoringFunction> registryTerm(const std::string& key) {
    for (const EnergyTermRow& row : defaultEnergyTermRegistry().rows)
        if (row.key == key)
            return inExamples([&row] {
                EnergyTermInputs inputs;
                return row.make(inputs);
            });
    return nullptr;
}

TEST(TermOracle, PairwiseDopeEqualsTheFullClassificationOverEveryAtomPair) {
    std::unique_ptr<ScoringFunction> term = registryTerm("ENERGY_WEIGHT_DOPE_PW");
    ASSERT_TRUE(term);
    // The pivot moves leave rigid tails, whose pairs would be kept within rounding.
    term->setIncremental(false);
    dopepw_ac engine;
    inExamples([&] { return engine.init_dopepw("./config/dope-PW-analysis.cfg"); });
    int bonds = 0, bridged = 0;
    for (Conformation& c : conformations()) {
        std::string ss(c.residues.size(), 'C');
        const double fast = term->evaluate(c.sequence, ss, c.residues, 0);

        engine.set_system_for_dopepw(&c.residues, c.sequence);
        engine.pre_dopepw_calc();
        const double plain = pairwisetest::everyPairSum(engine, c.residues, c.sequence);
        EXPECT_NE(plain, 0.0);
        EXPECT_EQ(fast, plain);
        EXPECT_EQ(term->mHBEnergy, engine._num_HB);
        bonds += static_cast<int>(engine._num_HB);
        for (int i = 0; i < engine.nres(); ++i)
            for (int j = i + 3; j < engine.nres(); ++j) bridged += engine.term_of(i, j) == 3 || engine.term_of(i, j) == 4;
    }
    EXPECT_GT(bonds, 100);
    EXPECT_GT(bridged, 10);  // 2drp1's hairpin
}

TEST(TermOracle, BasinClassDopeEqualsTheWalkOverEveryPair) {
    std::unique_ptr<ScoringFunction> made = registryTerm("ENERGY_WEIGHT_DOPE_BACK");
    auto* term = dynamic_cast<ScoringByDOPEBack*>(made.get());
    ASSERT_TRUE(term);
    const DopeBack& p = term->dope_back;
    for (Conformation& c : conformations()) {
        const std::vector<RESIDUE>& prot = c.residues;
        // Column by column (the pairs (i, j) for each j), as the term adds them.
        double classSum[10] = {};
        for (std::size_t j = 0; j < prot.size(); ++j) {
            double column[10] = {};
            for (std::size_t i = 0; i < j; ++i) {
                const int cls = DopeBack::InteractionClass(prot[i].ramaBasin, prot[j].ramaBasin);
                const ATOM* cj = prot[j].findAtom("C");
                if (cls < 0 || !cj || !cj->present()) continue;
                double pair = 0.0;
                bool stop = false;
                for (const ATOM& a : prot[i].arrAtoms) {
                    for (const ATOM& b : prot[j].arrAtoms) {
                        if (!a.present() || !b.present()) continue;
                        const double d = atomDistance(a, b);
                        if (!(d > 0.0)) continue;
                        if (d >= 25.0) {
                            stop = true;
                            break;
                        }
                        pair += p.PairEnergy(prot[i].name, prot[i].ramaBasin, a.name, prot[j].name, prot[j].ramaBasin,
                                             b.name, std::abs(prot[i].seq - prot[j].seq), d, cls);
                    }
                    if (stop) break;
                }
                column[cls] += pair;
            }
            for (int k = 0; k < 10; ++k) classSum[k] += column[k];
        }
        double INT[10];
        for (int k = 0; k < 10; ++k) INT[k] = classSum[k] * p.energy_coeff;
        const double* w = p.interaction_coeff;
        const double A = w[0] != 0 ? INT[0] + INT[1] + INT[2] : 0.0;
        const double B = w[1] != 0 ? INT[3] + INT[4] : 0.0;
        const double C = w[2] != 0 ? INT[5] : 0.0;
        const double D = w[3] != 0 ? INT[6] + INT[7] + INT[8] + INT[9] : 0.0;
        const double plain = C * w[2] + (A * w[0] + B * w[1]) + D * w[3];
        EXPECT_NE(plain, 0.0);
        EXPECT_EQ(term->evaluate(c.residues), plain);
    }
}

}  // namespace
