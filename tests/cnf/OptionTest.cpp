/*
 * Feeds option text to the stream constructor of option and compares the fields it leaves, the
 * text it echoes on stderr and the report of write_options with literal expectations. Tests go
 * through parse(), which captures stderr while the object is built and hands back object and echo
 * together. A rejected line shows as a field still at its default, so the cases try values that
 * differ from the default. The last report case builds an option directly, to hold values the
 * parser would not store.
 */
#include "CnfTestUtil.h"

#include "cnf/option.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using cnftest::StderrCapture;

namespace {

// Keeps the echo beside the object, so both can be compared after the capture has ended.
struct Parsed {
    option opt;
    std::string echo;
};

// The capture must exist before the option is constructed, because the constructor itself writes
// the echo. dir arrives unchanged in model_dir and so also in the settings report.
Parsed parse(const std::string& text, const std::string& dir = "models/") {
    StderrCapture capture;
    std::istringstream in(text);
    // The echo is complete only once this object exists, so the member starts empty and is filled
    // on the next line.
    Parsed p{option(in, dir), ""};
    p.echo = capture.text();
    return p;
}

// Comes first in the echo even for empty input, so each expected echo is this string plus the
// lines that were accepted.
const std::string kBanner = std::string(36, '#') + "\n";

TEST(option, EmptyFileKeepsEveryDefault) {
    const Parsed p = parse("");
    EXPECT_EQ(p.echo, kBanner);
    const option& o = p.opt;
    EXPECT_EQ(o.model_dir, "models/");
    const std::vector<std::pair<std::string, std::string>> strings = {
        {o.trndata_file, "train.tagged"}, {o.tstdata_file, "test.tagged"}, {o.ulbdata_file, "data.untagged"},
        {o.model_file, "model.txt"},      {o.cnf_label_file, "cnf_label.dat"}, {o.trainlog_file, "trainlog.txt"},
        {o.lfostr, ""}};
    for (const auto& [value, expected] : strings) EXPECT_EQ(value, expected);
    const std::vector<std::pair<int, int>> ints = {
        {o.is_logging, 1},          {o.model, 1},           {o.order, 1},
        {o.lfo, -1},                {o.nbest, 1},           {o.num_labels, 0},
        {o.num_2orderlabels, 0},    {o.num_trnseqs, 0},     {o.num_tstseqs, 0},
        {o.num_ulbseqs, 0},         {o.num_cps, 0},         {o.num_features, 0},
        {o.f_rare_threshold, 1},    {o.cp_rare_threshold, 1}, {o.multiple_f_rare_thresholds, 0},
        {o.highlight_feature, 0},   {o.num_iterations, 50}, {o.m_for_hessian, 7},
        {o.is_scaling, 1},          {o.debug_level, 1},     {o.evaluate_during_training, 0},
        {o.chunk_evaluate_during_training, 0}, {o.chunktype, 2}};
    // The index names the failing field, since many defaults share a value: "int default 17" is
    // m_for_hessian, counting from 0.
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(ints[i].first, ints[i].second) << "int default " << i;
    // Exact comparison of doubles works here because the same decimal constant converts to the
    // same double on both sides.
    EXPECT_EQ(o.init_lambda_val, 0.0);
    EXPECT_EQ(o.sigma_square, 100.0);
    EXPECT_EQ(o.eps_for_convergence, 0.0001);
    EXPECT_TRUE(o.chunks.empty() && o.prevfixedstrlabels.empty() && o.nextfixedstrlabels.empty());
    EXPECT_TRUE(o.prevfixedintlabels.empty() && o.nextfixedintlabels.empty());
}

TEST(option, KeyAndValueSeparators) {
    // Every separator form sets order 2 and echoes the same "order=2".
    for (const std::string line :
         {"order=2", "order 2", "order = 2", "order\t=2", "  \torder   2", "order=2\r", "order=2\n"}) {
        // A second line end follows each form. "order=2\n" therefore leaves an empty line behind,
        // which must not add to the echo, and the carriage return of "order=2\r" must not reach
        // the value.
        const Parsed p = parse(line + "\n");
        EXPECT_EQ(p.opt.order, 2) << line;
        EXPECT_EQ(p.echo, kBanner + "order=2\n") << line;
    }
}

// Two kinds of line leave the fields alone: those dropped before the echo, such as comments or
// lines that are not one key and one value, and those echoed whose key then matches nothing.
TEST(option, LinesThatSetNothing) {
    struct Case {
        std::string text;
        std::string echo;  // after the banner
    };
    // "model 2 3" has a token too many and "order=" one too few, so neither is echoed. Keys are
    // case-sensitive: "Order=2" has the right shape and is echoed, yet order stays 1.
    const std::vector<Case> cases = {
        {"order=2 # second order\n", ""},  // four tokens
        {"# order=2\n", ""},
        {"  \t#order 2\n", ""},
        {"model 2 3\n", ""},
        {"order=\n", ""},
        {"Order=2\n", "Order=2\n"},      // echoed, then unknown
        {"no_such_key 2\n", "no_such_key=2\n"},
        {"\n   \n", ""},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.text);
        // The cases try to give order or model the value 2, so a 1 in both shows that the line had
        // no effect.
        EXPECT_EQ(p.opt.order, 1) << c.text;
        EXPECT_EQ(p.opt.model, 1) << c.text;
        EXPECT_EQ(p.echo, kBanner + c.echo) << c.text;
    }
}

TEST(option, ValuesConvertLikeTheCLibrary) {
    const Parsed p = parse(
        "sigma_square=abc\nnum_iterations 12x\ninit_lambda_val=-0.5\neps_for_convergence 1e-3\n"
        "model_file my#model.txt\nlabel_of_first_observation d0\nnum_iterations=30\n");
    // Text with no leading number becomes 0 and still replaces the default of 100, which is why
    // the bad-number fields are needed to notice it.
    EXPECT_EQ(p.opt.sigma_square, 0.0);
    EXPECT_EQ(p.opt.num_iterations, 30);  // the last of two settings wins
    EXPECT_EQ(p.opt.init_lambda_val, -0.5);
    EXPECT_EQ(p.opt.eps_for_convergence, 1e-3);
    // A # inside the value is an ordinary character; it does not start a comment there.
    EXPECT_EQ(p.opt.model_file, "my#model.txt");
    EXPECT_EQ(p.opt.lfostr, "d0");
    EXPECT_EQ(p.opt.lfo, -1);  // resolved only by the label-map reader
    // What a caller checks: every line set a known key, and the first number
    // given as text (a number with text after it is text too).
    EXPECT_EQ(p.opt.settings_read, 7);
    EXPECT_EQ(p.opt.bad_number_line, 1);
    EXPECT_EQ(p.opt.bad_number_setting, "sigma_square=abc");
    const Parsed unknown = parse("unknown 3\n# order 2\norder 2 # comment\nnum_iterations 12x\n");
    EXPECT_EQ(unknown.opt.settings_read, 1);
    EXPECT_EQ(unknown.opt.bad_number_line, 4);
    // The setting is recorded in the echoed form, with = between key and value, although the input
    // used a blank.
    EXPECT_EQ(unknown.opt.bad_number_setting, "num_iterations=12x");
    EXPECT_EQ(unknown.opt.cut_line, 0);
    // A last line without a line end that sets nothing: the file cut short.
    const Parsed cut = parse("order=2\nmodel_file=model.txt\nsigma_squ");
    EXPECT_EQ(cut.opt.cut_line, 3);
    EXPECT_EQ(cut.opt.cut_text, "sigma_squ");
    // The missing line end alone is no cut, because the last line still sets a key.
    EXPECT_EQ(parse("order=2\nmodel_file=model.txt").opt.cut_line, 0);
    EXPECT_EQ(parse("order=2\n# a comment").opt.cut_line, 0);
}

// Names match in all upper or all lower case; a mixed form such as "Iob1" is treated as unknown.
TEST(option, ChunkTypes) {
    // Rejected names and IOB2 both end at 2, the default. These cases alone cannot tell a kept
    // value from a reset one, hence the ioe2 then xyz check at the end.
    const std::vector<std::pair<std::string, int>> cases = {
        {"IOB1", 1}, {"iob1", 1}, {"IOB2", 2}, {"iob2", 2}, {"IOE1", 3},
        {"ioe1", 3}, {"IOE2", 4}, {"ioe2", 4}, {"Iob1", 2}, {"IOB3", 2}, {"1", 2}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(parse("chunktype " + value + "\n").opt.chunktype, expected) << value;
    // An unknown value keeps the previous setting, not the default.
    EXPECT_EQ(parse("chunktype ioe2\nchunktype xyz\n").opt.chunktype, 4);
}

TEST(option, ChunkAndFixedLabelLists) {
    struct Case {
        std::string line;
        // Picks the list a case is about, so that one table covers three keys.
        std::function<const std::vector<std::vector<std::string>>&(const option&)> list;
        std::vector<std::vector<std::string>> expected;
    };
    // The written return type matters: without it the lambda would return a copy, and the
    // reference passed on by the std::function would point to a destroyed vector.
    auto chunks = [](const option& o) -> const std::vector<std::vector<std::string>>& { return o.chunks; };
    auto prev = [](const option& o) -> const std::vector<std::vector<std::string>>& {
        return o.prevfixedstrlabels;
    };
    auto next = [](const option& o) -> const std::vector<std::vector<std::string>>& {
        return o.nextfixedstrlabels;
    };
    // Empty parts between colons are skipped, so "B::I:NP" still gives the three parts a chunk
    // needs. For prevfixedlabels the label after the bar moves to the front, "a:b|c" giving c, a,
    // b, while nextfixedlabels keeps the written order. A line of the wrong shape adds no entry.
    const std::vector<Case> cases = {
        {"chunk B-NP:I-NP:NP", chunks, {{"B-NP", "I-NP", "NP"}}},
        {"chunk B-NP:I-NP", chunks, {}},
        {"chunk B::I:NP", chunks, {{"B", "I", "NP"}}},
        {"prevfixedlabels a:b|c", prev, {{"c", "a", "b"}}},
        {"prevfixedlabels a:b", prev, {}},
        {"prevfixedlabels a|b|c", prev, {}},
        {"nextfixedlabels a|b:c", next, {{"a", "b", "c"}}},
        {"nextfixedlabels a|b", next, {{"a", "b"}}},
        {"nextfixedlabels a", next, {}},
    };
    // The list is a reference into the temporary made by parse(), which lives until the comparison
    // is done. Storing the reference first and comparing later would read a dead object.
    for (const Case& c : cases) EXPECT_EQ(c.list(parse(c.line + "\n").opt), c.expected) << c.line;
    // The list keys append.
    const Parsed p = parse("chunk a:b:c\nchunk d:e:f\nprevfixedlabels x|y\nprevfixedlabels z|w\n");
    EXPECT_EQ(p.opt.chunks.size(), 2u);
    // Entries keep the order of the lines; only the labels within each entry are turned round,
    // "x|y" becoming y, x.
    EXPECT_EQ(p.opt.prevfixedstrlabels, (std::vector<std::vector<std::string>>{{"y", "x"}, {"w", "z"}}));
}

TEST(option, SettingsReport) {
    // Ends where the optional "Label representation" line goes, so a case can insert that line
    // without repeating the rest.
    const std::string common_head =
        "OPTION VALUES:\n\n"
        "Model directory: models/\n"
        "Training data file: train.tagged\n"
        "Testing data file: test.tagged\n"
        "Unlabeled data file: data.untagged\n";
    // Stops before the initial lambda, the first number that differs between the cases.
    const std::string report_tail =
        "Number of labels: 0\n"
        "Number of training sequences: 0\n"
        "Number of testing sequences: 0\n"
        "Number of unlabeled sequences: 0\n"
        "Number of context predicates: 0\n"
        "Number of features: 0\n"
        "Feature rare threshold: 1\n"
        "Context predicate rare threshold: 1\n"
        "Using multiple rare thresholds for features: 0\n"
        "Highlight feature: 0\n\n"
        "Number of training iterations: 50\n";
    {
        std::ostringstream out;
        parse("").opt.write_options(out);
        // The report is compared to the last blank. The real numbers are padded to ten columns
        // after one blank: 100.0000 has eight characters and so gets two more in front.
        EXPECT_EQ(out.str(), common_head +
                                 "Model file: model.txt\n"
                                 "Training log file (this one): trainlog.txt\n\n"
                                 "First-order Markov CRFs\n\n" +
                                 report_tail +
                                 "Initial lambda value:     0.0000\n"
                                 "Sigma square (for smoothing):   100.0000\n"
                                 "Epsilon for L-BFGS convergence:   0.000100\n"
                                 "Number of approximated hessian matrixes: 7\n");
    }
    {
        std::ostringstream out;
        // Chunk evaluation is switched on because the label representation is reported only then.
        // The value 1.23456 is rounded to four decimals, 1.2346.
        parse("order 2\nchunk_evaluate_during_training 1\nchunktype IOE1\ninit_lambda_val 1.23456\n")
            .opt.write_options(out);
        EXPECT_EQ(out.str(), common_head +
                                 "Label representation: IOE1\n"
                                 "Model file: model.txt\n"
                                 "Training log file (this one): trainlog.txt\n\n"
                                 "Second-order Markov CRFs\n\n" +
                                 report_tail +
                                 "Initial lambda value:     1.2346\n"
                                 "Sigma square (for smoothing):   100.0000\n"
                                 "Epsilon for L-BFGS convergence:   0.000100\n"
                                 "Number of approximated hessian matrixes: 7\n");
    }
    {
        // Neither a third order nor an out-of-table chunk type writes a line.
        std::ostringstream out;
        // Built without parsing, because the parser keeps the previous chunk type when it meets an
        // unknown one, so 7 can only be assigned directly.
        option o;
        o.order = 3;
        o.chunk_evaluate_during_training = 1;
        o.chunktype = 7;
        o.write_options(out);
        EXPECT_EQ(out.str().find("Markov"), std::string::npos);
        EXPECT_EQ(out.str().find("Label representation"), std::string::npos);
    }
}

}  // namespace
