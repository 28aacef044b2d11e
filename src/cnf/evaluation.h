// evaluation: scores the decoded labels of the test data against their manual
// labels: a label-based report (precision, recall, F1 per label, macro and
// micro averages) and a chunk-based report under IOB1, IOB2, IOE1 or IOE2.
#pragma once

#include "cnf/data.h"

#include <ostream>
#include <string>
#include <vector>

class model;
class option;

class evaluation {
public:
    model* pmodel = nullptr;  // not owned
    option* popt = nullptr;   // not owned
    data* pdata = nullptr;    // not owned; the test sequences are ptstdata
    std::vector<int> manual_counts;  // per label: positions with that manual label
    std::vector<int> model_counts;   // per label: positions with that model label
    std::vector<int> match_counts;   // per label: positions where both agree

    // Binds the model's option set and data.
    void init(model* pmodel);
    // The same parts without a model object.
    void init(option* popt, data* pdata);

    // Prints the label-based report and, when chunk evaluation is on, the
    // chunk-based report of the option's chunk type, on stdout and (when
    // is_logging is set and log is given) on log. Returns the micro F1 in
    // percent of the chunk report when there is one, else of the label
    // report; 0 without a test data set. Positions whose manual label the
    // model does not know (label -1) are left out of every count.
    double evaluate(std::ostream* log);

    // One chunk report per encoding; each returns its micro F1 in percent.
    double chunk_evaluate_iob1(std::ostream* log);
    double chunk_evaluate_iob2(std::ostream* log);
    double chunk_evaluate_ioe1(std::ostream* log);
    double chunk_evaluate_ioe2(std::ostream* log);

    // The chunk labels arrive as the decimal text of label ids (first, second:
    // begin and inside for IOB, inside and end for IOE); a negative id names
    // no label and matches nothing. which: 1 manual labels, 2 model labels,
    // anything else gives 0.
    int count_chunks_iob1(int which, const std::string& first, const std::string& second) const;
    int count_chunks_iob2(int which, const std::string& first, const std::string& second) const;
    int count_chunks_ioe1(int which, const std::string& first, const std::string& second) const;
    int count_chunks_ioe2(int which, const std::string& first, const std::string& second) const;
    int count_matching_chunks_iob1(const std::string& first, const std::string& second) const;
    int count_matching_chunks_iob2(const std::string& first, const std::string& second) const;
    int count_matching_chunks_ioe1(const std::string& first, const std::string& second) const;
    int count_matching_chunks_ioe2(const std::string& first, const std::string& second) const;

    int is_start_of_chunk_iob1(int which, int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_start_of_chunk_iob2(int which, int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_start_of_chunk_ioe1(int which, int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_start_of_chunk_ioe2(int which, int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_end_of_chunk_iob1(int which, int pos, const sequence& seq, const std::string& first,
                             const std::string& second) const;
    int is_end_of_chunk_iob2(int which, int pos, const sequence& seq, const std::string& first,
                             const std::string& second) const;
    int is_end_of_chunk_ioe1(int which, int pos, const sequence& seq, const std::string& first,
                             const std::string& second) const;
    int is_end_of_chunk_ioe2(int which, int pos, const sequence& seq, const std::string& first,
                             const std::string& second) const;
    // 1 when a manual and a model chunk both start at pos and end together.
    int is_matching_chunk_iob1(int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_matching_chunk_iob2(int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_matching_chunk_ioe1(int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;
    int is_matching_chunk_ioe2(int pos, const sequence& seq, const std::string& first,
                               const std::string& second) const;

    enum encoding { IOB1 = 1, IOB2 = 2, IOE1 = 3, IOE2 = 4 };

private:
    struct row {
        std::string name;
        int manual = 0;
        int model = 0;
        int match = 0;
    };
    double chunk_evaluate(encoding enc, std::ostream* log);
    double report(const char* title, const char* column, const std::vector<row>& rows, std::ostream* log) const;
    void emit(const std::string& text, std::ostream* log) const;
    int start_rule(encoding enc, int which, int pos, const sequence& seq, int a, int b) const;
    int end_rule(encoding enc, int which, int pos, const sequence& seq, int a, int b) const;
    int matching(encoding enc, int pos, const sequence& seq, int a, int b) const;
    int count_chunks(encoding enc, int which, int a, int b) const;
    int count_matching(encoding enc, int a, int b) const;
};
