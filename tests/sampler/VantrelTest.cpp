// The sampler facade on the fixture model folders (tests/data/sampler/models):
// the optimizer's call sequence on both engines and both representations,
// single-position draws against the exact conditional, interval chains, the
// load and set-up failures, label scores and the evaluation report.
#include "SamplerTestUtil.h"

#include "sampler/Vantrel.h"
#include "sampler/bCNFSampler.h"
#include "sampler/data4sampling.h"
#include "sampler/viterbi4sampling.h"

#include "cnf/doublematrix.h"
#include "cnf/doublevector.h"
#include "cnf/option.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

using namespace samplertest;

namespace {

const std::string kSequence = "FTKEGEHTYRCKVCSRVYTHISNFCRHYVTSHKR";
const std::string kSS = "CEEEECCEEECCCCCCEECCHHHHHHHHHHHCCC";
// Namespace-scope objects in one source file are initialised in order of definition, so this line
// has to stay below kSequence. The sequence has 34 residues, and the expected chain lengths (12,
// 11 and 11) and the "Length: 34" log line further down depend on that number.
const int N = static_cast<int>(kSequence.size());

std::string modelDir(const std::string& name) { return dataPath("models/" + name); }
std::string numericPretag() { return modelDir("pretag-numeric/2drp1.pretag"); }
std::string taggedPretag() { return modelDir("pretag-tagged/2drp1.pretag"); }

// An aggregate, since the table below and several tests fill it with braces; a constructor would
// turn that off. The gated flag also picks the input file: gated folders take the numeric pretag,
// the CRF folders the tagged one.
struct Folder {
    std::string name;
    bool gated;
    bool phipsi;
    std::string pretag() const { return gated ? numericPretag() : taggedPretag(); }
};

// Tests pick rows by index, so the order matters: 0 and 1 are gated, 2 is the second-order CRF
// folder and 3 the first-order one. Add new folders at the end, and expect the loops over the
// whole table to run them too.
const Folder kFolders[] = {
    {"gated-thetatau", true, false},
    {"gated-phipsi", true, true},
    {"crf-thetatau", false, false},
    {"crf-phipsi", false, true},
};

// Builds numbered labels from zero: names("m", 3) gives m0, m1 and m2.
std::vector<std::string> names(const char* letter, int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) out.push_back(letter + std::to_string(k));
    return out;
}

// The allowed sets the optimizer gives, by position (cluster files of the
// fixtures: 4 FB5 clusters; 3 phi/psi, 2 psi and 2 phi clusters).
std::vector<std::set<std::string>> allowedSets(bool phipsi) {
    std::vector<std::set<std::string>> sets(static_cast<size_t>(N));
    // Inserting makes repeated calls for one position add up. The theta/tau branch relies on it: N
    // - 1 gets d0 first and then f0 to f3 from the loop, so its set holds five labels. This
    // mirrors the two setAllowedStates calls that setUp makes for that position.
    auto add = [&](int pos, const std::vector<std::string>& list) { sets[pos].insert(list.begin(), list.end()); };
    if (phipsi) {
        add(0, names("h", 2));
        add(N - 1, names("t", 2));
        for (int i = 1; i <= N - 2; ++i) add(i, names("m", 3));
    } else {
        add(0, {"d0"});
        add(1, {"d0"});
        add(N - 1, {"d0"});
        for (int i = 2; i <= N - 1; ++i) add(i, names("f", 4));
    }
    return sets;
}

// InitSampler, Initialize(..., 1, 0), UseAllowedSet(1), setSequenceLength
// and setAllowedStates exactly as the optimizer calls them.
void setUp(Vantrel& v, const Folder& f) {
    // GoogleTest allows one active capture per stream, so a test must not hold its own stderr or
    // stdout capture while it calls setUp. The function returns void because ASSERT_EQ leaves the
    // enclosing function with a plain return.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The order is load, prepare the protein, switch allowed sets on, set the length, then fill
    // the sets. Operations called before Initialize has succeeded end in a FatalError, as
    // OperationsBeforeInitializeRefuse shows.
    ASSERT_EQ(v.InitSampler(modelDir(f.name), "option.txt", "templates.txt"), 0);
    ASSERT_EQ(v.Initialize(kSequence, kSS, f.pretag(), 1, 0), 0);
    v.UseAllowedSet(1);
    v.setSequenceLength(N);
    if (f.phipsi) {
        v.setAllowedStates(0, names("h", 2));
        v.setAllowedStates(N - 1, names("t", 2));
        for (int i = 1; i <= N - 2; ++i) v.setAllowedStates(i, names("m", 3));
    } else {
        v.setAllowedStates(0, {"d0"});
        v.setAllowedStates(1, {"d0"});
        v.setAllowedStates(N - 1, {"d0"});
        for (int i = 2; i <= N - 1; ++i) v.setAllowedStates(i, names("f", 4));
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

// The segment choice of each representation.
std::pair<int, int> segment(bool phipsi) {
    if (phipsi) {
        // Start runs from 0 to 33 and up to 14 further positions follow, cut at the last one:
        // start 30 with an extra 10 gives 30 to 33. Both ends of the chain can therefore be
        // redrawn.
        const int start = static_cast<int>(random() % N);
        return {start, std::min(start + static_cast<int>(random() % 15), N - 1)};
    }
    // Start runs from 2 to 32 and the end is cut at 32, so positions 0, 1 and 33 are never redrawn
    // in this representation. The draw is the distance to the end, not the count: a length of 0
    // still gives one position.
    const int length = static_cast<int>(random() % 15);
    const int start = 2 + static_cast<int>(random() % (N - 3));
    return {start, std::min(start + length, N - 2)};
}

// Runs f and returns the FatalError it throws (what, status).
template <class F>
std::pair<std::string, int> fatal(F&& f) {
    try {
        f();
    } catch (const FatalError& e) {
        return {e.what(), e.status()};
    }
    // An empty message with status 0 means that nothing was thrown, which lets callers compare
    // success and failure in the same way. Exceptions of another type are not caught here and fail
    // the running test.
    return {"", 0};
}

// A copy of a fixture folder to break.
std::string copyFolder(const TempDir& dir, const std::string& name) {
    const std::string to = dir.path(name);
    // Without a recursive option, copy creates the target folder and takes only the files directly
    // inside the source. The copy keeps the fixture's name under dir, which is why tests can later
    // overwrite a file with dir.write("crf-phipsi/templates.txt", ...). A second copy of the same
    // name into the same dir would throw because the files exist.
    std::filesystem::copy(modelDir(name), to);
    return to;
}

}  // namespace

TEST(Vantrel, OptimizerCallSequenceDrawsOnlyAllowedLabelsInsideTheSegment) {
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        Vantrel v;
        setUp(v, f);
        EXPECT_EQ(v.isGated(), f.gated);
        EXPECT_EQ(v.entropies, std::vector<double>(static_cast<size_t>(N), 1.0));
        const auto allowed = allowedSets(f.phipsi);
        // Two generators are in play: random() chooses the segments and drand48() decides which
        // moves are kept. Both are seeded so that each folder repeats the same run whatever ran
        // before it.
        srandom(7);
        srand48(7);
        testing::internal::CaptureStderr();

        // The first move draws the whole chain from empty labels.
        std::vector<std::string> kept(static_cast<size_t>(N));
        std::vector<std::string> labels = kept;
        v.Sample(labels, 0, N - 1, 0);
        for (int i = 0; i < N; ++i) EXPECT_TRUE(allowed[i].count(labels[i])) << i << " " << labels[i];
        // The ends go back to d0 before the labels become context. In the phi/psi folders d0 is in
        // no allowed set, so it can stand there only as a fixed label; a segment that reaches an
        // end must replace it, and that is checked before the ends are reset.
        labels[N - 1] = labels[0] = labels[1] = "d0";
        kept = labels;

        std::vector<std::set<std::string>> seen(static_cast<size_t>(N));
        for (int move = 0; move < 400; ++move) {
            const auto [start, end] = segment(f.phipsi);
            // Each move starts again from the kept labels, so a move that is not kept leaves no
            // trace, and the check outside the segment has an exact reference to compare with.
            labels = kept;
            v.Sample(labels, start, end, 0);
            for (int i = 0; i < N; ++i) {
                if (i < start || i > end) {
                    EXPECT_EQ(labels[i], kept[i]) << "move " << move << " changed " << i << " outside " << start
                                                  << "-" << end;
                } else {
                    EXPECT_TRUE(allowed[i].count(labels[i])) << "move " << move << " drew " << labels[i] << " at " << i;
                    seen[i].insert(labels[i]);
                }
            }
            labels[N - 1] = labels[0] = labels[1] = "d0";
            // Keeping about half of the moves varies the context of later draws. With the first
            // context held for the whole run, the loop would test only one set of fixed
            // neighbours.
            if (drand48() < 0.5) kept = labels;  // the search keeps some moves
        }
        // The score is taken here but judged after the capture is released. The kept labels are
        // full, with d0 at positions 0, 1 and 33 and drawn labels elsewhere, so each one should
        // have an entry in the model.
        const double lsp = v.calc_LSP(kept);
        testing::internal::GetCapturedStderr();

        // The draws explore: every inner position took more than one label.
        for (int i = 2; i <= N - 3; ++i) EXPECT_GE(seen[i].size(), 2u) << i;
        if (f.gated || v.m_pOpt->order != 2) {
            EXPECT_EQ(lsp, 0.0);
        } else {
            EXPECT_TRUE(std::isfinite(lsp)) << lsp;
            EXPECT_LT(lsp, 0.0);
        }
    }
}

TEST(Vantrel, SinglePositionDrawFollowsTheExactConditional) {
    // The facade fixes the labels around the segment and maps names to ids
    // and back; one redrawn position then follows the chain model's
    // conditional, computed here from the chain's own potentials.
    for (const char* name : {"crf-phipsi", "crf-thetatau"}) {
        SCOPED_TRACE(name);
        const Folder f{name, false, std::string(name) == "crf-phipsi"};
        Vantrel v;
        setUp(v, f);
        // With interval 1 the protein is a single chain, so chain 0 covers all positions and its
        // indices equal sequence positions.
        const viterbi4sampling& chain = *v.m_arrVtb.at(0);
        const data4sampling& dt = *v.m_pDt;
        const bool second = v.m_pOpt->order == 2;
        const int L = v.m_pOpt->num_labels;
        auto id = [&](const std::string& label) { return dt.plbs2i->at(label); };
        // A second-order state is a pair of neighbouring labels. Its id is found by a text key
        // made of the two first-order ids: ids 3 and 5 give the key "3-5". Using at() makes a pair
        // without an entry throw instead of yielding a made-up state.
        auto pair = [&](const std::string& a, const std::string& b) {
            return dt.plb2to1s2i->at(std::to_string(id(a)) + "-" + std::to_string(id(b)));
        };
        auto V = [&](int i, int s) { return (*chain.arrVi[static_cast<size_t>(i)])[s]; };
        // First-order transitions sit in a full matrix that is read by row and column.
        // Second-order ones are sparse: position() turns the pair of states into an index, and
        // getA() holds the value at that index.
        auto M = [&](int from, int to) {
            if (!second) return chain.Mi->get(from, to);
            const auto at = chain.sparseMi.position(static_cast<unsigned>(from), static_cast<unsigned>(to));
            return chain.sparseMi.getA()[at];
        };

        srand48(3);
        testing::internal::CaptureStderr();
        std::vector<std::string> context(static_cast<size_t>(N));
        // The context comes from a draw of the whole chain, so the neighbours of the tested
        // position are labels the sampler itself produced under the allowed sets.
        v.Sample(context, 0, N - 1, 0);
        // An inner position is needed: the second-order weight reads the labels from i - 2 to i +
        // 2, here 8 to 12.
        const int i = 10;
        std::vector<std::string> candidates = f.phipsi ? names("m", 3) : names("f", 4);
        std::vector<double> weight;
        for (const std::string& j : candidates) {
            double w;
            if (!second) {
                // Only factors that change with j are multiplied. The potential of the fixed label
                // at i + 1 is the same for each candidate and cancels when the weights are divided
                // by their total.
                w = V(i, id(j)) * M(id(context[i - 1]), id(j)) * M(id(j), id(context[i + 1]));
            } else {
                // A label at position i belongs to two pair states: the one ending at i and the
                // one ending at i + 1. That is why two potentials and three transitions depend on
                // j here, against one potential and two transitions in the first-order case.
                const int here = pair(context[i - 1], j), next = pair(j, context[i + 1]);
                w = M(pair(context[i - 2], context[i - 1]), here) * V(i, here) * M(here, next) * V(i + 1, next) *
                    M(next, pair(context[i + 1], context[i + 2]));
            }
            weight.push_back(w);
        }
        double total = 0;
        for (double w : weight) total += w;
        // The total is the divisor for the probabilities below, so a context that gives no
        // candidate any weight must stop the test.
        ASSERT_GT(total, 0.0);
        (void)L;

        const int draws = 20000;
        std::map<std::string, int> count;
        for (int d = 0; d < draws; ++d) {
            // Each draw starts from the same context, which makes the 20000 draws samples of one
            // conditional rather than steps of a walk. The inner loop confirms that no other
            // position moved.
            std::vector<std::string> labels = context;
            v.Sample(labels, i, i, 0);
            ++count[labels[i]];
            for (int k = 0; k < N; ++k) {
                if (k == i) continue;
                ASSERT_EQ(labels[k], context[k]);
            }
        }
        testing::internal::GetCapturedStderr();
        for (size_t k = 0; k < candidates.size(); ++k) {
            const double p = weight[k] / total;
            // Five standard errors of a frequency plus a small floor. For p = 0.5 the standard
            // error is about 0.0035, so the tolerance is about 0.0187. The floor keeps it above
            // zero when p is 0 or 1.
            const double tolerance = 5 * std::sqrt(p * (1 - p) / draws) + 1e-3;
            EXPECT_NEAR(static_cast<double>(count[candidates[k]]) / draws, p, tolerance) << candidates[k];
        }
    }
}

TEST(Vantrel, IntervalChains) {
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(v.InitSampler(modelDir("crf-phipsi"), "option.txt", "templates.txt"), 0);
    ASSERT_EQ(v.Initialize(kSequence, kSS, taggedPretag(), 3, 0), 0);
    testing::internal::GetCapturedStdout();
    // Interval 3 deals the 34 positions out by remainder: chain 0 takes 0, 3, ..., 33, which is 12
    // positions, and chains 1 and 2 take 11 each. With a length of 10 the same rule gives 4, 3 and
    // 3.
    EXPECT_EQ(v.m_arrSequenceLength, (std::vector<int>{12, 11, 11}));
    v.UseAllowedSet(1);
    v.setSequenceLength(10);
    std::vector<int> sizes;
    for (const auto& chain : v.m_arrVtb) sizes.push_back(chain->seq_length);
    EXPECT_EQ(sizes, (std::vector<int>{4, 3, 3}));

    // The length must go back to the full protein before sampling, since the chains were just cut
    // to 10 positions.
    v.setSequenceLength(N);
    for (int i = 0; i < N; ++i) v.setAllowedStates(i, names("m", 3));
    srand48(5);
    std::vector<std::string> kept(static_cast<size_t>(N), "d0");
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> labels = kept;
        // Mode 1 redraws the segment on all three chains: 6, 9 and 12 on chain 0, 7 and 10 on
        // chain 1, 8 and 11 on chain 2.
        v.Sample(labels, 6, 12, 1);  // every chain: positions 6 .. 12
        for (int i = 0; i < N; ++i) {
            if (i < 6 || i > 12) EXPECT_EQ(labels[i], "d0") << i;
            else EXPECT_EQ(labels[i][0], 'm') << i << " " << labels[i];
        }
        labels = kept;
        // With mode 0 the start picks the chain: 7 leaves remainder 1, and the segment then
        // advances in steps of 3. Position 13 would be next but lies beyond the end.
        v.Sample(labels, 7, 12, 0);  // chain 1 only: positions 7 and 10
        for (int i = 0; i < N; ++i) EXPECT_EQ(labels[i][0], (i == 7 || i == 10) ? 'm' : 'd') << i;
    }
    testing::internal::GetCapturedStderr();

    // Interval 0 is refused.
    testing::internal::CaptureStderr();
    // A bad interval is reported through the return value and standard error, unlike the pretag
    // failures, which throw a FatalError.
    EXPECT_EQ(v.Initialize(kSequence, kSS, taggedPretag(), 0, 0), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("interval (0) is invalid!"), std::string::npos);
}

TEST(Vantrel, SegmentClampsOnTheCrfPath) {
    Vantrel v;
    setUp(v, {"crf-phipsi", false, true});
    srand48(9);
    testing::internal::CaptureStderr();
    std::vector<std::string> kept(static_cast<size_t>(N), "d0");
    // End -1: from start to the last position.
    std::vector<std::string> labels = kept;
    v.Sample(labels, 20, -1, 0);
    // Comparing two truth values checks both directions at once: positions below 20 must still be
    // d0, and the others must have been redrawn. It works because d0 is in none of the allowed
    // sets of this representation.
    for (int i = 0; i < N; ++i) EXPECT_EQ(labels[i] == "d0", i < 20) << i << " " << labels[i];
    // A start beyond the chain: only the last position.
    labels = kept;
    v.Sample(labels, 50, 60, 0);
    for (int i = 0; i < N; ++i) EXPECT_EQ(labels[i] == "d0", i != N - 1) << i << " " << labels[i];
    EXPECT_EQ(labels[N - 1][0], 't');
    // A short label list is extended with empty names to the chain.
    labels = {"d0", "d0"};
    // The segment begins just behind the two given labels, so no fixed position is left with an
    // empty name, for which the label lookup would need an entry.
    v.Sample(labels, 2, -1, 0);
    ASSERT_EQ(labels.size(), static_cast<size_t>(N));
    EXPECT_EQ(labels[2][0], 'm');
    // The no-argument form draws a whole sequence.
    const std::vector<std::string> whole = v.Sample();
    ASSERT_EQ(whole.size(), static_cast<size_t>(N));
    EXPECT_EQ(whole[0][0], 'h');
    EXPECT_EQ(whole[N - 1][0], 't');
    // The window form: a window of the given length at a start drawn by rand().
    srand(4);
    // This replays the draw of the window form: the same seed and the same modulus, 34 - 5 = 29,
    // give a start from 0 to 28. The last window thus ends at 32. The expectation holds only while
    // the choice of the start is the first rand() call in Sample.
    const int expectStart = rand() % (N - 5);
    srand(4);
    labels = kept;
    const auto window = v.Sample(labels, 5);
    EXPECT_EQ(window, std::make_pair(expectStart, expectStart + 4));
    for (int i = 0; i < N; ++i) EXPECT_EQ(labels[i] == "d0", i < window.first || i > window.second) << i;
    testing::internal::GetCapturedStderr();
}

TEST(Vantrel, LabelsTheModelLacksEndTheRun) {
    struct Case {
        const char* folder;
        int position;  // where "zz" stands
        // In the first two cases "zz" stands at position 2 while the segment begins at 5, so a
        // fixed label is looked up even when it does not touch the segment. In the third, position
        // 4 is the first fixed one behind the segment, and its pair is keyed by the label at 3.
        int start, end;
        const char* message;
    } cases[] = {
        {"crf-phipsi", 2, 5, 8, "ERROR: Missing first-order dictionary entry(i) for zz"},
        {"crf-thetatau", 2, 5, 8, "ERROR: Missing first-order dictionary entry(i) for zz"},
        // Second order: the label before a fixed position keys its pair,
        // even when it stands inside the segment.
        {"crf-thetatau", 3, 2, 3, "ERROR: Missing first-order dictionary entry(i-1) for zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Vantrel v;
        setUp(v, {c.folder, false, std::string(c.folder) == "crf-phipsi"});
        std::vector<std::string> labels(static_cast<size_t>(N), "d0");
        labels[static_cast<size_t>(c.position)] = "zz";
        testing::internal::CaptureStderr();
        const auto [what, status] = fatal([&] { v.Sample(labels, c.start, c.end, 0); });
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(what, c.message);
        EXPECT_EQ(status, 1);
    }
    // calc_LSP checks its labels the same way.
    Vantrel v;
    setUp(v, kFolders[2]);
    std::vector<std::string> labels(static_cast<size_t>(N), "d0");
    labels[7] = "zz";
    EXPECT_EQ(fatal([&] { v.calc_LSP(labels); }).first, "ERROR: Missing first-order dictionary entry(i) for zz");
}

TEST(Vantrel, LabelScores) {
    // Exactly 0 on the gated model and on first-order CRF models.
    for (const Folder& f : {kFolders[0], kFolders[1], kFolders[3]}) {
        Vantrel v;
        setUp(v, f);
        EXPECT_EQ(v.calc_LSP(std::vector<std::string>(static_cast<size_t>(N), "d0")), 0.0) << f.name;
    }
    // Second order: the log-probability of the path; the labels that differ
    // only where the model allows anything share the normaliser, so the
    // score of a forbidden pair is -infinity and scores of two paths differ
    // by the log ratio of their path weights.
    Vantrel v;
    setUp(v, kFolders[2]);
    testing::internal::CaptureStderr();
    srand48(11);
    const std::vector<std::string> a = v.Sample();
    std::vector<std::string> b = a;
    // One label is swapped for another of the same kind, which changes the pair states at
    // positions 10 and 11 and nothing else. Both paths are scored against the same protein, so
    // they share the normaliser.
    b[10] = b[10] == "f0" ? "f1" : "f0";
    const double la = v.calc_LSP(a), lb = v.calc_LSP(b);
    v.InitLSP();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("REFERENCE LSP COMPUTING: Length: 34"), std::string::npos);
    ASSERT_TRUE(std::isfinite(la) && std::isfinite(lb));
    EXPECT_LT(la, 0.0);

    const viterbi4sampling& chain = *v.m_arrVtb[0];
    const data4sampling& dt = *v.m_pDt;
    auto pairOf = [&](const std::string& p, const std::string& c) {
        return dt.plb2to1s2i->at(std::to_string(dt.plbs2i->at(p)) + "-" + std::to_string(dt.plbs2i->at(c)));
    };
    // The unnormalised log weight of a path: the log potential of each pair state plus the log
    // transition between neighbouring states. It follows the facade's score without using its
    // code, so the two can be compared.
    auto logWeight = [&](const std::vector<std::string>& labels) {
        double w = 0;
        // The value -1 marks that there is no earlier state yet; position 0 adds a potential but
        // no transition.
        int previous = -1;
        for (int i = 0; i < N; ++i) {
            // Position 0 has no left neighbour, so its pair is keyed with the boundary label
            // "#FOL#" in front.
            const int s = pairOf(i == 0 ? "#FOL#" : labels[i - 1], labels[i]);
            w += std::log((*chain.arrVi[static_cast<size_t>(i)])[s]);
            if (previous >= 0)
                w += std::log(chain.sparseMi.getA()[chain.sparseMi.position(static_cast<unsigned>(previous),
                                                                            static_cast<unsigned>(s))]);
            previous = s;
        }
        return w;
    };
    // Subtracting the scores removes the log normaliser, so this checks the potentials and
    // transitions alone. The absolute check further down then covers the normaliser.
    EXPECT_NEAR(la - lb, logWeight(a) - logWeight(b), 1e-9);

    // Absolutely: the log normaliser by a forward pass over the stored
    // transitions. A first pair keyed with anything but "#FOL#" would have
    // no potential at position 0.
    const int S = v.m_pOpt->num_2orderlabels;
    const auto& M = chain.sparseMi;
    std::vector<double> alpha(static_cast<size_t>(S)), next(static_cast<size_t>(S));
    double logZ = 0;
    for (int i = 0; i < N; ++i) {
        const doublevector& Vi = *chain.arrVi[static_cast<size_t>(i)];
        if (i == 0) {
            for (int s = 0; s < S; ++s) next[s] = Vi[s];
        } else {
            std::fill(next.begin(), next.end(), 0.0);
            // Each stored entry carries mass from its row state to its column state, and
            // transitions that are not stored add nothing. The sums build up in next, which is why
            // it is cleared before each position after the first.
            for (unsigned k = 0; k < M.nnz(); ++k) next[M.getJ()[k]] += alpha[M.getI()[k]] * M.getA()[k] * Vi[M.getJ()[k]];
        }
        double total = 0;
        for (double x : next) total += x;
        // Alpha is rescaled to sum to 1 at each position so that a long product neither overflows
        // nor vanishes, and the removed factors are added up as logs. Totals of 4 and then 0.5
        // would give logZ = log 4 + log 0.5 = log 2, the log of their product.
        logZ += std::log(total);
        for (int s = 0; s < S; ++s) alpha[s] = next[s] / total;
    }
    EXPECT_NEAR(la, logWeight(a) - logZ, 1e-9);
}

TEST(Vantrel, TwoArgumentInitializeUsesTheBinaryTemplates) {
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(v.InitSampler(modelDir("crf-phipsi"), "option.txt", "templates.txt"), 0);
    ASSERT_EQ(v.Initialize(kSequence, kSS), 0);
    testing::internal::GetCapturedStdout();
    // Without a pretag path and an interval the facade prepares one chain over the whole protein.
    EXPECT_EQ(v.m_arrSequenceLength, std::vector<int>{N});
    v.UseAllowedSet(1);
    v.setSequenceLength(N);
    for (int i = 0; i < N; ++i) v.setAllowedStates(i, names("m", 3));
    // Ruling out m0 and m1 leaves m2 as the single choice at position 4. The segment 3 to 5 puts
    // that position between two free ones, so the restriction is tested inside a draw and not at
    // its border.
    v.setDisallowedStates(4, {"m0", "m1"});
    srand48(2);
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> labels(static_cast<size_t>(N), "d0");
        v.Sample(labels, 3, 5, 0);
        EXPECT_EQ(labels[4], "m2");
    }
    testing::internal::GetCapturedStderr();
}

TEST(Vantrel, ModelDirectoryWithOrWithoutSlashLoadsTheSameFiles) {
    for (const char* folder : {"crf-thetatau", "gated-thetatau"}) {
        Vantrel a, b;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(a.InitSampler(modelDir(folder), "option.txt", "templates.txt"), 0);
        EXPECT_EQ(b.InitSampler(modelDir(folder) + "/", "option.txt", "templates.txt"), 0);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(a.m_pOpt->model_dir, modelDir(folder) + "/");
        EXPECT_EQ(b.m_pOpt->model_dir, a.m_pOpt->model_dir);
        EXPECT_EQ(a.m_pOpt->order, b.m_pOpt->order);
        // Only InitSampler has run, and a gated model reads its own files later, in Initialize, so
        // the label maps are compared for the CRF folder alone.
        if (!a.isGated()) {
            EXPECT_EQ(*a.m_pDt->plbs2i, *b.m_pDt->plbs2i);
        }
    }
}

TEST(Vantrel, MissingFilesGiveOneLineAndANonZeroStatus) {
    TempDir dir;
    // Each case breaks one file of a copied fixture folder; the facade's
    // caller ends the run with a FatalError.
    struct Case {
        const char* folder;
        const char* remove;       // file removed from the copy
        bool initSamplerFails;    // else InitSampler loads and Initialize fails
        std::string line;         // the one line (InitSampler's, or the FatalError's start)
    } cases[] = {
        {"crf-phipsi", "option.txt", true, "cannot open the option file for reading"},
        {"gated-phipsi", "option.txt", true, "cannot open the option file for reading"},
        {"crf-phipsi", "model.txt", true, "cannot open the model file for reading"},
        {"crf-phipsi", "templates.txt", true, "failed to open "},
        {"gated-phipsi", "cnf.weights", false, ""},
        {"gated-phipsi", "cnf_label.dat", false, ""},
    };
    int copy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " without " + c.remove);
        // The counter gives each case a new folder, m0, m1 and so on, because several cases copy
        // the same fixture and copying onto existing files would throw.
        const std::string folder = dir.path("m" + std::to_string(copy++));
        std::filesystem::copy(modelDir(c.folder), folder);
        std::filesystem::remove(folder + "/" + c.remove);
        const std::string pretag = std::string(c.folder).rfind("gated", 0) == 0 ? numericPretag() : taggedPretag();

        Vantrel v;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int result = v.InitSampler(folder, "option.txt", "templates.txt");
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.initSamplerFails) {
            EXPECT_EQ(result, -1);
            EXPECT_FALSE(v.hasModel());
            // The last line InitSampler wrote is its reason.
            const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
            EXPECT_EQ(last.rfind(c.line, 0), 0u) << err;
            EXPECT_EQ(v.loadError().rfind(folder + "/" + c.remove + ": ", 0), 0u) << v.loadError();
        } else {
            EXPECT_EQ(result, 0);  // the gated model reads its files in Initialize
        }
        testing::internal::CaptureStderr();
        // Initialize has to throw in both groups: after a failed load because there is no model,
        // and for the gated folders because the removed file is read only now. In the second group
        // the message must name that file.
        const auto [what, status] = fatal([&] { v.Initialize(kSequence, kSS, pretag, 1, 0); });
        testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0);
        EXPECT_FALSE(what.empty());
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        if (!c.initSamplerFails) {
            EXPECT_NE(what.find(folder + "/" + c.remove), std::string::npos) << what;
        }
    }

    // Missing pretag files.
    for (const Folder& f : {kFolders[1], kFolders[3]}) {
        Vantrel v;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        ASSERT_EQ(v.InitSampler(modelDir(f.name), "option.txt", "templates.txt"), 0);
        testing::internal::GetCapturedStdout();
        const auto [what, status] = fatal([&] { v.Initialize(kSequence, kSS, dir.path("absent.pretag"), 1, 0); });
        testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0) << f.name;
        EXPECT_NE(what.find(dir.path("absent.pretag")), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
}

TEST(Vantrel, GatedModelNeverOpensTheTemplateFile) {
    TempDir dir;
    const std::string folder = copyFolder(dir, "gated-thetatau");
    Vantrel v;
    testing::internal::CaptureStderr();
    EXPECT_EQ(v.InitSampler(folder, "option.txt", "no-such-templates.txt"), 0);
    // Nor the model files: they are read for the protein.
    std::filesystem::remove(folder + "/cnf.weights");
    // Loading again on the same object succeeds with the weights gone, so the first load was not
    // what made the file unnecessary.
    EXPECT_EQ(v.InitSampler(folder, "option.txt", "no-such-templates.txt"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(v.isGated());
}

TEST(Vantrel, TemplateFileWithoutTemplatesFailsTheLoad) {
    TempDir dir;
    const std::string folder = copyFolder(dir, "crf-phipsi");
    // The file opens and holds a comment and a column definition but no template line, which sets
    // this case apart from a missing template file.
    dir.write("crf-phipsi/templates.txt", "# nothing here\nColumnDef:(2-4,numeric)\n");
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(v.InitSampler(folder, "option.txt", "templates.txt"), -1);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Said once, by whoever reports loadError(): not on the way as well.
    EXPECT_EQ(v.loadError(), folder + "/templates.txt: no feature template in the file");
    EXPECT_EQ(err.find("no feature template"), std::string::npos) << err;
    EXPECT_FALSE(v.hasModel());
    // Nothing is left half loaded: every later operation refuses.
    for (auto op : std::vector<std::function<void()>>{
             [&] { v.Initialize(kSequence, kSS, taggedPretag(), 1, 0); }, [&] { v.UseAllowedSet(1); },
             [&] { v.setSequenceLength(N); }, [&] { v.setAllowedStates(0, {"m0"}); },
             [&] { std::vector<std::string> l(N); v.Sample(l, 0, 3, 0); }, [&] { v.calc_LSP({"d0"}); }}) {
        const auto [what, status] = fatal(op);
        EXPECT_EQ(status, 1);
        EXPECT_NE(what.find("no label model is loaded (" + folder + "/templates.txt: no feature template"),
                  std::string::npos)
            << what;
    }
}

// An option or template file that opens but is not whole fails the load as
// a missing one does, with one line naming the file and the fault: an option
// file that sets nothing (the defaults would read a second-order model as a
// first-order one), a number given as text, a template file that lacks
// templates the model's predicates come from.
TEST(Vantrel, DamagedOptionAndTemplateFilesFailTheLoad) {
    const std::string templates = readFile(modelDir("crf-phipsi") + "/templates.txt");
    const struct {
        const char* file;
        std::string text;
        std::string fault;  // after the file's path
    } cases[] = {
        {"option.txt", "", ": holds no option setting (a \"key=value\" line such as \"order=2\")"},
        {"option.txt", "# a comment\nmodel=1 order=1\nunknown=3\n\x9c\x01\xff\n",
         ": holds no option setting (a \"key=value\" line such as \"order=2\")"},
        {"option.txt", "model=1\norder=x@#\nmodel_file=model.txt\n", ":2: \"order=x@#\": the value is not a number"},
        {"option.txt", "model=1\norder=1\nmodel_file=model.txt\nf_rare_thr",
         ":4: \"f_rare_thr\" ends the file without a line end and sets nothing; the file is cut short"},
        {"templates.txt", templates.substr(0, templates.find("U04")),
         ": lacks the feature templates B01, U04, U05 that "},
        {"templates.txt", templates.substr(0, templates.find("B01")), ": lacks the feature template B01 that "},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the damage of one case out of the next, since the
        // copies share the same name.
        TempDir dir;
        const std::string folder = copyFolder(dir, "crf-phipsi");
        dir.write(std::string("crf-phipsi/") + c.file, c.text);
        Vantrel v;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(v.InitSampler(folder, "option.txt", "templates.txt"), -1) << c.fault;
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        std::string reason = folder + "/" + c.file + c.fault;
        // The end of this message holds the path of the copied model file, which is not known when
        // the table is written, so it is added here.
        if (std::string(c.file) == "templates.txt") reason += folder + "/model.txt uses";
        EXPECT_EQ(v.loadError(), reason);
        EXPECT_EQ(err.find(reason), std::string::npos) << err;
        EXPECT_FALSE(v.hasModel());
    }
    // Numbers strtod reads are numbers, a last setting needs no line end,
    // and more templates than the model uses load.
    TempDir dir;
    const std::string folder = copyFolder(dir, "crf-phipsi");
    dir.write("crf-phipsi/option.txt", "model=1\norder=1\nsigma_square=nan\nmodel_file=model.txt");
    dir.write("crf-phipsi/templates.txt", templates + "U99:(1,0)\n");
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(v.InitSampler(folder, "option.txt", "templates.txt"), 0) << v.loadError();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST(Vantrel, OperationsBeforeInitializeRefuse) {
    // One gated folder and one CRF folder, so the refusal is checked for both engines. The model
    // is loaded at this point, so the message must speak of the protein and not of the model.
    for (const Folder& f : {kFolders[0], kFolders[2]}) {
        Vantrel v;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        ASSERT_EQ(v.InitSampler(modelDir(f.name), "option.txt", "templates.txt"), 0);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const auto [what, status] = fatal([&] { v.UseAllowedSet(1); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(what, "Vantrel::UseAllowedSet: no protein is prepared for sampling (Initialize has not succeeded)");
    }
    Vantrel empty;
    EXPECT_EQ(fatal([&] { empty.Initialize(kSequence, kSS, taggedPretag(), 1, 0); }).first,
              "Vantrel::Initialize: no label model is loaded (InitSampler has not loaded one)");
}

TEST(Vantrel, PretagMismatches) {
    TempDir dir;
    const std::string emptyPretag = dir.write("empty.pretag", "\n\n");
    // A feature value far outside its range overflows the potentials.
    std::string huge = readFile(taggedPretag());
    // Only the first "0.10" in the file is replaced. 1e300 is still a finite number, so the file
    // itself parses; the range is lost only when the potentials are computed.
    huge.replace(huge.find("0.10"), 4, "1e300");
    const std::string hugePretag = dir.write("huge.pretag", huge);
    struct Case {
        std::string folder, sequence, ss, pretag;
        // The flag decides what a differing residue or structure letter does: with 0 it is
        // reported on standard error and Initialize succeeds, with 1 it throws. Length differences
        // throw even with 0. Reported positions count from 1, so the changed residue at index 4 is
        // called position 5.
        int exitOnMismatch;
        std::string message;  // of the FatalError; "" when Initialize succeeds
        std::string report;   // expected on standard error
    } cases[] = {
        {"gated-phipsi", kSequence.substr(1), kSS.substr(1), numericPretag(), 0,
         "###string lengths are different with pretag!!", ""},
        {"gated-thetatau", kSequence + "A", kSS + "C", numericPretag(), 0,
         "###string lengths are different with pretag!!", ""},
        {"crf-phipsi", kSequence.substr(1), kSS.substr(1), taggedPretag(), 0,
         "###string lengths are different with pretag!!", ""},
        {"crf-phipsi", kSequence, kSS.substr(1), taggedPretag(), 0, "###string lengths are different with pretag!!",
         ""},
        {"crf-phipsi", "FTKEAEHTYRCKVCSRVYTHISNFCRHYVTSHKR", kSS, taggedPretag(), 0, "",
         "###protein and secondary sequence differs from the pretag at position: 5!!\n"},
        {"crf-thetatau", kSequence, "H" + kSS.substr(1), taggedPretag(), 1,
         "###protein and secondary sequence differs from the pretag at position: 1!!", ""},
        {"crf-phipsi", kSequence, kSS, emptyPretag, 0,
         "###Vantrel does not detect any protein sequence and secondary structure in the pretag file!!\n" +
             emptyPretag + ": no sequence in the file",
         ""},
        {"crf-thetatau", kSequence, kSS, hugePretag, 0,
         hugePretag + ": chain 0, position 1: the features give a label potential that is not a finite number", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.sequence);
        Vantrel v;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        ASSERT_EQ(v.InitSampler(modelDir(c.folder), "option.txt", "templates.txt"), 0);
        testing::internal::GetCapturedStdout();
        const auto [what, status] = fatal([&] { v.Initialize(c.sequence, c.ss, c.pretag, 1, c.exitOnMismatch); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(what, c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(status, 1);
        }
        if (!c.report.empty()) {
            EXPECT_NE(err.find(c.report), std::string::npos) << err;
        }
    }
}

TEST(Vantrel, APositionWithoutPredicatesWouldSplitTheChain) {
    TempDir dir;
    const std::string folder = copyFolder(dir, "crf-phipsi");
    // Numeric templates alone give nothing where their column holds 0.
    dir.write("crf-phipsi/templates.txt",
              "ColumnDef:(2,numeric)\nU01:(0,2)\nU02:(0,2)\nU03:(0,2)\nU04:(0,2)\nU05:(0,2)\nB01:(0,2)\n");
    const std::string pretag = dir.write("p.pretag", "M C 0.5 x\nK C 0 x\nV C 0.5 x\n");
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(v.InitSampler(folder, "option.txt", "templates.txt"), 0);
    testing::internal::GetCapturedStdout();
    const auto [what, status] = fatal([&] { v.Initialize("MKV", "CCC", pretag, 1, 0); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(what, pretag + ": chain 0 has 1 observations for 3 positions (a position where no feature template "
                             "fires splits the chain)");
}

// An option file whose order prepares no label potentials (order 0) leaves
// nothing for the potentials' range check to read. Its model file has no
// second-order label maps (the third and fourth sections of the fixture).
TEST(Vantrel, UnpreparedPotentialsAreNotRead) {
    TempDir dir;
    const std::string folder = copyFolder(dir, "crf-thetatau");
    std::string options = readFile(folder + "/option.txt");
    options.replace(options.find("order=2"), 7, "order=0");
    dir.write("crf-thetatau/option.txt", options);
    const std::string model = readFile(folder + "/model.txt");
    const std::string separator = std::string(50, '#') + "\n";
    std::size_t second = model.find(separator);
    // This points just behind the second separator line, where the third section begins. After the
    // next two searches, fourth points just behind the fourth separator, so joining the text
    // before second to the text from fourth on drops sections three and four.
    second = model.find(separator, second + 1) + separator.size();
    std::size_t fourth = model.find(separator, second);
    fourth = model.find(separator, fourth + 1) + separator.size();
    ASSERT_LT(fourth, model.size());
    dir.write("crf-thetatau/model.txt", model.substr(0, second) + model.substr(fourth));
    Vantrel v;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int loaded = v.InitSampler(folder, "option.txt", "templates.txt");
    const auto [what, status] = fatal([&] {
        // Initialize would throw if the load had failed. Skipping it lets the assertion on loaded,
        // placed after both captures are released, report that failure directly.
        if (loaded == 0) v.Initialize(kSequence, kSS, taggedPretag(), 1, 0);
    });
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(what, "");
    EXPECT_EQ(status, 0);
}

TEST(Vantrel, MapLookups) {
    const std::map<std::string, int> s2i{{"d0", 0}, {"f1", 2}};
    const std::map<int, std::string> i2s{{0, "d0"}, {2, "f1"}};
    EXPECT_EQ(Vantrel::str_2_int(s2i, "f1"), 2);
    // An unknown name gives -1 and an unknown number gives an empty string; neither lookup throws.
    // The number 1 is a gap between the two stored keys, so the lookup must match exactly.
    EXPECT_EQ(Vantrel::str_2_int(s2i, "f9"), -1);
    EXPECT_EQ(Vantrel::int_2_str(i2s, 0), "d0");
    EXPECT_EQ(Vantrel::int_2_str(i2s, 1), "");
}

TEST(Vantrel, EvaluationReport) {
    // Worked by hand: a: manual 2, model 1, match 1 (P 100, R 50, F1 66.67);
    // b: manual 2, model 3, match 2 (P 66.67, R 100, F1 80); c: never seen.
    const Vantrel v;
    testing::internal::CaptureStdout();
    // Taking the first list as manual and the second as model, a occurs twice in each and agrees
    // once; b occurs twice and three times and agrees twice. The x has no row of its own and
    // enters no total, which leaves 4, 5 and 3 in the last line.
    v.evaluate({"a", "a", "b", "b", "x"}, {"a", "b", "b", "b", "a"}, {"a", "b", ""});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string rule = "\t\t-----\t------\t-----\t-----\t-------\t-------\t-------------\n";
    // Avg1 averages the rates of the two labels that occur: precision (50 + 66.67) / 2 = 58.33,
    // recall 75, and an F1 of 65.62 from those two means. The row of zeros is left out of the
    // division. Avg2 pools the counts: 3 / 5 = 60, 3 / 4 = 75 and F1 66.67.
    EXPECT_EQ(out, "\tLabel-based performance evaluation:\n"
                   "\t\tLabel\tManual\tModel\tMatch\tPre.(%)\tRec.(%)\tF1-Measure(%)\n" +
                       rule +
                       "\t\ta\t2\t2\t1\t 50.00\t 50.00\t 50.00\n"
                       "\t\tb\t2\t3\t2\t 66.67\t100.00\t 80.00\n"
                       "\t\t2\t0\t0\t0\t  0.00\t  0.00\t  0.00\n" +
                       rule +
                       "\t\tAvg1.\t\t\t\t 58.33\t 75.00\t 65.62\n"
                       "\t\tAvg2.\t4\t5\t3\t 60.00\t 75.00\t 66.67\n\n");
}
