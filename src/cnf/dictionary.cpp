#include "cnf/dictionary.h"

#include "cnf/cformat.h"
#include "cnf/data.h"
#include "cnf/option.h"
#include "common/strtokenizer.h"

#include <cstdlib>
#include <iostream>

dictionary::dictionary(data* d, option* o) : pdata(d), popt(o) {}

namespace {
void add_count(std::map<int, std::pair<int, int>>& counts, int label, int n) {
    const auto it = counts.find(label);
    if (it == counts.end()) counts.insert({label, {n, -1}});
    else it->second.first += n;
}
}  // namespace

void dictionary::add_cp(int cp, int label, int label2, int n) {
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
    if (n == 0) {
        in.read_separator();
        return;
    }
    std::cerr << "dict size = " << n << "\n" << in.count_line() << "\n";
    for (int i = 0; i < n; ++i) {
        const std::string line = in.read_record();
        strtokenizer tok(line, " \t\r\n");
        if (tok.count_tokens() < 2) {
            std::cerr << "invalid line:" << line << "\n";
            continue;
        }
        strtokenizer head(tok.token(0), ":");
        const int cp = std::atoi(head.token(0).c_str());
        element entry;
        entry.count = std::atoi(head.token(1).c_str());
        for (int t = 1; t < tok.count_tokens(); ++t) {
            strtokenizer part(tok.token(t), ":");
            const int kind = std::atoi(part.token(0).c_str());
            const std::pair<int, std::pair<int, int>> item{
                std::atoi(part.token(1).c_str()),
                {std::atoi(part.token(2).c_str()), std::atoi(part.token(3).c_str())}};
            if (kind == 1) entry.lb_cnt_fidxes.insert(item);
            else if (kind == 2) entry.lb2order_cnt_fidxes.insert(item);
        }
        dict.insert({cp, std::move(entry)});
    }
    if (popt) popt->num_cps = static_cast<int>(dict.size());
    in.read_separator();
}
