// CRF-path chain set-up: allowed-label lists and their mask, and the
// potentials computed once per chain.
#include "CrfTestModels.h"

#include <gtest/gtest.h>

using cnftest::StderrCapture;
using crftest::Chain;

namespace {

// The mask is one flat vector, row after row with S cells per position, so S must be the chain's
// state count: the label count for order 1, its square for order 2. The iterators are not checked,
// so (row + 1) * S must not pass the end of mtrxAllow.
std::vector<int> mask_row(const viterbi4sampling& chain, int row, int S) {
    return std::vector<int>(chain.mtrxAllow.begin() + row * S, chain.mtrxAllow.begin() + (row + 1) * S);
}

TEST(viterbi4sampling, AllowedListsKeepOrderWithoutRepeats) {
    viterbi4sampling chain;
    // The first mention of a label fixes its place; the second f1 adds nothing.
    chain.setAllowedStates(0, {"f1", "f0", "f1"});
    EXPECT_EQ(chain.m_allowed_labels[0], (std::vector<std::string>{"f1", "f0"}));
    // A later call extends the list instead of replacing it: f0 is already there, so just f2 goes
    // to the end.
    chain.setAllowedStates(0, {"f0", "f2"});
    EXPECT_EQ(chain.m_allowed_labels[0], (std::vector<std::string>{"f1", "f0", "f2"}));
    // zz is not in the list; f0 is, and the expected result is 1.
    EXPECT_EQ(chain.setDisallowedStates(0, {"f0", "zz"}), 1);
    EXPECT_EQ(chain.m_allowed_labels[0], (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(chain.m_bAllowSetSorted, 0);
    // Naming position 5 grows the outer vector to six entries, and the positions skipped on the
    // way get empty lists.
    chain.setAllowedStates(5, {"d0"});
    ASSERT_EQ(chain.m_allowed_labels.size(), 6u);
    EXPECT_TRUE(chain.m_allowed_labels[3].empty());
    EXPECT_TRUE(chain.m_allowed_labels[4].empty());
}

TEST(viterbi4sampling, FirstOrderMask) {
    Chain c;
    c.m.opt.order = 1;
    cnftest::set_maps(c.m, {"f0", "f1", "d0"}, {"p"});
    c.setup(crftest::chain_observations(3, 1));
    c.chain.setSequenceLength(3);
    c.chain.setAllowedStates(0, {"d0"});
    // nolabel is not in the label map, so it must leave no cell in row 1 and raise no error.
    c.chain.setAllowedStates(1, {"f0", "f1", "nolabel"});
    c.chain.setAllowedStates(2, {"f1"});
    c.chain.CheckAllowSet();
    // Columns follow the label order given to set_maps: d0 is third, so its cell is the last of
    // the row.
    EXPECT_EQ(mask_row(c.chain, 0, 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(mask_row(c.chain, 1, 3), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(mask_row(c.chain, 2, 3), (std::vector<int>{0, 1, 0}));
    // A removal clears the cell at the next check.
    c.chain.setDisallowedStates(1, {"f0"});
    c.chain.CheckAllowSet();
    EXPECT_EQ(mask_row(c.chain, 1, 3), (std::vector<int>{0, 1, 0}));
    // A new length zeroes the mask and the lists are written in again; a
    // position without a list allows nothing.
    c.chain.setSequenceLength(0);
    // A length of 0 is ignored and the earlier 3 stays in force.
    EXPECT_EQ(c.chain.seq_length, 3);
    c.chain.setSequenceLength(4);
    EXPECT_EQ(c.chain.mtrxAllow, std::vector<int>(12, 0));
    c.chain.CheckAllowSet();
    EXPECT_EQ(mask_row(c.chain, 0, 3), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(mask_row(c.chain, 3, 3), (std::vector<int>{0, 0, 0}));
}

// A state here is a pair numbered previous * 3 + current, with x = 0, y = 1 and #FOL# = 2.
// Position 0 allows x, giving 2 * 3 + 0 = 6 after #FOL#, or 1 * 3 + 0 = 3 when y is the first
// label.
TEST(viterbi4sampling, SecondOrderMaskFollowsTheListBefore) {
    struct Case {
        int lfo;
        std::vector<int> row0;
    };
    // Without a configured first label "#FOL#" stands before position 0;
    // with one, that label does.
    for (const Case& cs : {Case{-1, {0, 0, 0, 0, 0, 0, 1, 0, 0}}, Case{1, {0, 0, 0, 1, 0, 0, 0, 0, 0}}}) {
        Chain c;
        c.m.opt.order = 2;
        cnftest::set_maps(c.m, {"x", "y", "#FOL#"}, {"p"});
        c.m.opt.lfo = cs.lfo;
        c.setup(crftest::chain_observations(3, 1));
        c.chain.setSequenceLength(3);
        c.chain.setAllowedStates(0, {"x"});
        c.chain.setAllowedStates(1, {"x", "y"});
        c.chain.setAllowedStates(2, {"y"});
        c.chain.CheckAllowSet();
        EXPECT_EQ(mask_row(c.chain, 0, 9), cs.row0) << cs.lfo;
        EXPECT_EQ(mask_row(c.chain, 1, 9), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0}));
        // The list before holds x and y and this one holds y, so the pairs are 0 * 3 + 1 = 1 and 1
        // * 3 + 1 = 4.
        EXPECT_EQ(mask_row(c.chain, 2, 9), (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 0, 0}));
    }
}

TEST(viterbi4sampling, TransitionsComputedForAnyCrfModelValue) {
    for (int modelValue : {1, 0}) {
        Chain c;
        crftest::first_order_model(c.m, 3, 2, 3, -1.0, 1.0, {{0, 1}});
        // This must precede setup, which computes the potentials.
        c.m.opt.model = modelValue;
        c.setup(crftest::chain_observations(2, 2));
        // The pair (0, 1) was given no edge, so its entry is exactly 0; a pair with an edge is
        // positive even if its weight is negative.
        EXPECT_EQ(c.chain.Mi->get(0, 1), 0.0);
        EXPECT_GT(c.chain.Mi->get(1, 0), 0.0) << "model " << modelValue;
    }
}

// The steps of Chain::setup are written out here because setup captures stderr itself and would
// swallow the text under test.
TEST(viterbi4sampling, SetUpMessages) {
    Chain c;
    crftest::first_order_model(c.m, 3, 2, 3, -1.0, 1.0);
    c.m.dt.pulbdata = std::make_unique<dataset>();
    c.m.dt.pulbdata->push_back(crftest::chain_observations(4, 2));
    StderrCapture err;
    model4sampling mdl(&c.m.opt, &c.m.dt, &c.m.dict, &c.m.fgen, nullptr, &c.chain, nullptr);
    mdl.apply4Sampling();
    EXPECT_EQ(err.text(), std::string(53, '@') +
                              "\nviterbi.init. \nmap chunk information 0\n"
                              "viterbi sampling start to compute the Mi...(1-1)3\n"
                              "viterbi4sampling::apply_1order4Sampling::seq.size = 4\n"
                              "compute Mi and Vi for the first position in the sequence...order=1\n"
                              "finished computing Mi and Vi for the first position in the sequence...Vi.size=4\n"
                              "sequence: 1\n");
}

// A second-order transition that does not continue its pair is refused
// when the chain is set up.
TEST(viterbi4sampling, InconsistentSecondOrderTransitionIsFatal) {
    Chain c;
    c.m.opt.order = 2;
    cnftest::set_maps(c.m, {"x", "y", "#FOL#"}, {"p"});
    // add_edge takes the target before the source, so this is 6 -> 0.
    cnftest::add_edge(c.m, 2, 0, 6, 0.1);  // (FOL, x) -> (x, x): fine
    cnftest::add_edge(c.m, 2, 4, 0, 0.1);  // (x, x) -> (y, y): breaks the chain
    try {
        c.setup(crftest::chain_observations(2, 1));
        FAIL() << "no error";
    } catch (const FatalError& e) {
        // The message names the source first, the reverse of the add_edge arguments.
        EXPECT_EQ(std::string(e.what()), "fatal error: there is an illegal element in sparseMi (0, 4)!");
        EXPECT_EQ(e.status(), -1);
    }
}

}  // namespace
