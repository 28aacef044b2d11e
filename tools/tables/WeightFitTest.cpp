// The ranking fit on energies worked by hand: one-residue chains whose
// natives score 0, so a pair's margin is the decoys' energies over the
// terms' units.
#include "WeightFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Chains of one residue, natives 0 on every term; decoys[kind] the decoys of
// every chain.
ScoredDecoys scoredOf(int chains, const std::vector<std::vector<std::vector<double>>>& decoys) {
    ScoredDecoys s;
    for (std::size_t k = 0; k < decoys.size(); ++k) s.kinds.push_back(k ? "search" + std::to_string(k) : "threading");
    for (int c = 0; c < chains; ++c) {
        ChainEnergies chain;
        chain.name = "c" + std::to_string(c);
        chain.residues = 1;
        chain.native.assign(decoys[0][0].size(), 0.0);
        chain.decoys = decoys;
        s.chains.push_back(chain);
    }
    return s;
}

}  // namespace

TEST(WeightFit, AWrongWayTermIsDroppedAndTheOtherCarriesTheFit) {
    // Term 0 puts every decoy above its native, term 1 every decoy below.
    const ScoredDecoys s = scoredOf(3, {{{2, -1}, {3, -2}}, {{1, -1}, {2, -3}}});
    const RankingFit fit = fitRanking(s, {true, true});
    EXPECT_NEAR(fit.share[0], 1.0, 1e-12);
    EXPECT_EQ(fit.share[1], 0.0);
    EXPECT_EQ(fit.rankedBelow, (std::vector<double>{1.0, 1.0}));
}

TEST(WeightFit, TermsEachRightOnOneKindAreCombinedSoThatEveryPairRanks) {
    // Term 0 separates the threading decoys and term 1 the search decoys,
    // each a little the wrong way on the other kind. Every pair ranks when
    // the shares (over equal units) lie between 0.43 and 0.57 (worked from
    // 2 a - 1.5 (1 - a) > 0 and -1.5 a + 2 (1 - a) > 0); by symmetry the fit
    // gives each half.
    const ScoredDecoys s = scoredOf(2, {{{2, -1}, {2, -1.5}}, {{-1, 2}, {-1.5, 2}}});
    const RankingFit fit = fitRanking(s, {true, true});
    EXPECT_NEAR(fit.unit[0], fit.unit[1], 1e-12);
    EXPECT_NEAR(fit.share[0], 0.5, 1e-6);
    EXPECT_NEAR(fit.share[1], 0.5, 1e-6);
    EXPECT_EQ(fit.rankedBelow, (std::vector<double>{1.0, 1.0}));
    // Either term alone leaves a kind's natives above every decoy.
    EXPECT_EQ(rankedBelow(s, fit.unit, {1, 0}), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(rankedBelow(s, fit.unit, {0, 1}), (std::vector<double>{0.0, 1.0}));
}

TEST(WeightFit, UnitsAreTheDecoySpreadPerResidueAndScaleTheMargins) {
    // Term 1's energies are term 0's times 10: its unit is ten times larger,
    // so both carry the same margins and the fit cannot prefer either.
    ScoredDecoys s = scoredOf(1, {{{1, 10}, {3, 30}}, {{2, 20}}});
    s.chains[0].residues = 2;
    const RankingFit fit = fitRanking(s, {true, true});
    // The spread of 1, 3, 2 is 1; per residue 0.5.
    EXPECT_NEAR(fit.unit[0], 0.5, 1e-12);
    EXPECT_NEAR(fit.unit[1], 5.0, 1e-12);
    EXPECT_NEAR(fit.share[0], 0.5, 1e-9);
}

TEST(WeightFit, TermsNotAllowedOrWithoutSpreadGetNothing) {
    // Term 1 ranks best but is not allowed; term 2 never differs.
    const ScoredDecoys s = scoredOf(2, {{{1, 5, 1}, {0.5, 6, 1}}, {{-0.2, 4, 1}, {1, 5, 1}}});
    const RankingFit fit = fitRanking(s, {true, false, true});
    EXPECT_EQ(fit.unit[2], 0.0);
    EXPECT_EQ(fit.share, (std::vector<double>{1.0, 0.0, 0.0}));
    EXPECT_EQ(fit.rankedBelow, (std::vector<double>{1.0, 0.5}));
    // Nothing allowed: no shares, and no pair ranked.
    const RankingFit none = fitRanking(s, {false, false, false});
    EXPECT_EQ(none.share, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(none.rankedBelow, (std::vector<double>{0.0, 0.0}));
}
