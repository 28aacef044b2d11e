// Loading the second build's gated model (orders 2 and 4): state space,
// valid states, transitions, gates and potentials against an independent
// reading of the fixtures; header variants; the table of refused inputs.
#include "SecondOrderTestUtil.h"
#include "sampler/SamplerTestUtil.h"

#include "cnf/CnfTestUtil.h"
#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

using sampler2test::GatedSpec;
using sampler2test::dataPath;
using sampler2test::loadSampler;
using sampler2test::readSpec;

namespace {

// Turns the parallel row, column and value arrays into a map keyed by (from state, to state), so
// the tests can look up a transition whatever order the matrix stores it in. An entry stored twice
// would collapse into one key and show up as a size mismatch.
std::map<std::pair<int, int>, double> transitionsOf(const bCNFSampler& s) {
    std::map<std::pair<int, int>, double> t;
    for (sparselib::index_type e = 0; e < s.d_sparseMi.nnz(); ++e)
        t[{static_cast<int>(s.d_I[e]), static_cast<int>(s.d_J[e])}] = s.d_A[e];
    return t;
}

// The fixture's weight file with its lines changed by edit.
std::string editedWeights(int order, const std::function<void(std::vector<std::string>&)>& edit) {
    // The fixture is only read; getline strips each newline and the loop below restores it, so
    // edit works on bare lines and may add or remove some.
    std::istringstream in(samplertest::readFile(dataPath("order" + std::to_string(order) + ".weights")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    edit(lines);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct Loaded {
    std::unique_ptr<bCNFSampler> sampler;
    std::string log;
};

// weights and labels are complete paths, since tests pass files from a temporary folder, while
// pretag is a fixture name resolved here. A fatal error from the initialisation passes through to
// the caller, which the refusal tests depend on.
Loaded load(const std::string& weights, const std::string& labels, int order, const std::string& pretag = "n7.pretag") {
    cnftest::StderrCapture capture;
    Loaded l{std::make_unique<bCNFSampler>(), ""};
    l.sampler->Initialize4Sampler(weights, labels, dataPath(pretag), order);
    // Read while the capture is still in scope, so the log holds what loading printed.
    l.log = capture.text();
    return l;
}

}  // namespace

// The parameter is the model order. The plain TEST cases further down share the name but not this
// fixture: they register as SecondOrderModel, the parameterised ones as Orders/SecondOrderModel.
class SecondOrderModel : public ::testing::TestWithParam<int> {};

TEST_P(SecondOrderModel, StatesTransitionsGatesAndPotentialsMatchTheFiles) {
    const int order = GetParam();
    const GatedSpec spec = readSpec(order, "n7.pretag");
    const auto sampler = loadSampler(order, "n7.pretag");
    const bCNFSampler& s = *sampler;
    const int L = spec.L;
    ASSERT_EQ(L, 3);
    // L = 3: 12 pair states, the state gates from 39, transition rows -1..11.
    EXPECT_EQ(s.num_states, 12);
    // 13 transition rows (-1..11) of 3 labels take weights 0 to 38, so the gates begin at 39.
    EXPECT_EQ(s.iGateStart, 39);
    EXPECT_EQ(s.iGate2Start, order == 4 ? 39 + 2 * 12 : 0);
    // The 24 state gate weights end at 63, where order 2 starts its features; order 4 puts 6
    // second-layer weights in between and starts them at 69.
    EXPECT_EQ(s.iFeatureStart, order == 4 ? 39 + 24 + 2 * 3 : 39 + 24);
    EXPECT_EQ(s.nModel, order);

    const std::vector<int> valid = spec.validStates();
    ASSERT_EQ(s.validStateCount(), static_cast<int>(valid.size()));
    // The order matters too: A1 must list the valid states in the same sequence as the independent
    // reading.
    for (std::size_t l = 0; l < valid.size(); ++l) EXPECT_EQ(s.A1[l], valid[l]);
    // The fixtures drop a quarter of the transition weights: some states
    // lose transitions but stay valid through others.
    EXPECT_LT(s.d_sparseMi.nnz(), static_cast<sparselib::index_type>(valid.size() * L));

    // Targets start at L because states 0..L-1 are start states, which no transition enters. A
    // transition of value 0 counts as absent and must not be stored.
    std::map<std::pair<int, int>, double> expected;
    for (int p : valid)
        for (int j = L; j < spec.S(); ++j)
            if (spec.transition(p, j) > 0) expected[{p, j}] = spec.transition(p, j);
    const auto actual = transitionsOf(s);
    // Equal sizes, together with at() throwing on a missing key, prove that the sampler has no
    // transition beyond the expected ones.
    ASSERT_EQ(actual.size(), expected.size());
    // The tolerance scales with the value because transitions are exponentials of weights and can
    // differ widely in size.
    for (const auto& [key, value] : expected) EXPECT_NEAR(actual.at(key), value, 1e-12 * value);

    for (int t = 0; t < spec.n; ++t) {
        for (int k = 0; k < spec.G; ++k) EXPECT_NEAR(s.seq4sampling.gates(k, t), spec.gates[t][k], 1e-12);
        for (int k2 = 0; k2 < spec.G2; ++k2) {
            EXPECT_NEAR(s.seq4sampling.gates2(k2, t), spec.gates2[t][k2], 1e-12);
            EXPECT_EQ(s.seq4sampling.isbuffered2(k2, t), 1.0);
        }
        for (int p = 0; p < spec.S(); ++p) {
            // Position 0 carries start states only, later positions pair states only.
            const double logPot = (*s.seq4sampling.arrVi)(p, t);
            // True for an invalid state or one of the wrong kind for the position. With L = 3,
            // state 5 at t = 0 is a pair state and state 1 at t = 2 a start state, so both must
            // read 0.
            if (!spec.valid(p) || (t == 0) != (p < L)) {
                EXPECT_EQ(logPot, 0.0) << "state " << p << " at " << t;
            } else {
                EXPECT_NEAR(logPot, spec.logPot[t][p], 1e-12) << "state " << p << " at " << t;
            }
            // This second table is indexed (position, state), the reverse of the one above, and
            // holds exponentials. It is filled for each valid state at every position, including
            // the combinations the log table leaves at 0.
            if (spec.valid(p)) {
                EXPECT_NEAR(s.arrVi(t, p), std::exp(spec.logPot[t][p]), 1e-12);
            }
        }
    }
    for (int l = 0; l < L; ++l) EXPECT_EQ(s.labelMapI2S[l], spec.names[l]);
}

INSTANTIATE_TEST_SUITE_P(Orders, SecondOrderModel, ::testing::Values(2, 4));

TEST(SecondOrderModel, HeaderEndsAtTheWeightsLineOrAfterEightLines) {
    samplertest::TempDir dir;
    const std::string labels = dataPath("order2.labels");
    const std::string reference = dataPath("order2.weights");
    const auto plain = load(reference, labels, 2);
    // Six keys and a "weights:" line: every weight that follows is read.
    EXPECT_EQ(plain.sampler->weights.size(), 83u);
    EXPECT_NE(plain.log.find("^_^ :-) Model file(" + reference + ")"), std::string::npos);
    EXPECT_NE(plain.log.find("num_labels:::::3\n"), std::string::npos);
    // The line that ends the header is not echoed, unlike the keys before it.
    EXPECT_EQ(plain.log.find("weights:::::"), std::string::npos);

    // Keys in another order (and an unknown one echoed) load the same model.
    const std::string shuffled = dir.write("shuffled.weights", editedWeights(2, [](std::vector<std::string>& lines) {
        std::swap(lines[0], lines[4]);
        // Six keys plus this one make seven header lines, so "weights:" is now the eighth and
        // still falls within the limit.
        lines.insert(lines.begin() + 1, "comment: 7");
    }));
    const auto other = load(shuffled, labels, 2);
    EXPECT_EQ(other.sampler->weights, plain.sampler->weights);
    EXPECT_NE(other.log.find("comment:::::7\n"), std::string::npos);

    // Seven keys without "weights:": the eighth line is a header line, so the
    // first line of weights is lost and the count falls short.
    const std::string seven = dir.write("seven.weights", editedWeights(4, [](std::vector<std::string>& lines) {
        lines.erase(lines.begin() + 7);  // the "weights:" line
    }));
    const std::string message = samplertest::fatalMessage([&] { load(seven, dataPath("order4.labels"), 4); });
    // The lost line held 8 weights: 99 - 8 = 91.
    EXPECT_EQ(message, seven + ": expected 99 weights, found 91");
}

TEST(SecondOrderModel, BigTransitionWeightsAreReportedAndKept) {
    samplertest::TempDir dir;
    // Weight 36 = 0 + L x (11 + 1) is label 0 after state 11 (the pair
    // d0-d0), a transition to state (2 + 1) x L + 0 = 9.
    const std::string weights = dir.write("big.weights", editedWeights(2, [](std::vector<std::string>& lines) {
        std::string& line = lines[7 + 36 / 8];
        std::istringstream row(line);
        std::vector<std::string> values;
        for (std::string v; row >> v;) values.push_back(v);
        values[36 % 8] = "31.5";
        line.clear();
        for (const std::string& v : values) line += v + " ";
    }));
    const auto l = load(weights, dataPath("order2.labels"), 2);
    EXPECT_NE(l.log.find("###### BIG MI: 31.5\n"), std::string::npos) << l.log;
    // The exact exponential shows that a big weight is only reported, not clipped.
    EXPECT_DOUBLE_EQ(transitionsOf(*l.sampler).at({11, 9}), std::exp(31.5));
    EXPECT_NE(l.log.find(" Compute Transition Matrix "), std::string::npos);
    EXPECT_NE(l.log.find("iGateStart:=39 d_sparseMi:="), std::string::npos);
}

TEST(SecondOrderModel, RefusedInputsNameTheFile) {
    samplertest::TempDir dir;
    const std::string weights2 = dataPath("order2.weights");
    const std::string labels = dataPath("order2.labels");
    const std::string shortWeights = dir.write("short.weights", editedWeights(2, [](std::vector<std::string>& lines) {
        // 83 weights make ten lines of 8 and a last one of 3, so dropping that line leaves 80.
        lines.pop_back();
    }));
    const std::string smallLayout = dir.write("small.weights", editedWeights(2, [](std::vector<std::string>& lines) {
        // The weights stay complete; only the stated count disagrees with the layout, 39 + 24 + 20
        // = 83.
        lines[0] = "num_params: 82";
    }));
    const std::string noGates2 = dir.write("nogates2.weights", editedWeights(4, [](std::vector<std::string>& lines) {
        lines.erase(lines.begin() + 2);
    }));
    // A label count whose layout overflows 64 bits before it can be compared.
    const std::string manyLabels = dir.write("manylabels.weights", editedWeights(2, [](std::vector<std::string>& lines) {
        // The transition block alone needs L x (L x L + L + 1) weights, about 3.1e21 here, while
        // 64 bits end near 1.8e19.
        for (std::string& line : lines)
            if (line.rfind("num_labels:", 0) == 0) line = "num_labels: 14644446";
    }));
    const std::string fewNames = dir.write("few.labels", "num_label: 2\n0 f0\n1 f1\n");
    // All three names are present, but without the "num_label:" word none is read, so the message
    // starts at label 0.
    const std::string noWord = dir.write("noword.labels", "labels: 3\n0 f0\n1 f1\n2 d0\n");
    struct Case {
        std::string weights, labels;
        int order;
        std::string message;
    };
    const std::vector<Case> cases = {
        {weights2, labels, 1, weights2 + ": model order 1 is not served by tessarin2's gated sampler (orders 2 and 4)"},
        {weights2, labels, 3, weights2 + ": model order 3 is not served by tessarin2's gated sampler (orders 2 and 4)"},
        {weights2, labels, 18, weights2 + ": model order 18 is not served by tessarin2's gated sampler (orders 2 and 4)"},
        {dir.path("none.weights"), labels, 2, dir.path("none.weights") + ": cannot open the CNF weight file for reading"},
        {weights2, dir.path("none.labels"), 2, dir.path("none.labels") + ": cannot open the CNF label file for reading"},
        {shortWeights, labels, 2, shortWeights + ": expected 83 weights, found 80"},
        {smallLayout, labels, 2, smallLayout + ": num_params: is 82, the order-2 layout needs 83"},
        {manyLabels, labels, 2, manyLabels + ": 14644446 labels are too many for an order-2 model"},
        // Read as order 4, the order-2 file lacks the second gate layer.
        {weights2, labels, 4, weights2 + ": header key \"num_gates2:\" is missing"},
        {noGates2, dataPath("order4.labels"), 4, noGates2 + ": header key \"num_gates2:\" is missing"},
        {weights2, fewNames, 2,
         fewNames + ": label 2 of the model's 3 has no name (expected \"num_label:\" and one index and name per label)"},
        {weights2, noWord, 2,
         noWord + ": label 0 of the model's 3 has no name (expected \"num_label:\" and one index and name per label)"},
    };
    // Messages are compared whole, so a change to the wording or to the file named in it fails
    // here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(samplertest::fatalMessage([&] { load(c.weights, c.labels, c.order); }), c.message);
    }
}
