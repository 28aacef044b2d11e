/*
 * Counts how often each context predicate occurs and with which labels, then writes that table to
 * the model file and reads it back. Training fills the map through dict_gen and add_cp, while a
 * stored model fills it through read_dict. A new count starts with feature index -1; indexes are
 * not assigned here, only carried through the text form next to their counts.
 */
#include "cnf/dictionary.h"

#include "cnf/cformat.h"
#include "cnf/data.h"
#include "cnf/option.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"
#include "common/strtokenizer.h"

#include <iostream>
#include <string_view>
#include <vector>

dictionary::dictionary(data* d, option* o) : pdata(d), popt(o) {}

namespace {
void add_count(std::map<int, std::pair<int, int>>& counts, int label, int n) {
    const auto it = counts.find(label);
    // A label seen for the first time gets index -1. Later calls raise only the count, so an index
    // stored in between survives.
    if (it == counts.end()) counts.insert({label, {n, -1}});
    else it->second.first += n;
}
}  // namespace

void dictionary::add_cp(int cp, int label, int label2, int n) {
    // Indexing creates a zeroed entry for a new cp. Two calls of add_cp(7, 2, 5, 1) leave count 2,
    // label 2 -> (2, -1) and pair 5 -> (2, -1).
    element& entry = dict[cp];
    entry.count += n;
    add_count(entry.lb_cnt_fidxes, label, n);
    if (label2 >= 0) add_count(entry.lb2order_cnt_fidxes, label2, n);
}

void dictionary::dict_gen() {
    if (!pdata || !pdata->ptrndata || !popt) return;
    for (const sequence& seq : *pdata->ptrndata)
        for (const obsr& obs : seq)
            for (const auto& cp : obs.cps) {
                // First order passes -1 as the pair, which keeps the pair map empty.
                if (popt->order == 1) add_cp(cp.first, obs.label, -1, 1);
                else if (popt->order == 2) add_cp(cp.first, obs.label, obs.label2order, 1);
            }
    popt->num_cps = static_cast<int>(dict.size());
}

void dictionary::write_dict(std::ostream& out) const {
    out << dict.size() << "\n";
    // "%d:%d" cp and count, then " 1:%d:%d:%d" per label and " 2:%d:%d:%d"
    // per pair: id, count, feature index
    for (const auto& [cp, entry] : dict) {
        // The add_cp example above comes out as "7:2 1:2:2:-1 2:5:2:-1".
        out << cp << ":" << entry.count;
        for (const auto& [label, cf] : entry.lb_cnt_fidxes)
            out << " 1:" << label << ":" << cf.first << ":" << cf.second;
        for (const auto& [pair, cf] : entry.lb2order_cnt_fidxes)
            out << " 2:" << pair << ":" << cf.first << ":" << cf.second;
        out << "\n";
    }
    write_separator(out);
}

void dictionary::read_dict(sectionreader& in) {
    const int n = in.read_count("dictionary");
    // An empty section still ends in a separator, which must be consumed before the next section
    // is read.
    if (n == 0) {
        in.read_separator();
        return;
    }
    std::cerr << "dict size = " << n << "\n" << in.count_line() << "\n";
    // Tokens are read in place (a model's dictionary holds tens of thousands);
    // labels come sorted, so each insertion lands at the end.
    std::vector<std::string_view> tok;
    for (int i = 0; i < n; ++i) {
        const std::string line = in.read_record();
        // Without an output array this split just counts, so tok can be sized before the second
        // split fills it. The views point into line and are valid for this iteration only.
        const std::size_t count = strtokenizer::split(line, " \t\r\n", nullptr, 0);
        // A record needs the cp token and at least one label token. A shorter one is reported and
        // skipped, but still uses up one of the n records.
        if (count < 2) {
            std::cerr << "invalid line:" << line << "\n";
            continue;
        }
        tok.resize(count);
        strtokenizer::split(line, " \t\r\n", tok.data(), count);
        std::string_view part[4];
        // A missing part reads 0; one that is there must be wholly a number:
        // read as atoi reads, "nan" in place of a feature index -1 gave 0, a
        // real weight's index.
        auto field = [&](std::size_t k, std::size_t parts) {
            int value = 0;
            if (k < parts && !parseInt(part[k], value))
                in.fail(in.line(), "the dictionary entry holds \"" + tabledamage::shown(std::string(part[k])) +
                                       "\", not a whole number");
            return value;
        };
        std::size_t parts = strtokenizer::split(tok[0], ":", part, 4);
        const int cp = field(0, parts);
        element entry;
        entry.count = field(1, parts);
        for (std::size_t t = 1; t < count; ++t) {
            parts = strtokenizer::split(tok[t], ":", part, 4);
            const int kind = field(0, parts);
            std::map<int, std::pair<int, int>>* into =
                kind == 1 ? &entry.lb_cnt_fidxes : kind == 2 ? &entry.lb2order_cnt_fidxes : nullptr;
            // The end is only a hint: an unsorted label still lands in its right place, and a
            // repeated one keeps its first values. Tokens of another kind are dropped.
            if (into) into->emplace_hint(into->end(), field(1, parts), std::make_pair(field(2, parts), field(3, parts)));
        }
        // A repeated cp id keeps its first entry, so the size stored below counts distinct ids and
        // can be less than n.
        dict.insert({cp, std::move(entry)});
    }
    if (popt) popt->num_cps = static_cast<int>(dict.size());
    in.read_separator();
}
