// option: the settings of one CNF model, read from its option file (key and
// value per line), plus the counts that the model-file readers fill in.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

class option {
public:
    std::string model_dir;     // ends in "/": file names are appended to it
    std::string trndata_file;  // traindata_file
    std::string tstdata_file;  // testdata_file
    std::string ulbdata_file;  // unlbldata_file
    std::string model_file;
    std::string cnf_label_file;
    std::string trainlog_file;
    int is_logging = 0;
    int model = 0;             // 2: gated CNF path; anything else: CRF path
    int order = 0;             // Markov order of the labels
    std::string lfostr;        // label_of_first_observation
    int lfo = -1;              // id of lfostr, set by the label-map reader
    int nbest = 0;
    int num_labels = 0;
    int num_2orderlabels = 0;
    int num_trnseqs = 0;
    int num_tstseqs = 0;
    int num_ulbseqs = 0;
    int num_cps = 0;
    int num_features = 0;
    int f_rare_threshold = 0;
    int cp_rare_threshold = 0;
    int multiple_f_rare_thresholds = 0;
    int highlight_feature = 0;
    int num_iterations = 0;
    double init_lambda_val = 0.0;
    double sigma_square = 0.0;
    double eps_for_convergence = 0.0;
    int m_for_hessian = 0;
    int is_scaling = 0;
    int debug_level = 0;
    int evaluate_during_training = 0;
    int chunk_evaluate_during_training = 0;
    std::vector<std::vector<std::string>> chunks;  // three names each
    int chunktype = 0;                              // 1 IOB1, 2 IOB2, 3 IOE1, 4 IOE2
    std::vector<std::vector<std::string>> prevfixedstrlabels;
    std::vector<std::vector<int>> prevfixedintlabels;
    std::vector<std::vector<std::string>> nextfixedstrlabels;
    std::vector<std::vector<int>> nextfixedintlabels;

    // What read_and_parse found: the number of lines that set a known key,
    // and the first whose number value is text (its line from 1 and its
    // "key=value"; line 0 when none). The C library reads such a value as 0;
    // a caller that cannot go on with defaults or zeros checks these.
    int settings_read = 0;
    int bad_number_line = 0;
    std::string bad_number_setting;
    // A last line without a line end that sets nothing (not a comment): the
    // file cut short inside a setting. Its line from 1 (0 when none) and text.
    int cut_line = 0;
    std::string cut_text;

    // The defaults alone, for models assembled in code; model_dir is "./".
    option();
    // Defaults, then model_dir, then every line of the option file. The
    // stream is read to its end; recognised lines are echoed to stderr.
    option(std::istream& in, const std::string& model_dir);

    void init_default_values();
    void read_and_parse(std::istream& in);
    // The settings report that heads a training log.
    void write_options(std::ostream& out) const;

private:
    void set(const std::string& key, const std::string& value);
};
