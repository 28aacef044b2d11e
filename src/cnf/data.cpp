/*
 * Reads and writes the map sections of the CRF model file and checks that their ids can index the
 * potentials. The readers share one pattern: a map is emptied or created, filled from the
 * section's counted records, then checked, and the resulting sizes go into the option object when
 * there is one. The label map has to be read before the two pair maps, because their checks take
 * the number of labels from it. The writers produce the same frame of count, records and
 * separator, also for a map that is absent.
 */
#include "cnf/data.h"

#include "cnf/cformat.h"
#include "cnf/dictionary.h"
#include "cnf/option.h"
#include "common/NumberText.h"
#include "common/strtokenizer.h"

#include <cstdlib>

// The unique_ptr member rules out a default copy, so the n-best information is cloned when present
// and stays null otherwise.
obsr::obsr(const obsr& other)
    : label(other.label),
      label2order(other.label2order),
      model_label(other.model_label),
      cps(other.cps),
      pnbestinfo(other.pnbestinfo ? std::make_unique<nbestinfo>(*other.pnbestinfo) : nullptr) {}

obsr& obsr::operator=(const obsr& other) {
    if (this != &other) {
        label = other.label;
        label2order = other.label2order;
        model_label = other.model_label;
        cps = other.cps;
        pnbestinfo = other.pnbestinfo ? std::make_unique<nbestinfo>(*other.pnbestinfo) : nullptr;
    }
    return *this;
}

// For ids of up to nine digits parse_pair_key reverses this: 3 and 12 give "3-12", which splits
// back into 3 and 12.
std::string label2order_key(int previous, int current) { return cformat("%d-%d", previous, current); }

data::data(option* opt) : popt(opt) {}

namespace {

template <class Map>
Map& renew(std::unique_ptr<Map>& map) {
    // An existing map is cleared in place, so pointers to the map object itself stay valid across
    // a second read.
    if (map) map->clear();
    else map = std::make_unique<Map>();
    return *map;
}

// Reads a section of "name id" records into both directions of a map: a
// name or id already present keeps its first partner. Returns, per name
// entered, its record's line, for the id checks that follow.
std::vector<std::pair<int, std::string>> read_name_map(sectionreader& in, const char* section,
                                                       std::map<std::string, int>& s2i,
                                                       std::map<int, std::string>* i2s) {
    std::vector<std::pair<int, std::string>> entered;
    const int n = in.read_count(section);
    for (int i = 0; i < n; ++i) {
        strtokenizer tok(in.read_record(), " \t\r\n");
        // A record without exactly two tokens is skipped but still counts towards n, so the
        // separator is looked for at the right place.
        if (tok.count_tokens() != 2) continue;
        const std::string name = tok.token(0);
        const int id = static_cast<int>(leadingLong(tok.token(1)));
        if (s2i.insert({name, id}).second) entered.push_back({in.line(), name});
        if (i2s) i2s->insert({id, name});
    }
    in.read_separator();
    return entered;
}

bool parse_digits(const std::string& text, int& value) {
    // Nine digits at most keep the value below the int limit, and a sign is refused, so negative
    // ids never get through. On refusal the value is left as it was.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    parseInt(text, value);
    return true;
}

bool parse_pair_key(const std::string& key, int& a, int& b) {
    // The split is at the first dash, so "3--1" leaves "-1" as its second half and is refused.
    const std::string::size_type dash = key.find('-');
    return dash != std::string::npos && parse_digits(key.substr(0, dash), a) &&
           parse_digits(key.substr(dash + 1), b);
}

// Pair ids follow the labels: (a, b) is a x L + b, so a pair id indexes the
// L x L potentials the way the label ids that make it do.
void check_pair(const sectionreader& in, int line, int id, int a, int b, int num_labels) {
    // The range test comes first because the id formula is unique only for labels in range: with 3
    // labels, (1, 2) is 1 x 3 + 2 = 5, but (0, 5) would give 5 as well.
    if (a < 0 || a >= num_labels || b < 0 || b >= num_labels)
        in.fail(line, cformat("second-order label %d names the pair (%d, %d), outside the %d labels", id, a, b,
                              num_labels));
    if (id != a * num_labels + b)
        in.fail(line, cformat("second-order label %d-%d has the id %d, not %d", a, b, id, a * num_labels + b));
}

}  // namespace

void data::read_cp_map(sectionreader& in) {
    renew(pcps2i);
    renew(pcpi2s);
    read_name_map(in, "context predicate map", *pcps2i, pcpi2s.get());
    // This is the number of distinct names kept, which is lower than the section's own count when
    // names repeat or records are skipped.
    if (popt) popt->num_cps = static_cast<int>(pcps2i->size());
}

void data::read_lb_map(sectionreader& in) {
    renew(plbs2i);
    renew(plbi2s);
    const auto entered = read_name_map(in, "label map", *plbs2i, plbi2s.get());
    const int num_labels = static_cast<int>(plbs2i->size());
    // The ids can be checked only now, since their upper limit is the size of the finished map;
    // the remembered lines let a failure point at its record.
    for (const auto& [line, name] : entered) {
        const int id = plbs2i->at(name);
        if (id < 0 || id >= num_labels)
            in.fail(line, cformat("label \"%s\" has the id %d, outside the %d labels of the label map",
                                  name.c_str(), id, num_labels));
    }
    if (popt) {
        popt->num_labels = num_labels;
        if (popt->order == 2) {
            // The configured first-observation label is turned from a name into its id; if the map
            // lacks the name, lfo keeps its earlier value.
            const auto it = plbs2i->find(popt->lfostr);
            if (it != plbs2i->end()) popt->lfo = it->second;
        }
    }
}

void data::read_2order_lb_map(sectionreader& in) {
    renew(plb2to1s2i);
    const auto entered = read_name_map(in, "second-order label map", *plb2to1s2i, nullptr);
    // Without a label map the count is 0, and every pair then falls outside the range.
    const int num_labels = plbs2i ? static_cast<int>(plbs2i->size()) : 0;
    for (const auto& [line, key] : entered) {
        int a = -1;
        int b = -1;
        if (!parse_pair_key(key, a, b))
            in.fail(line, "second-order label key \"" + key + "\" is not two label ids joined by \"-\"");
        check_pair(in, line, plb2to1s2i->at(key), a, b, num_labels);
    }
    const int num_pairs = static_cast<int>(plb2to1s2i->size());
    // Each entry passing its own check does not show that pairs are missing, so the total is
    // compared too: 2 labels need 4 pairs.
    if (num_pairs != num_labels * num_labels)
        in.fail(in.section_line(), cformat("the second-order label map holds %d pairs; %d labels make %d", num_pairs,
                                   num_labels, num_labels * num_labels));
    if (popt && popt->order == 2) popt->num_2orderlabels = num_pairs;
}

void data::read_2to1_lb_map(sectionreader& in) {
    renew(plb2to1);
    const int num_labels = plbs2i ? static_cast<int>(plbs2i->size()) : 0;
    const int n = in.read_count("second-order to first-order label map");
    for (int i = 0; i < n; ++i) {
        strtokenizer tok(in.read_record(), " \t\r\n");
        if (tok.count_tokens() != 3) continue;
        const int id = static_cast<int>(leadingLong(tok.token(0)));
        const int a = static_cast<int>(leadingLong(tok.token(1)));
        const int b = static_cast<int>(leadingLong(tok.token(2)));
        // The label count is already known here, so each record is checked as it is read, with no
        // second pass.
        check_pair(in, in.line(), id, a, b, num_labels);
        // A repeated id that passed the check names the same pair again, so dropping it loses
        // nothing.
        plb2to1->insert({id, {a, b}});
    }
    in.read_separator();
}

void data::write_cp_map(std::ostream& out, const dictionary* pdict) const {
    // The count is written ahead of the records, so the entries to keep are collected first. The
    // pointers refer to map nodes, which stay put while the map is unchanged.
    std::vector<const std::pair<const std::string, int>*> kept;
    if (pcps2i && pdict)
        for (const auto& entry : *pcps2i)
            if (pdict->dict.count(entry.second)) kept.push_back(&entry);
    out << kept.size() << "\n";
    // "%s %d": name, blank, id; names in byte order
    for (const auto* entry : kept) out << entry->first << " " << entry->second << "\n";
    write_separator(out);
}

namespace {
// A null map is written as a count of 0 followed by the separator, which keeps the section's frame
// in place.
void write_name_map(std::ostream& out, const std::map<std::string, int>* map) {
    out << (map ? map->size() : 0) << "\n";
    if (map)
        for (const auto& [name, id] : *map) out << name << " " << id << "\n";
    write_separator(out);
}
}  // namespace

void data::write_lb_map(std::ostream& out) const { write_name_map(out, plbs2i.get()); }

void data::write_2order_lb_map(std::ostream& out) const { write_name_map(out, plb2to1s2i.get()); }

void data::write_2to1_lb_map(std::ostream& out) const {
    out << (plb2to1 ? plb2to1->size() : 0) << "\n";
    // The map is ordered by pair id, so 2 labels give "0 0 0", "1 0 1", "2 1 0" and "3 1 1".
    if (plb2to1)  // "%d %d %d": pair id, previous label id, label id
        for (const auto& [id, pair] : *plb2to1) out << id << " " << pair.first << " " << pair.second << "\n";
    write_separator(out);
}
