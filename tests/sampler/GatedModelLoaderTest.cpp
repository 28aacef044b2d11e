// Loading the gated CNF model: state space, transitions and factors against an
// independent reading of the fixtures, header and label-file variants, and the
// table of bad inputs.
#include "SamplerTestUtil.h"

#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace samplertest;

namespace {

// Transitions of a loaded sampler as (from, to) -> value.
std::map<std::pair<int, int>, double> transitionsOf(bCNFSampler& s) {
    // Keying by (from, to) makes the result independent of the order in which the triplets are
    // stored, so two samplers can be compared with a plain ==. Should a pair occur twice, its last
    // value stands.
    std::map<std::pair<int, int>, double> t;
    for (sparselib::index_type e = 0; e < s.d_sparseMi.nnz(); ++e)
        t[{static_cast<int>(s.d_I[e]), static_cast<int>(s.d_J[e])}] = s.d_A[e];
    return t;
}

// Line numbers count from 0. Every line written back ends in a newline, even if the input's last
// one had none, and a number past the end replaces nothing.
std::string replaceLine(const std::string& text, int lineNo, const std::string& replacement) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i == lineNo) {
            if (replacement.empty()) continue;  // drop the line
            out << replacement << "\n";
        } else {
            out << line << "\n";
        }
    }
    return out.str();
}

// The final newline has to go first, or rfind would find that one and nothing would be cut.
// "a\nb\n" becomes "a\nb", the newline is found at 1, and "a\n" remains. For a single line rfind
// gives npos, npos + 1 wraps to 0, and the result is empty.
std::string dropLastLine(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(0, t.rfind('\n') + 1);
}

}  // namespace

class LoadedModel : public ::testing::TestWithParam<int> {};

TEST_P(LoadedModel, StatesTransitionsAndFactorsMatchTheFiles) {
    const int order = GetParam();
    const ModelSpec spec = readSpec(order);
    auto sampler = loadFixture(order);
    bCNFSampler& s = *sampler;
    const int L = spec.L;

    EXPECT_EQ(s.nModel, order);
    EXPECT_EQ(s.num_labels, L);
    EXPECT_EQ(s.num_states, spec.states());
    // The weight vector starts with (L + 1) * L transition weights, the extra row being the start.
    // L * G label-gate weights follow, which puts the feature weights at L * (L + G + 1). With L =
    // 1 and G = 1 the two offsets are 2 and 3.
    EXPECT_EQ(s.iGateStart, (L + 1) * L);
    EXPECT_EQ(s.iFeatureStart, L * (L + spec.G + 1));
    EXPECT_EQ(s.weights, spec.w);
    for (int i = 0; i < L; ++i) {
        EXPECT_EQ(s.getLabelIndex(spec.names[i]), i);
        EXPECT_EQ(s.labelMapI2S[i], spec.names[i]);
    }
    EXPECT_EQ(s.getLabelIndex("nope"), -1);

    // A1 maps a compact index to its state number and col maps it back. The count is asserted, not
    // just expected, because the loop below indexes both lists with it.
    const std::vector<int> valid = spec.validStates();
    ASSERT_EQ(s.validStateCount(), static_cast<int>(valid.size()));
    for (int l = 0; l < s.validStateCount(); ++l) {
        EXPECT_EQ(s.A1[l], valid[l]);
        EXPECT_EQ(s.col(valid[l]), l);
    }

    // Every transition the model defines, and nothing else.
    std::map<std::pair<int, int>, double> expected;
    // The reference side tries each valid source against every state and keeps only positive
    // values, so a transition of value zero that the sampler stored would show up as a surplus
    // entry.
    for (int g : valid)
        for (int t = 0; t < spec.states(); ++t)
            if (const double a = spec.transition(g, t); a > 0) expected[{g, t}] = a;
    const auto got = transitionsOf(s);
    // Equal sizes, together with every expected key being found below, prove that there are no
    // extra transitions. The tolerance is scaled by the value because the entries are exponentials
    // of very different size.
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [key, value] : expected) {
        ASSERT_TRUE(got.count(key)) << key.first << "->" << key.second;
        EXPECT_NEAR(got.at(key), value, 1e-12 * value);
    }
    if (order == 1) {
        // Row L is the start row, and here it has to read as zero. The test g < L comes first so
        // that flags, which has no such row, is not indexed with it.
        for (int g = 0; g <= L; ++g)
            for (int y = 0; y < L; ++y)
                EXPECT_EQ(s.Mi(g, y), g < L && spec.flags[g][y] ? std::exp(spec.weightT(g, y)) : 0.0);
    } else {
        // Out of the start states only the boundary label leads on, to itself.
        for (const auto& [key, value] : got)
            if (key.first < L) {
                // A state below L is a bare label, and a pair is numbered (previous + 1) * L +
                // current. With L = 4 the boundary label is 3, and its step to itself leads from
                // state 3 to (3 + 1) * 4 + 3 = 19, which is L * L + L - 1.
                EXPECT_EQ(key.first, L - 1);
                EXPECT_EQ(key.second, L * L + L - 1);
            }
    }

    // The row and column views hold the same transitions.
    std::map<std::pair<int, int>, double> fromRows, fromCols;
    // Rows run one further than columns: the matrix has a row for the start besides one per state,
    // so rowR is read up to index num_states + 1.
    for (int r = 0; r <= s.num_states; ++r)
        for (auto e = s.rowR[r]; e < s.rowR[r + 1]; ++e) fromRows[{r, static_cast<int>(s.rowJ[e])}] = s.rowA[e];
    for (int c = 0; c < s.num_states; ++c)
        for (auto e = s.colC[c]; e < s.colC[c + 1]; ++e) fromCols[{static_cast<int>(s.colI[e]), c}] = s.colA[e];
    // Exact equality is wanted here, since the views hold the same doubles in another order and
    // nothing is recomputed.
    EXPECT_EQ(fromRows, got);
    EXPECT_EQ(fromCols, got);

    // Pretag rows with the bias column, and every state's factor.
    ASSERT_EQ(s.seq_length, spec.n);
    for (int t = 0; t < spec.n; ++t) {
        // D counts the bias, so the pretag file supplies D - 1 columns and the last one is the
        // constant 1.
        for (int j = 0; j < spec.D - 1; ++j) EXPECT_EQ(s.seq4sampling.obs_feature[t][j], spec.rows[t][j]);
        EXPECT_EQ(s.seq4sampling.obs_feature[t][spec.D - 1], 1.0);
        for (int l = 0; l < s.validStateCount(); ++l) {
            // The remainder by L gives a state's current label, whatever labels came before it:
            // state 19 with L = 4 gives 3. All states ending in the same label therefore share one
            // factor at a position.
            const double factor = std::exp(spec.v[t][valid[l] % L]);
            EXPECT_NEAR(s.arrVi(t, l), factor, 1e-12 * factor);
        }
    }
    EXPECT_FALSE(s.seq4sampling.arrVi);  // the per-label table is handed over and freed
}

INSTANTIATE_TEST_SUITE_P(Orders, LoadedModel, ::testing::Values(1, 2, 3));

TEST(GatedModelFiles, HeaderKeysInAnyOrderLoadIdentically) {
    const ModelSpec spec = readSpec(1);
    TempDir dir;
    std::string weights = readFile(dataPath("order1.weights"));
    std::istringstream in(weights);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ostringstream shuffled;
    for (int i : {5, 3, 0, 6, 4, 1, 2}) shuffled << lines[i] << "\n";  // "weights:" among them
    for (std::size_t i = 7; i < lines.size(); ++i) shuffled << lines[i] << "\n";

    bCNFSampler s;
    s.Initialize4Sampler(dir.write("m.weights", shuffled.str()), dataPath("order1.labels"), dataPath("order1.pretag"), 1);
    EXPECT_EQ(s.weights, spec.w);
    auto reference = loadFixture(1);
    // The weights are the same and go through the same arithmetic, so the factors have to agree to
    // the last bit.
    for (int t = 0; t < spec.n; ++t)
        for (int l = 0; l < s.validStateCount(); ++l) EXPECT_EQ(s.arrVi(t, l), reference->arrVi(t, l));
}

TEST(GatedModelFiles, CrlfFilesLoadLikeLfFiles) {
    TempDir dir;
    auto crlf = [](std::string text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    bCNFSampler s;
    // All three files are converted. A carriage return left on a line would surface in the label
    // names compared below, or as a number that fails to parse.
    s.Initialize4Sampler(dir.write("w", crlf(readFile(dataPath("order2.weights")))),
                         dir.write("l", crlf(readFile(dataPath("order2.labels")))),
                         dir.write("p", crlf(readFile(dataPath("order2.pretag")))), 2);
    auto reference = loadFixture(2);
    EXPECT_EQ(s.weights, reference->weights);
    EXPECT_EQ(s.labelMapI2S, reference->labelMapI2S);
    EXPECT_EQ(transitionsOf(s), transitionsOf(*reference));
    for (int t = 0; t < s.seq_length; ++t)
        for (int l = 0; l < s.validStateCount(); ++l) EXPECT_EQ(s.arrVi(t, l), reference->arrVi(t, l));
}

TEST(GatedModelFiles, LabelFileWithoutNamesLeavesEveryLabelUnknown) {
    TempDir dir;
    const std::string labels = replaceLine(readFile(dataPath("order1.labels")), 0, "labels: 4");
    // Without "num_label:" no names are read: the four name lines are then
    // read as flags, so drop them and keep only the flags.
    std::string text = "labels: 4\n";
    std::istringstream in(labels);
    std::string line;
    // Index 0 is the header and 1 to 4 are the names, so i > 4 leaves just the flag rows.
    for (int i = 0; std::getline(in, line); ++i)
        if (i > 4) text += line + "\n";
    bCNFSampler s;
    s.Initialize4Sampler(dataPath("order1.weights"), dir.write("m.labels", text), dataPath("order1.pretag"), 1);
    EXPECT_TRUE(s.labelMapS2I.empty());
    for (const char* name : {"d0", "f0", "f1", "f2"}) EXPECT_EQ(s.getLabelIndex(name), -1);
    // Drawn labels still have a slot to be written to.
    EXPECT_EQ(s.labelMapI2S.size(), 4u);
}

TEST(GatedModelFiles, AddLabelKeepsTheFirstIndexOfAName) {
    bCNFSampler s;
    // Three slots make 0 to 2 the valid indexes, so -1 and 3 probe both edges. Such a call must
    // not register the name either, hence the lookup of "a" gives -1.
    s.labelMapI2S.resize(3);
    s.addLabel(-1, "a");
    s.addLabel(3, "a");
    EXPECT_EQ(s.getLabelIndex("a"), -1);
    s.addLabel(1, "b");
    s.addLabel(2, "b");
    // The two directions differ on a repeated name: name to index stays with the first index,
    // while each index still gets its name, so a label drawn as 2 can be written out.
    EXPECT_EQ(s.getLabelIndex("b"), 1);
    EXPECT_EQ(s.labelMapI2S[1], "b");
    EXPECT_EQ(s.labelMapI2S[2], "b");
}

TEST(GatedModelFiles, WindowFeaturesPadOutsideTheChainWithZeros) {
    // window 3, dim_one_pos 2: dim_features 7; one label, one gate.
    TempDir dir;
    // The ten weights split into two transitions (0.1 and 0.2), one label-gate weight (0.3) and
    // seven gate weights, 1 to 7.
    const std::string weights = dir.write("w",
                                          "num_params: 10\nnum_gates: 1\nwindow_size: 3\ndim_features: 7\n"
                                          "num_labels: 1\ndim_one_pos: 2\nweights:\n"
                                          "0.1 0.2 0.3 1 2 3 4 5 6 7\n");
    const std::string labels = dir.write("l", "num_label: 1\n0 d0\n1\n");
    const std::string pretag = dir.write("p", "3\n0.5\n-1.5\n2.25\n");
    bCNFSampler s;
    s.Initialize4Sampler(weights, labels, pretag, 1);
    // Both pointers are taken before either is read, so the rows for different positions must not
    // share one buffer.
    const Score* f0 = s.seq4sampling.getFeatures(0);
    const Score* f2 = s.seq4sampling.getFeatures(2);
    // Each window position gives its pretag value and its bias, and one closing 1 makes 3 * 2 + 1
    // = 7. Position -1 is padded with 0 for both, so the bias is zero there as well.
    EXPECT_EQ(std::vector<double>(f0, f0 + 7), (std::vector<double>{0, 0, 0.5, 1, -1.5, 1, 1}));
    EXPECT_EQ(std::vector<double>(f2, f2 + 7), (std::vector<double>{-1.5, 1, 2.25, 1, 0, 0, 1}));
    // Gate of position 0: weights 1..7 over those features.
    const double a = 3 * 0.5 + 4 * 1 + 5 * -1.5 + 6 * 1 + 7 * 1;
    EXPECT_NEAR(s.seq4sampling.gates(0, 0), 1 / (1 + std::exp(-a)), 1e-15);
}

TEST(GatedModelFiles, BadInputEndsTheRunWithOneLineNamingTheFile) {
    TempDir dir;
    const std::string w1 = readFile(dataPath("order1.weights"));
    const std::string l1 = readFile(dataPath("order1.labels"));
    const std::string p1 = readFile(dataPath("order1.pretag"));
    const std::string l2 = readFile(dataPath("order2.labels"));

    struct Case {
        const char* what;
        int order;
        std::string weights, labels, pretag;  // empty: the file does not exist
        const char* blamed;                   // "w", "l" or "p"
        const char* says;                     // part of the message
    };
    // The order-2 flag (boundary state 3, boundary label 3): last number of
    // the fourth flag row, line 8.
    std::string noBoundary;
    {
        // After the loop, line holds row 8 of the file: one header, four names, then the fourth
        // flag row. Overwriting its last character works because each flag is a single digit.
        std::istringstream in(l2);
        std::string line;
        for (int i = 0; i <= 8; ++i) std::getline(in, line);
        line.back() = '0';
        noBoundary = replaceLine(l2, 8, line);
    }
    // Order 1 with label 0 cut off from every transition.
    std::string isolated = "num_label: 4\n0 d0\n1 f0\n2 f1\n3 f2\n0 0 0 0\n0 1 1 1\n0 1 1 1\n0 1 1 1\n";

    // The counts in the messages follow from the fixture: four labels give 4 x 4 = 16 flags, or 12
    // without the last row. Five residues of two columns give 10 numbers, 8 without the last row,
    // and 4 * 2 + 4 = 12 when that row has four. The last weight line holds 8 of the 48 weights,
    // which leaves 40.
    const std::vector<Case> cases = {
        {"missing weight file", 1, "", l1, p1, "w", "cannot open"},
        {"missing label file", 1, w1, "", p1, "l", "cannot open"},
        {"missing pretag file", 1, w1, l1, "", "p", "cannot open"},
        {"header key missing", 1, replaceLine(w1, 1, ""), l1, p1, "w", "\"num_gates:\" is missing"},
        {"header value not a number", 1, replaceLine(w1, 1, "num_gates: two"), l1, p1, "w", "num_gates:"},
        {"non-positive count", 1, replaceLine(w1, 2, "window_size: 0"), l1, p1, "w", "window_size:"},
        {"short weights", 1, dropLastLine(w1), l1, p1, "w", "expected 48 weights, found 40"},
        {"weight not a number", 1, replaceLine(w1, 7, "0.1 0.2 x"), l1, p1, "w", "not a number"},
        {"num_params below the layout", 1, replaceLine(w1, 0, "num_params: 47"), l1, p1, "w", "needs 48"},
        {"dim_features off the window", 1, replaceLine(w1, 3, "dim_features: 11"), l1, p1, "w", "dim_features:"},
        {"flag other than 0 or 1", 1, w1, replaceLine(l1, 6, "0 2 1 1"), p1, "l", "0 or 1"},
        {"short flags", 1, w1, dropLastLine(l1), p1, "l", "expected 16 allowed-transition flags, found 12"},
        {"short label list", 1, w1, "num_label: 4\n0 d0\n1 f0\n", p1, "l", "expected 4 labels"},
        {"order-1 label without transitions", 1, w1, isolated, p1, "l", "label 0"},
        {"order-2 boundary start missing", 2, readFile(dataPath("order2.weights")), noBoundary,
         readFile(dataPath("order2.pretag")), "l", "boundary label"},
        {"short pretag", 1, w1, l1, dropLastLine(p1), "p", "expected 10 numbers (5 residues x 2 columns), found 8"},
        {"pretag wider than the model", 1, w1, l1, replaceLine(p1, 5, "0.1 0.2 0.3 0.4"), "p",
         "expected 10 numbers (5 residues x 2 columns), found 12"},
        {"pretag number garbled", 1, w1, l1, replaceLine(p1, 2, "0.1 abc"), "p", "not a number"},
        {"pretag without residues", 1, w1, l1, "0\n", "p", "positive"},
        {"empty pretag", 1, w1, l1, "\n", "p", "empty"},
        {"model order 4", 4, w1, l1, p1, "w", "order 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty string stands for a file that isn't there, and the absent.* names are never
        // written. That is why the empty pretag case holds a newline instead of "".
        const std::string w = c.weights.empty() ? dir.path("absent.weights") : dir.write("m.weights", c.weights);
        const std::string l = c.labels.empty() ? dir.path("absent.labels") : dir.write("m.labels", c.labels);
        const std::string p = c.pretag.empty() ? dir.path("absent.pretag") : dir.write("m.pretag", c.pretag);
        const std::string blamed = std::string(c.blamed) == "w" ? w : std::string(c.blamed) == "l" ? l : p;
        // A new sampler for each case keeps whatever a failed load had already set from reaching
        // the next one.
        bCNFSampler s;
        const std::string message = fatalMessage([&] { s.Initialize4Sampler(w, l, p, c.order); });
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the path of the blamed file.
        EXPECT_EQ(message.rfind(blamed + ":", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}
