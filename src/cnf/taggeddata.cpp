// Tagged training, test and unlabelled data files of the CNF core, the
// writers of decoded data and the pruning of context predicates.
#include "cnf/cformat.h"
#include "cnf/data.h"
#include "cnf/dictionary.h"
#include "cnf/option.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/strtokenizer.h"

#include <cstdlib>
#include <iostream>

namespace {

// Cps first met in test or unlabelled data get ids from here up, so they
// match no feature.
const int kUnseenCpBase = 40000000;

template <class Map>
Map& renew(std::unique_ptr<Map>& map) {
    // An existing container is emptied in place, so pointers to the container itself stay valid
    // while those to its elements do not.
    if (map) map->clear();
    else map = std::make_unique<Map>();
    return *map;
}

// "name" (value 1.0) or "name+value", split at the first "+".
std::pair<std::string, double> split_cp(const std::string& token) {
    // "cap" gives (cap, 1.0) and "len+0.5" gives (len, 0.5). A name cannot contain "+": in "a+b+2"
    // the name is a and the number is read from "b+2".
    const std::string::size_type plus = token.find('+');
    if (plus == std::string::npos) return {token, 1.0};
    return {token.substr(0, plus), leadingDouble(std::string_view(token).substr(plus + 1))};
}

// The id of a name, entering it with the next id (base + entries) when new.
int id_of(const std::string& name, std::map<std::string, int>& s2i, std::map<int, std::string>& i2s, int base) {
    const auto it = s2i.find(name);
    if (it != s2i.end()) return it->second;
    // The size is taken before the insertion and counts names already known. After 5 training
    // names, the first new name with base 40000000 gets 40000005 and the next 40000006. Ids stay
    // unique only as long as nothing is removed from the map.
    const int id = base + static_cast<int>(s2i.size());
    s2i.insert({name, id});
    i2s.insert({id, name});
    return id;
}

// Reads sequences of observations: a line without tokens closes the current
// sequence, and the end of the file closes a sequence still open. make
// turns a line's tokens into an observation, or returns false to drop it.
template <class Make, class Close>
void read_sequences(std::istream& in, dataset& ds, Make make, Close close) {
    sequence seq;
    std::string line;
    int number = 0;
    while (readLine(in, line)) {
        // Blank lines are counted too, so the number passed to make is the position in the file.
        ++number;
        strtokenizer tok(line, " \t\r\n");
        if (tok.count_tokens() == 0) {
            // A run of blank lines, or blank lines at the top of the file, must not produce empty
            // sequences.
            if (!seq.empty()) {
                close(seq);
                ds.push_back(std::move(seq));
                // A moved-from sequence has no guaranteed content, so a fresh one is assigned
                // before the next line is appended.
                seq = sequence();
            }
            continue;
        }
        obsr o;
        if (make(tok, number, o)) seq.push_back(std::move(o));
    }
    if (!seq.empty()) {
        close(seq);
        ds.push_back(std::move(seq));
    }
}

void no_close(const sequence&) {}

}  // namespace

void data::read_trndata(std::istream& in, const std::string& source) {
    (void)source;
    // Training data defines the ids: every map is emptied here, so ids from an earlier training
    // set no longer apply. Test and unlabelled data that are to use the new ids must be read after
    // this.
    mapcpstr2int& cps2i = renew(pcps2i);
    mapcpint2str& cpi2s = renew(pcpi2s);
    maplbstr2int& lbs2i = renew(plbs2i);
    maplbint2str& lbi2s = renew(plbi2s);
    maplbstr2int& keys = renew(plb2to1s2i);
    maplb2to1order& pairs = renew(plb2to1);
    dataset& ds = renew(ptrndata);

    read_sequences(
        in, ds,
        [&](const strtokenizer& tok, int, obsr& o) {
            // The last token is the label and those before it are cps. With empty maps, "len+0.5
            // cap B" gives cps (0, 0.5) and (1, 1.0) and label 0; a line of one token gives a
            // label without cps.
            const int last = tok.count_tokens() - 1;
            o.label = id_of(tok.token(last), lbs2i, lbi2s, 0);
            for (int i = 0; i < last; ++i) {
                const auto [name, value] = split_cp(tok.token(i));
                o.cps.push_back({id_of(name, cps2i, cpi2s, 0), value});
            }
            return true;
        },
        no_close);

    // A missing popt counts as order 1, so the order 2 branches below can use popt without a null
    // check.
    const int order = popt ? popt->order : 1;
    if (order == 2) {
        // The maps are new, so an id found for an earlier set means nothing.
        popt->lfo = -1;
        const auto it = lbs2i.find(popt->lfostr);
        if (it != lbs2i.end()) popt->lfo = it->second;
        // The substitute start label has to be entered before L is taken, or the pairs built below
        // would not cover it. It then counts in num_labels as well.
        if (popt->lfo < 0) id_of("#FOL#", lbs2i, lbi2s, 0);
        const int L = static_cast<int>(lbs2i.size());
        for (int i = 0; i < L; ++i)
            for (int j = 0; j < L; ++j) {
                // Every ordered pair gets an id, whether or not it occurs in the data: with L = 3
                // the ids run from 0 to 8 and the pair (2, 1) is 7. The second map leads from the
                // id back to the pair.
                keys.insert({label2order_key(i, j), i * L + j});
                pairs.insert({i * L + j, {i, j}});
            }
    }
    const int L = static_cast<int>(lbs2i.size());
    if (popt) {
        popt->num_labels = L;
        popt->num_cps = static_cast<int>(cps2i.size());
        popt->num_trnseqs = static_cast<int>(ds.size());
        if (order == 2) popt->num_2orderlabels = static_cast<int>(keys.size());
    }
    if (order == 2) {
        const int first = popt->lfo >= 0 ? popt->lfo : lbs2i.at("#FOL#");
        for (sequence& seq : ds)
            for (size_t p = 0; p < seq.size(); ++p) {
                // The first observation has no predecessor, so the start label takes that place.
                // With L = 3, start label 0 and labels 2, 1, the pair ids are 0 * 3 + 2 = 2 and 2
                // * 3 + 1 = 7.
                const int previous = p > 0 ? seq[p - 1].label : first;
                const auto key = keys.find(label2order_key(previous, seq[p].label));
                if (key == keys.end()) std::cout << "Error while lookup second-order labels!!!\n";
                else seq[p].label2order = key->second;
            }
    }
}

void data::read_tstdata(std::istream& in, const std::string& source) {
    // Existing maps are kept, because names known from training must keep their ids to match
    // features. New names are entered as well, which lets the writers print them later.
    mapcpstr2int& cps2i = pcps2i ? *pcps2i : renew(pcps2i);
    mapcpint2str& cpi2s = pcpi2s ? *pcpi2s : renew(pcpi2s);
    const maplbstr2int* lbs2i = plbs2i.get();
    dataset& ds = renew(ptstdata);
    tst_unknown_labels = 0;
    int first_unknown = 0;

    read_sequences(
        in, ds,
        [&](const strtokenizer& tok, int number, obsr& o) {
            const int last = tok.count_tokens() - 1;
            // Without a label map the iterator is a placeholder that must not be compared; the
            // test of lbs2i in the condition below comes first for that reason, and each label
            // then counts as unknown.
            const auto label = lbs2i ? lbs2i->find(tok.token(last)) : maplbstr2int::const_iterator();
            if (lbs2i && label != lbs2i->end()) {
                o.label = label->second;
            } else if (tst_unknown_labels++ == 0) {
                // The counter is compared before it is incremented, so this runs for the first
                // unknown label alone and gives the warning its line number.
                first_unknown = number;
            }
            for (int i = 0; i < last; ++i) {
                const auto [name, value] = split_cp(tok.token(i));
                o.cps.push_back({id_of(name, cps2i, cpi2s, kUnseenCpBase), value});
            }
            return true;
        },
        no_close);

    if (popt) popt->num_tstseqs = static_cast<int>(ds.size());
    if (tst_unknown_labels > 0)
        std::cerr << cformat("%s:%d: warning: %d test observations carry a label the model does not know; they "
                             "keep their places and are decoded but not scored\n",
                             source.c_str(), first_unknown, tst_unknown_labels);
}

void data::read_ulbdata(std::istream& in, const std::string& source) {
    (void)source;
    mapcpstr2int& cps2i = pcps2i ? *pcps2i : renew(pcps2i);
    mapcpint2str& cpi2s = pcpi2s ? *pcpi2s : renew(pcpi2s);
    dataset& ds = renew(pulbdata);
    read_sequences(
        in, ds,
        [&](const strtokenizer& tok, int, obsr& o) {
            // Unlabelled lines have no label column, so the last token is read as a cp too.
            for (int i = 0; i < tok.count_tokens(); ++i) {
                const auto [name, value] = split_cp(tok.token(i));
                o.cps.push_back({id_of(name, cps2i, cpi2s, kUnseenCpBase), value});
            }
            return true;
        },
        [](const sequence& seq) {
            std::cout << "finishing reading the current sequence with " << seq.size() << " observations.\n";
        });
    if (popt) popt->num_ulbseqs = static_cast<int>(ds.size());
}

namespace {

const std::string* name_of(const std::map<int, std::string>& map, int id) {
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

void write_cp_names(const obsr& o, const std::map<int, std::string>& cpi2s, std::ostream& out) {
    // A cp whose id has no name is left out without a placeholder, and values are not written:
    // "len+0.5" comes back as "len".
    for (const auto& cp : o.cps)
        if (const std::string* name = name_of(cpi2s, cp.first)) out << *name << " ";
}

}  // namespace

void obsr::display_trnobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                           std::ostream& out) const {
    write_cp_names(*this, cpi2s, out);
    if (const std::string* name = name_of(lbi2s, label)) out << *name;
}

void obsr::display_tstobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                           std::ostream& out, double pathval) const {
    write_cp_names(*this, cpi2s, out);
    // The columns are the cp names, then path value and entropy when n-best information exists,
    // then the data label and the model label.
    if (pnbestinfo) out << cformat("%f %f ", pathval, pnbestinfo->entropyval);
    // A negative or unnamed label leaves no gap in the line, so a reader cannot rely on a fixed
    // number of columns.
    if (label >= 0)
        if (const std::string* name = name_of(lbi2s, label)) out << *name << " ";
    if (model_label >= 0)
        if (const std::string* name = name_of(lbi2s, model_label)) out << *name;
}

void obsr::display_ulbobsr(const std::map<int, std::string>& cpi2s, const std::map<int, std::string>& lbi2s,
                           std::ostream& out) const {
    write_cp_names(*this, cpi2s, out);
    if (model_label >= 0)
        if (const std::string* name = name_of(lbi2s, model_label)) out << *name;
}

void data::write_tstdata(std::ostream& out) const {
    if (!ptstdata) return;
    // An empty map stands in for a missing one, so the lines are still written, without the names.
    static const std::map<int, std::string> none;
    const auto& cpi2s = pcpi2s ? *pcpi2s : none;
    const auto& lbi2s = plbi2s ? *plbi2s : none;
    for (const sequence& seq : *ptstdata) {
        // The path value belongs to the whole sequence: it is taken from the first observation and
        // repeated on each line that has n-best information. Without stored path values -1.0 is
        // shown.
        double pathval = -1.0;
        if (!seq.empty() && seq[0].pnbestinfo && !seq[0].pnbestinfo->pathvals.empty())
            pathval = seq[0].pnbestinfo->pathvals[0];
        for (const obsr& o : seq) {
            o.display_tstobsr(cpi2s, lbi2s, out, pathval);
            out << "\n";
        }
        // The blank line marks the end of the sequence, the same mark read_sequences looks for.
        out << "\n";
    }
}

void data::write_ulbdata(std::ostream& out) const {
    if (!pulbdata) return;
    static const std::map<int, std::string> none;
    const auto& cpi2s = pcpi2s ? *pcpi2s : none;
    const auto& lbi2s = plbi2s ? *plbi2s : none;
    for (const sequence& seq : *pulbdata) {
        for (const obsr& o : seq) {
            o.display_ulbobsr(cpi2s, lbi2s, out);
            out << "\n";
        }
        out << "\n";
    }
}

void data::cp_prune(dictionary* pdict) {
    if (!pdict) return;
    if (ptrndata)
        for (sequence& seq : *ptrndata)
            for (obsr& o : seq) {
                std::vector<std::pair<int, double>> kept;
                for (const auto& cp : o.cps) {
                    // The entry is looked up afresh for each cp because the loop erases as it
                    // goes. The first occurrence of an unchosen cp removes its dictionary entry;
                    // later occurrences find none and are dropped by the continue.
                    const auto entry = pdict->dict.find(cp.first);
                    if (entry == pdict->dict.end()) continue;
                    if (entry->second.chosen) kept.push_back(cp);
                    else pdict->dict.erase(entry);
                }
                o.cps = std::move(kept);
            }
    // The count is taken after the erasures and covers every remaining entry, including those that
    // no training observation mentions.
    if (popt) popt->num_cps = static_cast<int>(pdict->dict.size());
}
