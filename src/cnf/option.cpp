/*
 * Turns an option stream into typed settings and prints them back as a report. Both constructors
 * load the defaults first; the stream form then parses line by line and hands each key and value
 * to set. A repeated single-valued key replaces the earlier value, while chunk and fixed-label
 * lines accumulate. A damaged line does not stop the parse: the first bad number and a cut last
 * line are recorded for the caller to check afterwards.
 */
#include "cnf/option.h"

#include "cnf/cformat.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <iostream>
#include <set>

option::option() { init_default_values(); }

option::option(std::istream& in, const std::string& dir) {
    // The defaults must be loaded before model_dir is assigned, because init_default_values resets
    // it to "./" and would discard the directory passed in.
    init_default_values();
    model_dir = dir;
    read_and_parse(in);
}

void option::init_default_values() {
    // read_and_parse does not clear these results itself. A second parse on the same object
    // without this reset would add to the count and keep the earlier file's first bad line.
    settings_read = 0;
    bad_number_line = 0;
    bad_number_setting.clear();
    cut_line = 0;
    cut_text.clear();
    model_dir = "./";
    trndata_file = "train.tagged";
    tstdata_file = "test.tagged";
    ulbdata_file = "data.untagged";
    model_file = "model.txt";
    cnf_label_file = "cnf_label.dat";
    trainlog_file = "trainlog.txt";
    is_logging = 1;
    model = 1;
    order = 1;
    lfostr.clear();
    // A negative lfo means that no id has been found; for order 2 the training reader tests for
    // this before it adds a start label of its own.
    lfo = -1;
    nbest = 1;
    num_labels = 0;
    num_2orderlabels = 0;
    num_trnseqs = 0;
    num_tstseqs = 0;
    num_ulbseqs = 0;
    num_cps = 0;
    num_features = 0;
    f_rare_threshold = 1;
    cp_rare_threshold = 1;
    multiple_f_rare_thresholds = 0;
    highlight_feature = 0;
    num_iterations = 50;
    init_lambda_val = 0.0;
    sigma_square = 100.0;
    eps_for_convergence = 0.0001;
    m_for_hessian = 7;
    is_scaling = 1;
    debug_level = 1;
    evaluate_during_training = 0;
    chunk_evaluate_during_training = 0;
    chunks.clear();
    chunktype = 2;
    prevfixedstrlabels.clear();
    prevfixedintlabels.clear();
    nextfixedstrlabels.clear();
    nextfixedintlabels.clear();
}

namespace {

// The keys whose values are numbers, and those whose values are text.
const std::set<std::string> kNumberKeys = {
    "order", "model", "num_labels", "num_trnseqs", "num_tstseqs", "num_ulbseqs", "num_cps", "num_features",
    "f_rare_threshold", "cp_rare_threshold", "multiple_f_rare_thresholds", "highlight_feature", "nbest",
    "num_iterations", "init_lambda_val", "sigma_square", "eps_for_convergence", "m_for_hessian", "debug_level",
    "is_scaling", "is_logging", "evaluate_during_training", "chunk_evaluate_during_training"};
// The two sets decide whether a line counts in settings_read and whether its value is checked as a
// number; set does the assignment and ignores keys it does not know. A key added to set therefore
// needs an entry in one of them too, or its lines go uncounted and unchecked.
const std::set<std::string> kTextKeys = {
    "traindata_file", "testdata_file", "unlbldata_file", "model_file", "cnf_label_file", "label_of_first_observation",
    "trainlog_file", "chunktype", "chunk", "prevfixedlabels", "nextfixedlabels"};

}  // namespace

void option::read_and_parse(std::istream& in) {
    std::cerr << std::string(36, '#') << "\n";
    std::string line;
    // The line number advances in the loop header, so lines left by continue are counted too and
    // reported numbers match the file.
    for (int line_no = 1; readLine(in, line); ++line_no) {
        const std::string::size_type first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // "=" separates tokens just as a blank does, so "order=2" and "order 2" read alike. A
        // value cannot contain either: "a=b=c" has three tokens and is skipped.
        strtokenizer tok(line, "= \t\r\n");
        // A value followed by anything (a trailing comment included) is not a setting.
        if (tok.count_tokens() != 2) {
            // Such a line as the last of the file, without a line end: the
            // file was cut inside a setting ("order=" of "order=2").
            if (in.eof()) {
                cut_line = line_no;
                cut_text = line;
            }
            continue;
        }
        const std::string key = tok.token(0);
        const std::string value = tok.token(1);
        std::cerr << key << "=" << value << "\n";
        set(key, value);
        // The check follows the assignment, so a bad number is noted but not undone: "order=two"
        // leaves order at 0 and is kept as the bad setting if it is the first one.
        const bool number = kNumberKeys.count(key) != 0;
        if (!number && kTextKeys.count(key) == 0) continue;
        ++settings_read;
        // A value is read as a C string: a NUL byte ends it, and nan and inf
        // count as numbers.
        if (number && !isNumberText(value.c_str()) && bad_number_line == 0) {
            bad_number_line = line_no;
            bad_number_setting = key + "=" + value;
        }
    }
}

namespace {

int chunk_type_of(const std::string& value, int current) {
    if (value == "IOB1" || value == "iob1") return 1;
    if (value == "IOB2" || value == "iob2") return 2;
    if (value == "IOE1" || value == "ioe1") return 3;
    if (value == "IOE2" || value == "ioe2") return 4;
    // Only the all-upper and all-lower spellings match. Anything else, such as "Iob2", keeps the
    // type in force, which is 2 unless an earlier line changed it.
    return current;
}

std::vector<std::string> split(const std::string& text, const char* delimiters) {
    strtokenizer tok(text, delimiters);
    std::vector<std::string> parts;
    for (int i = 0; i < tok.count_tokens(); ++i) parts.push_back(tok.token(i));
    return parts;
}

}  // namespace

void option::set(const std::string& key, const std::string& value) {
    // The leading number of the value, as the option file has always been read.
    const int ivalue = static_cast<int>(leadingLong(value));
    // Both readings are made for every key, and text keys ignore them. Fractions survive only in
    // settings that take dvalue: "sigma_square=0.5" stores 0.5, while "nbest=2.7" stores 2.
    const double dvalue = leadingDouble(value);
    if (key == "traindata_file") trndata_file = value;
    else if (key == "testdata_file") tstdata_file = value;
    else if (key == "unlbldata_file") ulbdata_file = value;
    else if (key == "model_file") model_file = value;
    else if (key == "cnf_label_file") cnf_label_file = value;
    else if (key == "order") order = ivalue;
    else if (key == "model") model = ivalue;
    else if (key == "label_of_first_observation") lfostr = value;
    else if (key == "trainlog_file") trainlog_file = value;
    else if (key == "num_labels") num_labels = ivalue;
    else if (key == "num_trnseqs") num_trnseqs = ivalue;
    else if (key == "num_tstseqs") num_tstseqs = ivalue;
    else if (key == "num_ulbseqs") num_ulbseqs = ivalue;
    else if (key == "num_cps") num_cps = ivalue;
    else if (key == "num_features") num_features = ivalue;
    else if (key == "f_rare_threshold") f_rare_threshold = ivalue;
    else if (key == "cp_rare_threshold") cp_rare_threshold = ivalue;
    else if (key == "multiple_f_rare_thresholds") multiple_f_rare_thresholds = ivalue;
    else if (key == "highlight_feature") highlight_feature = ivalue;
    else if (key == "nbest") nbest = ivalue;
    else if (key == "num_iterations") num_iterations = ivalue;
    else if (key == "init_lambda_val") init_lambda_val = dvalue;
    else if (key == "sigma_square") sigma_square = dvalue;
    else if (key == "eps_for_convergence") eps_for_convergence = dvalue;
    else if (key == "m_for_hessian") m_for_hessian = ivalue;
    else if (key == "debug_level") debug_level = ivalue;
    else if (key == "is_scaling") is_scaling = ivalue;
    else if (key == "is_logging") is_logging = ivalue;
    else if (key == "evaluate_during_training") evaluate_during_training = ivalue;
    else if (key == "chunk_evaluate_during_training") chunk_evaluate_during_training = ivalue;
    else if (key == "chunktype") chunktype = chunk_type_of(value, chunktype);
    else if (key == "chunk") {
        // Exactly three parts are required, because model::map_chunks takes parts 0 and 1 as label
        // names and part 2 as the chunk name. The line counts in settings_read either way, as
        // counting goes by key.
        std::vector<std::string> parts = split(value, ":");
        if (parts.size() == 3) chunks.push_back(parts);
    } else if (key == "prevfixedlabels") {
        // "a:b|c" constrains c by what precedes it: stored as (c, a, b).
        const std::vector<std::string> sides = split(value, "|");
        // Element 0 is the constrained label in both fixed-label lists, and one or more context
        // names may follow it. A value without "|", such as "a:b", has one side and adds nothing.
        if (sides.size() == 2) {
            std::vector<std::string> entry{sides[1]};
            for (const std::string& name : split(sides[0], ":")) entry.push_back(name);
            prevfixedstrlabels.push_back(entry);
        }
    } else if (key == "nextfixedlabels") {
        // "a|b:c" constrains a by what follows it: stored as (a, b, c).
        const std::vector<std::string> sides = split(value, "|");
        // The constrained label already stands on the left here, so the names keep their written
        // order: "O|B:I" is stored as (O, B, I).
        if (sides.size() == 2) {
            std::vector<std::string> entry{sides[0]};
            for (const std::string& name : split(sides[1], ":")) entry.push_back(name);
            nextfixedstrlabels.push_back(entry);
        }
    }
}

void option::write_options(std::ostream& out) const {
    out << "OPTION VALUES:\n\n";
    out << "Model directory: " << model_dir << "\n";
    out << "Training data file: " << trndata_file << "\n";
    out << "Testing data file: " << tstdata_file << "\n";
    out << "Unlabeled data file: " << ulbdata_file << "\n";
    if (chunk_evaluate_during_training) {
        static const char* const kinds[] = {"IOB1", "IOB2", "IOE1", "IOE2"};
        // chunktype is a public field that code can set to any int, so the range test guards the
        // array index. Types count from 1 and the array from 0: 3 prints IOE1, and 0 or 5 prints
        // no line.
        if (chunktype >= 1 && chunktype <= 4)
            out << "Label representation: " << kinds[chunktype - 1] << "\n";
    }
    out << "Model file: " << model_file << "\n";
    out << "Training log file (this one): " << trainlog_file << "\n\n";
    // An order other than 1 or 2 prints no heading, and the blank line after it is missing as
    // well.
    if (order == 1) out << "First-order Markov CRFs\n\n";
    else if (order == 2) out << "Second-order Markov CRFs\n\n";
    out << "Number of labels: " << num_labels << "\n";
    out << "Number of training sequences: " << num_trnseqs << "\n";
    out << "Number of testing sequences: " << num_tstseqs << "\n";
    out << "Number of unlabeled sequences: " << num_ulbseqs << "\n";
    out << "Number of context predicates: " << num_cps << "\n";
    out << "Number of features: " << num_features << "\n";
    out << "Feature rare threshold: " << f_rare_threshold << "\n";
    out << "Context predicate rare threshold: " << cp_rare_threshold << "\n";
    out << "Using multiple rare thresholds for features: " << multiple_f_rare_thresholds << "\n";
    out << "Highlight feature: " << highlight_feature << "\n\n";
    out << "Number of training iterations: " << num_iterations << "\n";
    out << cformat("Initial lambda value: %10.4f\n", init_lambda_val);
    out << cformat("Sigma square (for smoothing): %10.4f\n", sigma_square);
    // Epsilon gets six decimals where the values above get four; a tolerance of 0.000001 would
    // otherwise show as 0.0000.
    out << cformat("Epsilon for L-BFGS convergence: %10.6f\n", eps_for_convergence);
    out << "Number of approximated hessian matrixes: " << m_for_hessian << "\n";
}
