/*
 * Turns text feature lines into observations with numeric predicate ids, and drawn label ids back
 * into names. read_ulbdata cuts the lines into sequences and looks up each predicate through
 * predicate_id, which extends the two name maps as needed. The maps outlive a call while the data
 * set is replaced, so a name keeps its id from one chain to the next.
 */
#include "sampler/data4sampling.h"

#include "cnf/option.h"
#include "common/NumberText.h"
#include "common/strtokenizer.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>

std::string obsr4sampling::get_label(const maplbint2str& lbi2s) const {
    if (model_label >= 0) {
        const auto it = lbi2s.find(model_label);
        if (it != lbi2s.end()) return it->second;
    }
    return " ";
}

namespace {

// The id of a predicate name, entering an unseen one into both maps under
// the same id (the next one above the base that neither map uses).
int predicate_id(mapcpstr2int& s2i, mapcpint2str& i2s, const std::string& name) {
    const auto it = s2i.find(name);
    if (it != s2i.end()) return it->second;
    // With 120 names known, the first unseen one gets 40000120 and the next 40000121; the loop
    // steps past ids the reverse map already holds.
    int id = kUnseenPredicateBase + static_cast<int>(s2i.size());
    while (i2s.count(id)) ++id;
    s2i.emplace(name, id);
    i2s.emplace(id, name);
    return id;
}

}  // namespace

void data4sampling::read_ulbdata(const std::vector<std::string>& lines) {
    if (pulbdata) pulbdata->clear();
    else pulbdata = std::make_unique<dataset>();
    if (!pcps2i) pcps2i = std::make_unique<mapcpstr2int>();
    if (!pcpi2s) pcpi2s = std::make_unique<mapcpint2str>();

    sequence current;
    // Does nothing without observations, so repeated empty lines create no empty sequences.
    auto finish = [&] {
        if (current.empty()) return;
        std::cerr << "finishing reading the current sequence with " << current.size() << " observations.\n";
        pulbdata->push_back(std::move(current));
        // A moved-from vector has unspecified contents, so it is cleared before reuse.
        current.clear();
    };
    for (const std::string& line : lines) {
        strtokenizer tok(line, " \t\r\n");
        if (tok.count_tokens() == 0) {
            finish();
            continue;
        }
        obsr o;
        for (int i = 0; i < tok.count_tokens(); ++i) {
            const std::string token = tok.token(i);
            std::string name = token;
            double value = 1.0;
            // "a+0.5" becomes name "a" with value 0.5; a plain "a" keeps the value 1.
            const std::string::size_type plus = token.find('+');
            if (plus != std::string::npos) {
                name = token.substr(0, plus);
                value = leadingDouble(std::string_view(token).substr(plus + 1));
            }
            o.cps.push_back({predicate_id(*pcps2i, *pcpi2s, name), value});
        }
        current.push_back(std::move(o));
    }
    // Stores the last sequence when no empty line follows it.
    finish();
    if (popt) popt->num_ulbseqs = static_cast<int>(pulbdata->size());
}

void data4sampling::get_label(std::vector<std::string>& names, const sequence4sampling& seq, int start,
                              int end) const {
    static const maplbint2str no_labels;
    const maplbint2str& lbi2s = plbi2s ? *plbi2s : no_labels;
    // The sizes become int before 1 is subtracted, so an empty vector gives -1 and the loop does
    // not run.
    const int last = std::min({end, static_cast<int>(seq.size()) - 1, static_cast<int>(names.size()) - 1});
    for (int i = std::max(start, 0); i <= last; ++i)
        names[static_cast<size_t>(i)] = seq[static_cast<size_t>(i)].get_label(lbi2s);
}

int data4sampling::getSampleSequenceLength(int idx) const {
    if (!pulbdata || idx < 0 || idx >= static_cast<int>(pulbdata->size())) return -1;
    auto it = pulbdata->begin();
    std::advance(it, idx);
    return static_cast<int>(it->size());
}
