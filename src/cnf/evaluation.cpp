/*
 * Compares the model's labels with the manual ones over the test sequences and prints tables of
 * precision, recall and F1. An init call binds the option and data objects first; evaluate then
 * counts labels, prints the label table and, if the options ask for it, goes on to the chunk
 * table. The chunk side rests on start_rule and end_rule, which decide from a position and one
 * neighbour whether a chunk starts or ends there. matching and the counting functions build on
 * these two, and the functions named after an encoding only convert text ids and forward.
 */
#include "cnf/evaluation.h"

#include "cnf/cformat.h"
#include "cnf/model.h"
#include "cnf/option.h"
#include "common/NumberText.h"

#include <cstdlib>
#include <iostream>

// e is dereferenced at once, so it must not be null. init copies the model's popt and pdata
// pointers, so both have to be set before this call, and a later change to them needs another
// init.
void model::adopt_evaluation(evaluation* e) {
    peval = e;
    e->init(this);
}

void evaluation::init(model* m) {
    pmodel = m;
    init(m->popt, m->pdata);
}

void evaluation::init(option* o, data* d) {
    popt = o;
    pdata = d;
}

void evaluation::emit(const std::string& text, std::ostream* log) const {
    std::cout << text;
    if (log && popt && popt->is_logging) *log << text;
}

namespace {

// A zero denominator gives 0 instead of NaN, so a label that the model never chose, or that never
// occurs, still prints a normal row.
double ratio(int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; }
double f1(double p, double r) { return p + r > 0 ? 2 * p * r / (p + r) : 0.0; }

const char* const kDashes = "\t\t-----\t------\t-----\t-----\t-------\t-------\t-------------\n";

}  // namespace

// Avg1 averages the rows' ratios, while Avg2 pools the counts, so frequent rows weigh more there.
// Take rows (manual 4, model 2, match 2) and (1, 2, 1): precisions 1.0 and 0.5 and recalls 0.5 and
// 1.0 give Avg1 75.00 for both. Pooled, 3 of 4 and 3 of 5 give 75.00 and 60.00, and the returned
// F1 is 66.67.
double evaluation::report(const char* title, const char* column, const std::vector<row>& rows,
                          std::ostream* log) const {
    emit(title, log);
    emit(cformat("\t\t%s\tManual\tModel\tMatch\tPre.(%%)\tRec.(%%)\tF1-Measure(%%)\n", column), log);
    emit(kDashes, log);
    double sum_p = 0.0, sum_r = 0.0;
    int c = 0, manual = 0, model = 0, match = 0;
    for (const row& r : rows) {
        const double p = ratio(r.match, r.model);
        const double rec = ratio(r.match, r.manual);
        emit(cformat("\t\t%s\t%d\t%d\t%d\t%6.2f\t%6.2f\t%6.2f\n", r.name.c_str(), r.manual, r.model, r.match, 100 * p,
                     100 * rec, 100 * f1(p, rec)),
             log);
        if (r.model >= 1) sum_p += p;
        if (r.manual >= 1) {
            sum_r += rec;
            ++c;
        }
        manual += r.manual;
        model += r.model;
        match += r.match;
    }
    emit(kDashes, log);
    // With no manual occurrence in any row there is nothing to divide by, so the Avg1 line is left
    // out; Avg2 is still printed.
    if (c > 0) {
        // Both macro sums are divided by the rows with manual occurrences.
        const double p = sum_p / c, rec = sum_r / c;
        emit(cformat("\t\tAvg1.\t\t\t\t%6.2f\t%6.2f\t%6.2f\n", 100 * p, 100 * rec, 100 * f1(p, rec)), log);
    }
    const double p = ratio(match, model), rec = ratio(match, manual);
    emit(cformat("\t\tAvg2.\t%d\t%d\t%d\t%6.2f\t%6.2f\t%6.2f\n\n", manual, model, match, 100 * p, 100 * rec,
                 100 * f1(p, rec)),
         log);
    return 100 * f1(p, rec);
}

double evaluation::evaluate(std::ostream* log) {
    if (!popt || !pdata || !pdata->ptstdata) return 0.0;
    // A second-order model without a first-observation label carries the
    // pseudo-label as its last id; it is never a manual label.
    const int num = popt->num_labels - (popt->order == 2 && popt->lfo < 0 ? 1 : 0);
    // With 5 labels, order 2 and a negative lfo, num is 4 and ids 0 to 3 are scored. The clamp
    // keeps a negative num from turning into a huge size.
    const size_t n = num > 0 ? static_cast<size_t>(num) : 0;
    // assign also resets the counts, so repeated calls do not add up.
    manual_counts.assign(n, 0);
    model_counts.assign(n, 0);
    match_counts.assign(n, 0);
    for (const sequence& seq : *pdata->ptstdata)
        for (const obsr& o : seq) {
            // A manual label the model does not know is not scored at all; a
            // model label outside the counted ones is a miss.
            if (o.label < 0 || o.label >= num) continue;
            ++manual_counts[static_cast<size_t>(o.label)];
            // The manual count has already been raised here, so a model label out of range lowers
            // recall but leaves every precision as it was.
            if (o.model_label < 0 || o.model_label >= num) continue;
            ++model_counts[static_cast<size_t>(o.model_label)];
            if (o.model_label == o.label) ++match_counts[static_cast<size_t>(o.label)];
        }
    std::vector<row> rows;
    for (int i = 0; i < num; ++i) {
        row r;
        const auto it = pdata->plbi2s ? pdata->plbi2s->find(i) : maplbint2str::const_iterator();
        // Without a label map, or for an id it lacks, the row shows the number itself. The null
        // test comes first, so the placeholder iterator is never compared.
        r.name = pdata->plbi2s && it != pdata->plbi2s->end() ? it->second : cformat("%d", i);
        r.manual = manual_counts[static_cast<size_t>(i)];
        r.model = model_counts[static_cast<size_t>(i)];
        r.match = match_counts[static_cast<size_t>(i)];
        rows.push_back(r);
    }
    const double label_f1 = report("\tLabel-based performance evaluation:\n\n", "Label", rows, log);
    // The range test makes the cast below valid, since encoding runs from IOB1 = 1 to IOE2 = 4.
    // For any other chunk type the label F1 is the result.
    if (!popt->chunk_evaluate_during_training || popt->chunktype < IOB1 || popt->chunktype > IOE2) return label_f1;
    return chunk_evaluate(static_cast<encoding>(popt->chunktype), log);
}

double evaluation::chunk_evaluate(encoding enc, std::ostream* log) {
    std::vector<row> rows;
    if (popt)
        for (const auto& chunk : popt->chunks) {
            // A definition holds the two label ids as text and then the name shown in the table;
            // shorter ones get no row. With no rows at all, report returns 0.
            if (chunk.size() < 3) continue;
            const int a = static_cast<int>(leadingLong(chunk[0]));
            const int b = static_cast<int>(leadingLong(chunk[1]));
            rows.push_back({chunk[2], count_chunks(enc, 1, a, b), count_chunks(enc, 2, a, b), count_matching(enc, a, b)});
        }
    return report("\tChunk-based performance evaluation:\n\n", "Chunk", rows, log);
}

namespace {

// The manual (1) or model (2) label at pos; -2 outside the sequence or for
// another which, so that it equals no label id and no "no label" -1.
int label_at(int which, int pos, const sequence& seq) {
    // The rules ask for pos - 1 and pos + 1 without a check of their own, so both ends of a
    // sequence are handled here.
    if (pos < 0 || pos >= static_cast<int>(seq.size())) return -2;
    const obsr& o = seq[static_cast<size_t>(pos)];
    return which == 1 ? o.label : which == 2 ? o.model_label : -2;
}

// A chunk label that the label map lacks arrives as -1 and names nothing.
bool is(int lab, int id) { return id >= 0 && lab == id; }

}  // namespace

// For the IOB encodings a is the begin label and b the inside label; for IOE a is inside and b is
// end. The result is 1 when a chunk starts at pos on the chosen side, else 0.
int evaluation::start_rule(encoding enc, int which, int pos, const sequence& seq, int a, int b) const {
    if (which != 1 && which != 2) return 0;
    const int lab = label_at(which, pos, seq);
    const int prev = label_at(which, pos - 1, seq);
    switch (enc) {
    // Only a opens a chunk here, so a b that follows some other label starts nothing.
    case IOB2: return is(lab, a);
    case IOB1:
        // a always starts a chunk; b does so only at position 0 or after a label that is neither a
        // nor b. In "O b b a b" the starts are positions 1 and 3.
        if (is(lab, a)) return 1;
        if (!is(lab, b)) return 0;
        if (pos == 0) return 1;
        if (is(prev, b)) return 0;
        return !is(prev, a);
    case IOE1:
    case IOE2:
        // Both IOE forms start alike: a previous a means the chunk is still open, while a previous
        // b has closed it. In "a a b b O a" the starts are 0, 3 and 5.
        if (!is(lab, a) && !is(lab, b)) return 0;
        if (pos == 0) return 1;
        return !is(prev, a);
    }
    return 0;
}

int evaluation::end_rule(encoding enc, int which, int pos, const sequence& seq, int a, int b) const {
    if (which != 1 && which != 2) return 0;
    const int lab = label_at(which, pos, seq);
    const int next = label_at(which, pos + 1, seq);
    const bool last = pos == static_cast<int>(seq.size()) - 1;
    switch (enc) {
    case IOB1:
    case IOB2:
        // An IOB chunk goes on only while the next label is b. In "a b b a" the ends are 2 and 3.
        if (!is(lab, a) && !is(lab, b)) return 0;
        if (last) return 1;
        return !is(next, b);
    // Only b closes a chunk here, so a sequence finishing in "a a" has no end for that chunk;
    // matching deals with this case.
    case IOE2: return is(lab, b);
    case IOE1:
        // b always ends a chunk; a does so only at the last position or before a label that is
        // neither a nor b. In "a a O a b" the ends are 1 and 4.
        if (is(lab, b)) return 1;
        if (!is(lab, a)) return 0;
        if (last) return 1;
        if (is(next, b)) return 0;
        return !is(next, a);
    }
    return 0;
}

int evaluation::matching(encoding enc, int pos, const sequence& seq, int a, int b) const {
    if (!start_rule(enc, 1, pos, seq, a, b) || !start_rule(enc, 2, pos, seq, a, b)) return 0;
    // A chunk without an end runs to the end of the sequence.
    const int n = static_cast<int>(seq.size());
    // Each side is walked on its own to its first end. Under IOB2 with a = 0 and b = 1, manual
    // labels 0 1 1 2 stop at 2 and model labels 0 1 2 2 stop at 1, so the chunks starting at 0 do
    // not match.
    int i = pos;
    while (i < n && !end_rule(enc, 1, i, seq, a, b)) ++i;
    int j = pos;
    while (j < n && !end_rule(enc, 2, j, seq, a, b)) ++j;
    // If neither side finds an end, both indexes equal n and the chunks match.
    return i == j;
}

// Chunks are counted by their starts, so one without an end counts too.
int evaluation::count_chunks(encoding enc, int which, int a, int b) const {
    int count = 0;
    if (pdata && pdata->ptstdata)
        for (const sequence& seq : *pdata->ptstdata)
            for (int pos = 0; pos < static_cast<int>(seq.size()); ++pos) count += start_rule(enc, which, pos, seq, a, b);
    return count;
}

// Walks the manual starts only; matching then requires a model start at the same position, so each
// pair is counted once.
int evaluation::count_matching(encoding enc, int a, int b) const {
    int count = 0;
    if (pdata && pdata->ptstdata)
        for (const sequence& seq : *pdata->ptstdata)
            for (int pos = 0; pos < static_cast<int>(seq.size()); ++pos)
                if (start_rule(enc, 1, pos, seq, a, b)) count += matching(enc, pos, seq, a, b);
    return count;
}

// The named forms of the four encodings.

namespace {
int id(const std::string& text) { return static_cast<int>(leadingLong(text)); }
}  // namespace

// These four fix the encoding themselves and do not look at the option's chunktype, but the chunk
// definitions still come from the option object.
double evaluation::chunk_evaluate_iob1(std::ostream* log) { return chunk_evaluate(IOB1, log); }
double evaluation::chunk_evaluate_iob2(std::ostream* log) { return chunk_evaluate(IOB2, log); }
double evaluation::chunk_evaluate_ioe1(std::ostream* log) { return chunk_evaluate(IOE1, log); }
double evaluation::chunk_evaluate_ioe2(std::ostream* log) { return chunk_evaluate(IOE2, log); }

// The two ids are parsed from text on each call and passed on as a and b, so their order matters:
// begin and inside for IOB, inside and end for IOE.
int evaluation::count_chunks_iob1(int w, const std::string& f, const std::string& s) const {
    return count_chunks(IOB1, w, id(f), id(s));
}
int evaluation::count_chunks_iob2(int w, const std::string& f, const std::string& s) const {
    return count_chunks(IOB2, w, id(f), id(s));
}
int evaluation::count_chunks_ioe1(int w, const std::string& f, const std::string& s) const {
    return count_chunks(IOE1, w, id(f), id(s));
}
int evaluation::count_chunks_ioe2(int w, const std::string& f, const std::string& s) const {
    return count_chunks(IOE2, w, id(f), id(s));
}

// No side is chosen here, because a match always compares the manual labels with the model labels.
int evaluation::count_matching_chunks_iob1(const std::string& f, const std::string& s) const {
    return count_matching(IOB1, id(f), id(s));
}
int evaluation::count_matching_chunks_iob2(const std::string& f, const std::string& s) const {
    return count_matching(IOB2, id(f), id(s));
}
int evaluation::count_matching_chunks_ioe1(const std::string& f, const std::string& s) const {
    return count_matching(IOE1, id(f), id(s));
}
int evaluation::count_matching_chunks_ioe2(const std::string& f, const std::string& s) const {
    return count_matching(IOE2, id(f), id(s));
}

// A pos outside the sequence gives 0, since label_at then yields -2, which equals no label id.
int evaluation::is_start_of_chunk_iob1(int w, int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return start_rule(IOB1, w, pos, seq, id(f), id(s));
}
int evaluation::is_start_of_chunk_iob2(int w, int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return start_rule(IOB2, w, pos, seq, id(f), id(s));
}
int evaluation::is_start_of_chunk_ioe1(int w, int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return start_rule(IOE1, w, pos, seq, id(f), id(s));
}
int evaluation::is_start_of_chunk_ioe2(int w, int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return start_rule(IOE2, w, pos, seq, id(f), id(s));
}

// The end tests look at the label after pos, where the start tests look at the one before it.
int evaluation::is_end_of_chunk_iob1(int w, int pos, const sequence& seq, const std::string& f,
                                     const std::string& s) const {
    return end_rule(IOB1, w, pos, seq, id(f), id(s));
}
int evaluation::is_end_of_chunk_iob2(int w, int pos, const sequence& seq, const std::string& f,
                                     const std::string& s) const {
    return end_rule(IOB2, w, pos, seq, id(f), id(s));
}
int evaluation::is_end_of_chunk_ioe1(int w, int pos, const sequence& seq, const std::string& f,
                                     const std::string& s) const {
    return end_rule(IOE1, w, pos, seq, id(f), id(s));
}
int evaluation::is_end_of_chunk_ioe2(int w, int pos, const sequence& seq, const std::string& f,
                                     const std::string& s) const {
    return end_rule(IOE2, w, pos, seq, id(f), id(s));
}

// Gives 0 for a position inside a chunk, even when both sides agree there, because both chunks
// must start at pos.
int evaluation::is_matching_chunk_iob1(int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return matching(IOB1, pos, seq, id(f), id(s));
}
int evaluation::is_matching_chunk_iob2(int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return matching(IOB2, pos, seq, id(f), id(s));
}
int evaluation::is_matching_chunk_ioe1(int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return matching(IOE1, pos, seq, id(f), id(s));
}
int evaluation::is_matching_chunk_ioe2(int pos, const sequence& seq, const std::string& f,
                                       const std::string& s) const {
    return matching(IOE2, pos, seq, id(f), id(s));
}
