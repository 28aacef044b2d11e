// The incremental backbone assembly against the full one: over random move
// sequences on real chains (segments redrawn, the chain after them rebuilt
// from the kept unit vectors, moves kept or dropped at random, now and then a
// degenerate trace) every assembled residue equals GetConformation's for the
// same trace, bit for bit: atoms, their order and names, torsions and basins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BackboneFixture.h"
#include "structure/SameResidues.h"
#include "structure/BackboneAssembler.h"
#include "structure/ThetaTauBuilder.h"

using namespace bbqtest;
typedef BALL::Vector3 Vector3;

namespace {

// Unit vector i of a trace: the step Cα i -> i+1 in the frame of Cα i-2, i-1, i.
Vector3 unitVector(const std::vector<Vector3>& s, std::size_t i) {
    Vector3 x = s[i - 1] - s[i];
    Vector3 z = (s[i] - s[i - 1]) % (s[i - 2] - s[i - 1]);
    x.normalize();
    z.normalize();
    Vector3 y = x % z;
    y.normalize();
    Vector3 d = s[i + 1] - s[i];
    d.normalize();
    return Vector3(d * x, d * y, d * z);
}

double uniform() { return drand48(); }

// Random moves the way the searches make them, each trial assembled both ways.
void checkMoves(BackboneAssembler& assembler, const std::string& seq, std::vector<Vector3> kept, int moves) {
    const int n = static_cast<int>(kept.size());
    std::vector<Vector3> keptVectors(kept.size(), Vector3(1, 0, 0));
    for (int i = 2; i + 1 < n; ++i) keptVectors[i] = unitVector(kept, static_cast<std::size_t>(i));
    ThetaTauBuilder builder;
    builder.presetBondLengths.assign(static_cast<std::size_t>(n - 1), 3.8);
    std::vector<Vector3> trial = kept;
    std::vector<Vector3> vectors;
    int degenerate = 0;
    for (int m = 0; m < moves; ++m) {
        // Mostly segments inside the chain; now and then one from the start,
        // which rebuilds the whole chain.
        const int start = m % 10 == 9 ? static_cast<int>(random() % 3) : 2 + static_cast<int>(random() % (n - 3));
        const int end = std::min(n - 2, start + static_cast<int>(random() % 15));
        vectors = keptVectors;
        for (int i = std::max(start, 2); i <= end; ++i) {
            Vector3 v = vectors[i] + Vector3(static_cast<float>(uniform() - 0.5), static_cast<float>(uniform() - 0.5),
                                             static_cast<float>(uniform() - 0.5));
            v.normalize();
            vectors[i] = v;
        }
        for (int i = 0; i <= start; ++i) trial[i] = kept[i];
        builder.build(seq, vectors, start, trial);
        // Coinciding Cα leave residues unplaced and change their atom sets.
        if (m % 25 == 24) {
            const int j = 1 + static_cast<int>(random() % (n - 1));
            trial[j] = trial[j - 1];
            ++degenerate;
        }

        std::vector<RESIDUE> full;
        assembler.GetConformation(seq, trial, full);
        const std::vector<RESIDUE>& fast = assembler.assemble(seq, trial, &kept);
        ASSERT_EQ(residuecheck::firstDifference(fast, full), "") << seq.substr(0, 8) << "... move " << m;
        if (random() % 2 == 0 && m % 25 != 24) {
            kept = trial;
            keptVectors = vectors;
        }
    }
    EXPECT_GT(degenerate, 0);
}

class ChainAssemblyOracle : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStderr();
        assembler.LoadBBQ(shippedConfig("BBQ.dat"));
        assembler.LoadRamaTypology(shippedConfig("RamaTypology.par"));
        assembler.ReadSideChainComm(shippedConfig("sidechain.comm"));
        testing::internal::GetCapturedStderr();
        srandom(11);
        srand48(11);
    }
    BackboneAssembler assembler;
};

}  // namespace

TEST_F(ChainAssemblyOracle, RandomMovesOnRealChainsAssembleLikeTheFullAssembly) {
    struct Chain {
        const char* file;
        int moves;
    } chains[] = {{"d1cih_backbone.pdb", 300}, {"2drp1.pdb", 300}};
    for (const Chain& c : chains) {
        const std::vector<FixtureResidue> residues = readFixture(fixture(c.file));
        std::string seq = sequenceOf(residues);
        // A first glycine, a proline and letters that name no residue.
        seq[0] = 'G';
        seq[3] = 'P';
        seq[seq.size() / 2] = 'X';
        testing::internal::CaptureStderr();  // degenerate traces print "illegal positions!"
        checkMoves(assembler, seq, caTrace(residues), c.moves);
        testing::internal::GetCapturedStderr();
        if (HasFailure()) return;
    }
}

TEST_F(ChainAssemblyOracle, ANewTableOrSequenceIsNeverServedFromAnOldAssembly) {
    const std::vector<FixtureResidue> residues = readFixture(fixture("2drp1.pdb"));
    const std::string seq = sequenceOf(residues);
    const std::vector<Vector3> trace = caTrace(residues);
    std::vector<RESIDUE> full;

    assembler.assemble(seq, trace);
    assembler.sideChainCenters()["LEU"] = {Vector3(3, 0, 0), Vector3(0, 3, 0)};
    assembler.GetConformation(seq, trace, full);
    EXPECT_EQ(residuecheck::firstDifference(assembler.assemble(seq, trace), full), "") << "after a side-chain table change";

    // Another sequence on the same trace, then the first one again.
    std::string other = seq;
    for (char& c : other) c = c == 'G' ? 'A' : 'G';
    full.clear();
    assembler.GetConformation(other, trace, full);
    EXPECT_EQ(residuecheck::firstDifference(assembler.assemble(other, trace), full), "") << "another sequence";
    full.clear();
    assembler.GetConformation(seq, trace, full);
    EXPECT_EQ(residuecheck::firstDifference(assembler.assemble(seq, trace), full), "") << "the first sequence again";

    // A longer trace than the sequence: only its first points count.
    std::vector<Vector3> longer = trace;
    longer.push_back(trace.back() + Vector3(3.8f, 0, 0));
    EXPECT_EQ(residuecheck::firstDifference(assembler.assemble(seq, longer), full), "") << "a longer trace";
}

TEST_F(ChainAssemblyOracle, ATraceSeenBeforeCostsNoTreeSearchItsEndsIncluded) {
    // The tree search allocates inside ANN, so a search that meets only bin
    // triples seen before must not search. An extended end puts the last
    // residue's R24 (to the virtual Cα beyond the chain) near 11 Å.
    const std::vector<FixtureResidue> residues = readFixture(fixture("2drp1.pdb"));
    std::vector<Vector3> zigzag;
    const double half = 75.0 * M_PI / 180.0;  // 150 degrees at every Cα
    for (int k = 0; k < 12; ++k)
        zigzag.emplace_back(static_cast<float>(k * 3.8 * std::sin(half)),
                            static_cast<float>((k % 2) * 3.8 * std::cos(half)), 0.0f);
    const std::vector<std::vector<Vector3>> traces = {caTrace(residues), zigzag};
    for (const std::vector<Vector3>& trace : traces) {
        const std::string seq(trace.size(), 'A'), other(trace.size(), 'L');
        assembler.assemble(seq, trace);
        const long long searches = assembler.bbq()->treeSearches();
        // Another sequence is placed anew on the same bins.
        assembler.assemble(other, trace);
        EXPECT_EQ(assembler.bbq()->treeSearches(), searches) << trace.size() << " residues";
    }
}
