// The optimizer classes: defaults of a fresh optimizer, the base bodies of
// the virtual operations and what main calls before the later stages exist.
#include "DriverTestUtil.h"
#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Being a template, it takes any class that exposes the fields and accessors read below, so one
// list of values serves all three optimizer types. The protein name is not compared here because a
// named optimizer passes through as well; the caller checks it.
template <class T>
void expectDefaults(const T& opt) {
    EXPECT_EQ(opt.mMaxIteration, 10000);
    EXPECT_EQ(opt.mSA_StartTemperature, 500.0);
    EXPECT_EQ(opt.mSA_EndTemperature, 380.0);
    EXPECT_EQ(opt.mAnnealSteps, 100);
    EXPECT_EQ(opt.mStopEspSteps, 10000);
    EXPECT_EQ(opt.mSimulationWeightAlpha, 1);
    EXPECT_EQ(opt.mSimulationWeightBeta, 1);
    EXPECT_EQ(opt.mSimulationWeightCoil, 1);
    EXPECT_EQ(opt.mStartingWeightedSimulationStep, 0);
    EXPECT_EQ(opt.mCurrentSimulationStep, 0);
    EXPECT_EQ(opt.sampler(), nullptr);
    EXPECT_EQ(opt.structureBuilder(), nullptr);
    EXPECT_EQ(opt.mainScoringFunction(), nullptr);
    EXPECT_EQ(opt.assembler(), nullptr);
    EXPECT_TRUE(opt.scoringFunctions().empty());
    // Fields that only later operations set start at defined values.
    EXPECT_EQ(opt.mEnergy, 0.0);
    EXPECT_EQ(opt.mHBEnergy, 0.0);
    EXPECT_EQ(opt.mBurialPenalty, 0.0);
    EXPECT_EQ(opt.weight_radius, 0.0);
    EXPECT_EQ(opt.randomSeed, 0);
    EXPECT_EQ(opt.proteinSize(), 0);
    EXPECT_TRUE(opt.fragmentLibrary().empty());
    EXPECT_FALSE(opt.bMergePDB);
}

TEST(Optimizer, FreshOptimizersHoldTheDefaults) {
    drivertest::OpenBase base;
    drivertest::OpenThetaTau thetaTau;
    drivertest::OpenPhiPsi phiPsi;
    expectDefaults(base);
    expectDefaults(thetaTau);
    expectDefaults(phiPsi);
    EXPECT_EQ(base.proteinName(), "");

    drivertest::OpenThetaTau named("1abc");
    expectDefaults(named);
    EXPECT_EQ(named.proteinName(), "1abc");
    drivertest::OpenPhiPsi namedPhiPsi("2xyz");
    EXPECT_EQ(namedPhiPsi.proteinName(), "2xyz");
    named.setProteinName("other");
    EXPECT_EQ(named.proteinName(), "other");
}

TEST(Optimizer, BaseBodiesOfTheVirtualOperations) {
    drivertest::OpenBase base;
    std::vector<RESIDUE> residues(2);
    EXPECT_EQ(base.calcEnergy(), 0.0);
    EXPECT_EQ(base.calcEnergy(residues, 0), 0.0);
    EXPECT_EQ(base.calcEnergy2(residues, 0), 0.0);
    EXPECT_FALSE(base.detectClashes());
    EXPECT_EQ(base.countClashes(), 0);
    // These three calls have no result to compare: they only have to return, since an exception
    // here would fail the test.
    base.Undo(0, 1);
    base.ReAngle();
    base.SampleAngles(0, 1);

    testing::internal::CaptureStderr();
    base.writeDecoy("./");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ConformationOptimizer::writeDecoy() not implemented yet!\n");

    // std::function lets calls with different arguments share one table. The lambdas hold base by
    // reference, so it has to outlive the table.
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { base.BuildStructure(0, 1); }, "ConformationOptimizer::BuildStructure(int start, int end) not implemented"},
        {[&] { base.KeepStructure(); }, "KeepStructure() not implemnted for ConformationOptimizer!"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            // The bodies without an implementation end with status -1, while the set-up errors of
            // the next test carry 1.
            EXPECT_EQ(e.status(), -1);
        }
    }
}

TEST(Optimizer, RefinementNeedsAnOptimizerThatIsSetUp) {
    // Nothing is configured: no chain, structure builder or assembler. Each call must therefore
    // end in a FatalError of status 1 whose text is a single line holding the expected part; for
    // mergeDecoy that part is the name of the output file.
    drivertest::OpenThetaTau opt;
    std::vector<RESIDUE> residues;
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[&] { opt.calcLSP(residues, true); }, "Initialize has not run"},
        {[&] { opt.mergeDecoy("m_x.pdb", {}, {}, {}); }, "m_x.pdb: "},
    };
    for (const auto& call : calls) {
        try {
            call.first();
            ADD_FAILURE() << "returned";
        } catch (const FatalError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(call.second), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            EXPECT_EQ(e.status(), 1);
        }
    }
}

TEST(Optimizer, PrintViPrintsNothingInTheFirstBuild) {
    drivertest::OpenThetaTau opt;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    opt.printVi(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Optimizer, NativeStructureAndRmsd) {
    drivertest::OpenThetaTau opt;
    EXPECT_EQ(opt.calcRMSD(), 0.0);  // no native structure
    // The capture spans both reads and its text is dropped; what counts is the return value, -1
    // for the absent file and 1 for the one that was read.
    testing::internal::CaptureStderr();
    EXPECT_EQ(opt.GetNativeConformation("/nonexistent/native.pdb"), -1);
    // A strand of 1A0J chain A, residues 79-92 (see tests/data/structure/bbq).
    EXPECT_EQ(opt.GetNativeConformation(std::string(TESSARIN_TEST_DATA) + "/structure/bbq/1A0J_A_strand.pdb"), 1);
    testing::internal::GetCapturedStderr();
    // Residues 79 to 92 make 92 - 79 + 1 = 14 points. A wrong count has to stop the test, because
    // the code below indexes up to 13.
    ASSERT_EQ(opt.nativeStructure().size(), 14u);
    EXPECT_EQ(opt.nativeStart(), 79);
    const ConformationOptimizer::Vector3 first = opt.nativeStructure()[0];
    EXPECT_FLOAT_EQ(first.x, -0.680f);
    EXPECT_FLOAT_EQ(first.y, -14.497f);
    EXPECT_FLOAT_EQ(first.z, -18.026f);

    // The kept trace holds the native strand at positions 78..91, turned by
    // 90° about z and moved: the superposition finds it again.
    for (const auto& p : opt.nativeStructure()) opt.fragNative.push_back({p.x, p.y, p.z});
    opt.mProteinSize = 92;
    // The strand ends at residue 92, hence 92 positions. The 78 before it stay at the origin and
    // must not enter the RMSD, or it could not come out near 0.
    opt.mBestStructure.assign(92, ConformationOptimizer::Vector3(0.0f, 0.0f, 0.0f));
    for (std::size_t j = 0; j < 14; ++j) {
        const auto& p = opt.nativeStructure()[j];
        // For example (1, 2, 3) goes to (-2 + 5, 1 - 3, 3 + 1) = (3, -2, 4). A turn and a shift
        // keep all distances, so the superposition can undo them up to single-precision rounding,
        // which the tolerance of 1e-3 allows for.
        opt.mBestStructure[78 + j] = ConformationOptimizer::Vector3(-p.y + 5.0f, p.x - 3.0f, p.z + 1.0f);
    }
    EXPECT_NEAR(opt.calcRMSD(), 0.0, 1e-3);
}

TEST(Optimizer, MainTermEntryPointsNeedAMainTerm) {
    drivertest::OpenThetaTau opt;
    // With no main scoring function set, calcEnergy throws here, where the base class body returns
    // 0.0.
    EXPECT_THROW(opt.calcEnergy(), FatalError);
    std::vector<RESIDUE> residues;
    // The weighted sum of no terms needs none.
    EXPECT_EQ(opt.calcEnergy2(residues, 0), 0.0);
}

}  // namespace
