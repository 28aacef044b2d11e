/*
 * Loads a label model and draws label sequences from it for one protein, by one of two routes: a
 * gated model (model=2) is delegated to pCNF, while a CRF model runs on m_interval interleaved
 * chains. InitSampler has to succeed first, then Initialize, then the sampling calls; requireModel
 * and requireProtein enforce that order by throwing. In the CRF route residue i sits in chain i %
 * m_interval at chain position i / m_interval. Sample takes the labels outside the requested
 * segment as fixed context and overwrites those inside it. The option, data, dictionary and
 * feature objects are linked by raw pointers, so unload drops them together.
 */
#include "sampler/Vantrel.h"

#include "sampler/bCNFSampler.h"
#include "sampler/data4sampling.h"
#include "sampler/model4sampling.h"
#include "sampler/viterbi4sampling.h"

#include "cnf/cformat.h"
#include "cnf/dictionary.h"
#include "cnf/featuregen.h"
#include "cnf/option.h"
#include "cnf/sectionreader.h"
#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

Vantrel::Vantrel() = default;

// A load that returns -1 does not throw here. The reason stays in m_loadError, and requireModel
// puts it into the exception of the first later call that needs a model.
Vantrel::Vantrel(std::string modelDir, std::string optionFile, std::string templateFile) {
    InitSampler(std::move(modelDir), std::move(optionFile), std::move(templateFile));
}

Vantrel::~Vantrel() = default;

// Answers false while no options are loaded, so it can be asked at any time.
bool Vantrel::isGated() const { return m_pOpt && m_pOpt->model == 2; }

// Drops the loaded objects in the reverse order of their making, because the later ones were given
// raw pointers to the earlier ones. m_loadError is left alone, so the reason for a failed load
// outlives this call.
void Vantrel::unload() {
    pCNF.reset();
    m_arrVtb.clear();
    m_arrSequenceLength.clear();
    m_pFgen.reset();
    m_pDict.reset();
    m_pDt.reset();
    m_pOpt.reset();
    m_td = TaggedData();
    m_rvtd = RealValueTaggedData();
    m_interval = 1;
    m_pairIds.clear();
    m_obsScratch.clear();
}

// Returns -1 so that InitSampler can report and leave in one statement. Where m_pOpt is already
// set, unload() has to come first: requireModel takes a non-null m_pOpt as the sign of a loaded
// model.
int Vantrel::fail(const std::string& message, const std::string& reason) {
    // The reason reaches the user through loadError(): said once, not twice.
    if (message != reason) std::cerr << message << std::endl;
    m_loadError = reason;
    return -1;
}

void Vantrel::requireModel(const char* operation) const {
    if (m_pOpt) return;
    const std::string why = m_loadError.empty() ? "InitSampler has not loaded one" : m_loadError;
    throw FatalError(std::string("Vantrel::") + operation + ": no label model is loaded (" + why + ")");
}

// In the CRF route the number of chains must equal m_interval. If Initialize throws while building
// the second of three chains, m_arrVtb holds one entry and the draws are refused here instead of
// indexing past its end.
void Vantrel::requireProtein(const char* operation) const {
    requireModel(operation);
    const bool prepared = isGated() ? pCNF != nullptr
                                    : !m_arrVtb.empty() && static_cast<int>(m_arrVtb.size()) == m_interval;
    if (!prepared)
        throw FatalError(std::string("Vantrel::") + operation +
                         ": no protein is prepared for sampling (Initialize has not succeeded)");
}

// Replaces whatever model was loaded: the old one is dropped before the first check, so a failed
// load never leaves it in use. Files that cannot be opened and the option or template faults
// checked here give -1 with a reason in m_loadError; a model file that cannot be read throws
// FatalError.
int Vantrel::InitSampler(std::string modelDir, std::string optionFile, std::string templateFile) {
    unload();
    m_loadError.clear();
    if (modelDir.empty() || modelDir.back() != '/') modelDir += '/';
    const std::string optionPath = modelDir + optionFile;
    const std::string templatePath = modelDir + templateFile;

    std::ifstream optionIn = openInputFile(optionPath);
    if (!optionIn)
        return fail("cannot open the option file for reading", optionPath + ": cannot open the option file for reading");
    // The options stay in a local until they pass the checks below, so the early returns leave
    // m_pOpt null and the sampler counts as unloaded.
    auto opt = std::make_unique<option>(optionIn, modelDir);
    optionIn.close();
    // An option file emptied or overwritten sets nothing, and the defaults
    // would load the model as a first-order CRF: a second-order model read
    // so samples labels it does not hold. Such a file, or one that gives
    // text for a number or is cut inside a setting, fails as a missing one.
    if (opt->settings_read == 0) {
        const std::string reason = optionPath + ": holds no option setting (a \"key=value\" line such as \"order=2\")";
        return fail(reason, reason);
    }
    if (opt->bad_number_line != 0) {
        const std::string reason = tabledamage::refusal(optionPath, opt->bad_number_line,
                                                        tabledamage::quoted(opt->bad_number_setting) +
                                                            ": the value is not a number");
        return fail(reason, reason);
    }
    if (opt->cut_line != 0) {
        const std::string reason =
            tabledamage::refusal(optionPath, opt->cut_line,
                                 tabledamage::quoted(opt->cut_text) +
                                     " ends the file without a line end and sets nothing; the file is cut short");
        return fail(reason, reason);
    }
    // For a gated model only the options are kept. Its model file is read later by Initialize, and
    // the dictionary, feature and template members stay empty.
    if (opt->model == 2) {
        m_pOpt = std::move(opt);
        return 0;
    }

    const std::string modelPath = opt->model_dir + opt->model_file;
    std::ifstream modelIn = openInputFile(modelPath);
    if (!modelIn)
        return fail("cannot open the model file for reading", modelPath + ": cannot open the model file for reading");
    // The order matters: each constructor takes raw pointers to the objects made before it.
    m_pOpt = std::move(opt);
    m_pDt = std::make_unique<data4sampling>(m_pOpt.get());
    m_pDict = std::make_unique<dictionary>(m_pDt.get(), m_pOpt.get());
    m_pFgen = std::make_unique<featuregen>(m_pOpt.get(), m_pDict.get(), m_pDt.get());
    try {
        readModelFile(modelPath, modelIn);
    } catch (const FatalError&) {
        // The option file chose the reading: a damaged "model" value makes a
        // sound gated model file fail as a CRF one, so name the option file too.
        std::cerr << optionPath << ": model=" << m_pOpt->model << " has " << modelPath
                  << " read as a CRF model (model=2 reads a gated one)" << std::endl;
        unload();  // a broken model file leaves no half-loaded model behind
        throw;
    } catch (...) {
        unload();
        throw;
    }
    std::cout << std::endl;
    modelIn.close();

    // Both template readers take the same file; it is read once.
    std::ifstream templateIn = openInputFile(templatePath);
    if (!templateIn) {
        unload();
        return fail("failed to open " + templatePath + " for read!",
                    templatePath + ": cannot open the feature-template file for reading");
    }
    std::ostringstream text;
    text << templateIn.rdbuf();
    // Each reader consumes its stream, so each gets its own stream over the same text.
    std::istringstream binary(text.str());
    m_td.gen_template(binary);
    std::istringstream realValued(text.str());
    m_rvtd.gen_template(realValued, templatePath);
    if (m_rvtd.m_featureTemplates.empty()) {
        // Without templates no position yields a predicate: there is no chain to sample.
        unload();
        const std::string reason = templatePath + ": no feature template in the file";
        return fail(reason, reason);
    }
    // A template file cut short lacks templates whose predicates the model
    // weighs: they would never fire, and the labels would come from part of
    // the model. A predicate's name begins with its template's id ("#" first
    // for a B template).
    std::set<std::string> ids;
    for (const FEATURE_RV& t : m_rvtd.m_featureTemplates) ids.insert(t.id);
    std::set<std::string> lacking;
    // The id is the text between an optional "#" and the first ":". "#B01:c0:0:H" gives "B01" and
    // "U02:c0:0:A" gives "U02"; a name without a colon is passed over. The set keeps each missing
    // id once, in sorted order for the message.
    for (const auto& entry : *m_pDt->pcps2i) {
        const std::string& name = entry.first;
        const std::size_t from = !name.empty() && name[0] == '#' ? 1 : 0;
        const std::size_t colon = name.find(':', from);
        if (colon == std::string::npos) continue;
        const std::string id = name.substr(from, colon - from);
        if (!ids.count(id)) lacking.insert(id);
    }
    if (!lacking.empty()) {
        // The message below uses templatePath and modelPath, which are local copies and remain
        // valid after the options are dropped.
        unload();
        std::string names;
        for (const std::string& id : lacking) names += (names.empty() ? "" : ", ") + id;
        const std::string reason = templatePath + ": lacks the feature template" + (lacking.size() > 1 ? "s " : " ") +
                                   names + " that " + modelPath + " uses";
        return fail(reason, reason);
    }
    return 0;
}

// The calls share one reader, so they must follow the order of the sections in the file. With
// order=2 two more sections stand between the labels and the dictionary; a wrong order value would
// set the reader on the wrong section.
void Vantrel::readModelFile(const std::string& path, std::istream& in) {
    sectionreader reader(in, path);
    option& opt = *m_pOpt;
    std::cerr << "reading context predicate map from file:" << opt.model_file << "\n";
    m_pDt->read_cp_map(reader);
    std::cerr << "reading " << opt.num_cps << " context predicate mappings completed.\n\n";
    m_pDt->read_lb_map(reader);
    std::cerr << "reading " << opt.num_labels << " label mappings completed.\n\n";
    if (opt.order == 2) {
        std::cerr << "reading second-order label map ...\n";
        m_pDt->read_2order_lb_map(reader);
        std::cerr << "reading second-order label map completed.\n\n";
        std::cerr << "reading second-order to first-order label map ...\n";
        m_pDt->read_2to1_lb_map(reader);
        std::cerr << "reading second-order to first-order label map completed.\n\n";
        // The pair table is built from the label maps just read, so it cannot be made earlier.
        indexLabelPairs();
    }
    m_pDict->read_dict(reader);
    std::cerr << "reading " << opt.num_cps << " context predicates completed.\n\n";
    m_pFgen->read_features(reader);
    std::cerr << "reading " << opt.num_features << " CRF features completed.\n\n";
}

// Prepares a protein from a pretag file. The CRF route builds one chain for each idx below
// interval, all from the same file. It returns -1 for an invalid interval or when GenTagged_rv
// reports failure, and throws when the file does not match the protein; after a throw
// requireProtein refuses the draws until a later call succeeds.
int Vantrel::Initialize(std::string sequence, std::string ss, std::string pretagFile, int interval,
                        int exitOnMismatch) {
    requireModel("Initialize");
    const option& opt = *m_pOpt;
    std::cerr << "Model=" << opt.model << "; " << opt.cnf_label_file << "; " << opt.model_file << std::endl;
    entropies.assign(sequence.size(), 1.0);

    if (isGated()) {
        // The old sampler goes first and the new one is stored only after the length check, so a
        // throw in between leaves pCNF null and no draw can use the former protein.
        pCNF.reset();
        auto sampler = std::make_unique<bCNFSampler>();
        sampler->Initialize4Sampler(opt.model_dir + opt.model_file, opt.model_dir + opt.cnf_label_file, pretagFile,
                                    opt.order);
        // Every later draw reads one pretag row per residue.
        if (static_cast<std::size_t>(sampler->seq_length) != sequence.size())
            throw PretagLengthMismatch(sampler->seq_length);
        pCNF = std::move(sampler);
        return 0;
    }

    // The interval serves as divisor and modulus below, so it has to be at least 1. On this return
    // m_interval and the chains of an earlier call are untouched.
    if (interval < 1) {
        std::cerr << "WARNING: In viterbi4sampling::sample, interval (" << interval << ") is invalid!" << std::endl;
        return -1;
    }
    m_interval = interval;
    m_arrVtb.clear();
    m_arrSequenceLength.clear();
    const int n = static_cast<int>(sequence.size());
    for (int idx = 0; idx < interval; ++idx) {
        std::vector<std::string> lines;
        if (m_rvtd.GenTagged_rv(pretagFile, lines, 0, interval, idx) == -1) return -1;
        // The result is a code: -1 for a differing length, -2 for a file without a sequence, and a
        // positive number for the position of a difference.
        const int difference = m_rvtd.compareAASS(sequence, ss, 0);
        if (difference == -1) throw PretagLengthMismatch(m_rvtd.recordedLength(0));
        if (difference == -2)
            throw FatalError(
                "###Vantrel does not detect any protein sequence and secondary structure in the pretag file!!\n" +
                pretagFile + ": no sequence in the file");
        if (difference > 0) {
            const std::string message =
                "###protein and secondary sequence differs from the pretag at position: " + std::to_string(difference) +
                "!!";
            if (exitOnMismatch) throw FatalError(message);
            // Without exitOnMismatch the difference is only reported, and the chain is still built
            // from the pretag lines. The comparison sits inside the loop, so the message appears
            // once for each chain.
            std::cerr << message << std::endl;
        }
        std::cerr << "reading unlabeled data from the memory......\n";
        // Counts the residues idx, idx + interval and so on below n, rounding up. With n = 10 and
        // interval = 3 the chains expect 4, 3 and 3 positions, 10 in all. An idx at or past n has
        // no residue and expects 0.
        const int expected = idx < n ? (n - idx + interval - 1) / interval : 0;
        addChain(lines, pretagFile, idx, expected, true);
    }
    return 0;
}

// Prepares a single chain straight from the sequence and structure through the binary templates in
// m_td, with no pretag file. The interval goes back to 1, so chain positions and residue positions
// are the same.
int Vantrel::Initialize(std::string sequence, std::string ss) {
    requireModel("Initialize");
    if (isGated()) {
        std::cerr << "Vantrel::Initialize: the gated model reads its protein from a pretag file" << std::endl;
        return -1;
    }
    m_interval = 1;
    m_arrVtb.clear();
    m_arrSequenceLength.clear();
    std::vector<std::string> lines;
    if (m_td.GenTagged(sequence, ss, lines) != 0) return -1;
    addChain(lines, "the sequence", 0, static_cast<int>(sequence.size()), false);
    return 0;
}

// Turns the lines of one chain into a prepared viterbi4sampling. The data object is shared between
// chains and takes new lines on each call, so a chain must be fully set up before the next one is
// read. The chain is stored last, which keeps a failed one out of m_arrVtb.
void Vantrel::addChain(const std::vector<std::string>& lines, const std::string& source, int chainIndex,
                       int expected, bool verbose) {
    m_pDt->read_ulbdata(lines);
    // A negative length counts as 0, so a chain without residues agrees with an expected length of
    // 0.
    const int read = std::max(m_pDt->getSampleSequenceLength(0), 0);
    // The reader ends a sequence at every empty line, so a position where no
    // template fires would cut the chain short and shift what follows.
    if (read != expected)
        throw FatalError(cformat("%s: chain %d has %d observations for %d positions (a position where no feature "
                                 "template fires splits the chain)",
                                 source.c_str(), chainIndex, read, expected));

    auto chain = std::make_unique<viterbi4sampling>();
    if (verbose)
        std::cerr << "****$**********" << static_cast<const void*>(m_pOpt.get()) << ","
                  << static_cast<const void*>(m_pDt.get()) << "," << static_cast<const void*>(m_pDict.get()) << ","
                  << static_cast<const void*>(m_pFgen.get()) << ",," << static_cast<const void*>(chain.get())
                  << std::endl;
    {
        // The setup object is needed just to fill the chain and ends with this block; the chain
        // itself is owned separately and lives on.
        model4sampling setup(m_pOpt.get(), m_pDt.get(), m_pDict.get(), m_pFgen.get(), nullptr, chain.get(), nullptr);
        if (verbose) std::cerr << "predicting for unlabeled data ...\n";
        setup.apply4Sampling();
    }
    // Features far outside their range (a value of 1e300 in the pretag file)
    // overflow the exponentiated potentials; no draw could then be made.
    // A model whose options leave the potentials unprepared has none to check.
    for (int i = 0; i < read && static_cast<std::size_t>(i) < chain->arrVi.size(); ++i) {
        if (!chain->arrVi[static_cast<std::size_t>(i)]) continue;
        const doublevector& v = *chain->arrVi[static_cast<std::size_t>(i)];
        // One label above 0 is enough for a draw: potentials 0, 0 and 0.3 pass, while 0, 0 and 0
        // throw after the loop. A NaN or infinite value throws at once.
        bool positive = false;
        for (int k = 0; k < v.size(); ++k) {
            if (!std::isfinite(v[k]))
                throw FatalError(cformat("%s: chain %d, position %d: the features give a label potential that is "
                                         "not a finite number",
                                         source.c_str(), chainIndex, i + 1));
            positive = positive || v[k] > 0;
        }
        if (!positive)
            throw FatalError(cformat("%s: chain %d, position %d: the features give every label a potential of 0",
                                     source.c_str(), chainIndex, i + 1));
    }
    // The two vectors grow together, so index k means the same chain in both.
    m_arrVtb.push_back(std::move(chain));
    m_arrSequenceLength.push_back(read);
    if (verbose) std::cerr << "getSampleSequenceLength=" << read << "\n";
}

void Vantrel::UseAllowedSet(int bUse) {
    requireProtein("UseAllowedSet");
    if (isGated()) {
        pCNF->UseAllowedSet(bUse);
        return;
    }
    for (auto& chain : m_arrVtb) chain->UseAllowedSet(bUse);
}

// Takes the length of the whole protein and shares it out among the chains; the first len %
// m_interval chains get one more. With len = 10 and three chains they get 4, 3 and 3, the same
// split Initialize expects.
void Vantrel::setSequenceLength(int len) {
    requireProtein("setSequenceLength");
    if (isGated()) {
        // With a gated model m_interval is still the 1 set by unload(), so the division leaves len
        // unchanged.
        pCNF->setSequenceLength(len / m_interval);
        return;
    }
    for (int idx = 0; idx < m_interval; ++idx)
        m_arrVtb[static_cast<std::size_t>(idx)]->setSequenceLength(len / m_interval + (idx < len % m_interval ? 1 : 0));
}

// Maps a residue position to its chain: with three chains, pos 7 is position 2 of chain 1.
// Negative positions are ignored, since in C++ -1 % 3 is -1 and would index outside m_arrVtb.
void Vantrel::setAllowedStates(int pos, std::vector<std::string> labels) {
    requireProtein("setAllowedStates");
    if (pos < 0) return;
    if (isGated()) pCNF->setAllowedStates(pos / m_interval, labels);
    else m_arrVtb[static_cast<std::size_t>(pos % m_interval)]->setAllowedStates(pos / m_interval, std::move(labels));
}

// Uses the same mapping of pos as setAllowedStates, and ignores negative positions in the same
// way.
void Vantrel::setDisallowedStates(int pos, std::vector<std::string> labels) {
    requireProtein("setDisallowedStates");
    if (pos < 0) return;
    if (isGated()) pCNF->setDisallowedStates(pos / m_interval, labels);
    else m_arrVtb[static_cast<std::size_t>(pos % m_interval)]->setDisallowedStates(pos / m_interval, std::move(labels));
}

std::string Vantrel::labelBeforeFirst() const {
    // The chains key their first pairs with the configured first label, or
    // with the pseudo-label "#FOL#" of a model trained without one.
    const int id = m_arrVtb.empty() ? -1 : m_arrVtb.front()->label_before_first();
    // A negative id, or one without a name in the map, gives an empty string here and so falls
    // back to "#FOL#".
    const std::string name = id >= 0 ? int_2_str(*m_pDt->plbi2s, id) : std::string();
    return name.empty() ? "#FOL#" : name;
}

// Throws for an unknown name instead of passing on -1, which sampleChain uses to mark an
// observation without a label.
int Vantrel::labelId(const std::string& name) const {
    const int id = str_2_int(*m_pDt->plbs2i, name);
    if (id < 0) throw FatalError("ERROR: Missing first-order dictionary entry(i) for " + name);
    return id;
}

// Builds a flat L by L table from the text keys "a-b", with the previous label as row and the
// current one as column, so pairId needs no key string for its look-up. With L = 8 the key "2-5"
// fills slot 2 * 8 + 5 = 21. Slots that stay -1 are pairs the model does not hold.
void Vantrel::indexLabelPairs() {
    const std::size_t L = m_pDt->plbs2i ? m_pDt->plbs2i->size() : 0;
    m_pairIds.assign(L * L, -1);
    if (!m_pDt->plb2to1s2i) return;
    for (const auto& [key, id] : *m_pDt->plb2to1s2i) {
        std::size_t read = 0;
        const long a = leadingLong(key, &read);
        // read is the number of characters the first number took, so the next one must be the
        // dash; a key of another form is skipped.
        if (read >= key.size() || key[read] != '-') continue;
        const long b = leadingLong(std::string_view(key).substr(read + 1));
        // The range check keeps the slot inside the table whatever numbers the key holds.
        if (a >= 0 && b >= 0 && static_cast<std::size_t>(a) < L && static_cast<std::size_t>(b) < L)
            m_pairIds[static_cast<std::size_t>(a) * L + static_cast<std::size_t>(b)] = id;
    }
}

// Gives the second-order id of two neighbouring labels. Both names must be in the first-order map,
// including the one labelBeforeFirst supplies at the start of a chain, and their pair must be in
// the table; otherwise it throws.
int Vantrel::pairId(const std::string& previous, const std::string& name) const {
    const int current = labelId(name);
    const int before = str_2_int(*m_pDt->plbs2i, previous);
    if (before < 0) throw FatalError("ERROR: Missing first-order dictionary entry(i-1) for " + previous);
    const std::size_t L = m_pDt->plbs2i->size();
    const std::size_t slot = static_cast<std::size_t>(before) * L + static_cast<std::size_t>(current);
    // The table is empty unless the model was loaded with order=2, so the slot is checked against
    // its size and then counts as a missing pair.
    const int pair = slot < m_pairIds.size() ? m_pairIds[slot] : -1;
    if (pair < 0) throw FatalError("ERROR: Missing dictionary entry for " + cformat("%d-%d", before, current));
    return pair;
}

// Redraws residues from start to end, both included, where end = -1 means the end of the chain.
// The labels vector is input and output: names outside the segment condition the draw, those
// inside are replaced. Without nSampleAllInterval just the chain that holds start is drawn, and
// residues of the other chains keep their labels.
void Vantrel::Sample(std::vector<std::string>& labels, int start, int end, int nSampleAllInterval) {
    requireProtein("Sample");
    if (isGated()) {
        pCNF->sample(labels, start, end);
        return;
    }
    if (start < 0) start = 0;
    const int first = start % m_interval;
    const int last = nSampleAllInterval ? first + m_interval - 1 : first;
    // Visits each chain once, beginning with the one that holds start, and moves start along so
    // that it falls on the chain being drawn. With three chains and start = 4, chains 1, 2 and 0
    // are drawn from residues 4, 5 and 6.
    for (int c = first; c <= last; ++c) {
        sampleChain(labels, c % m_interval, start, end);
        if (nSampleAllInterval) ++start;
    }
}

// Puts the labels outside the segment into the observations as ids, lets the chain draw the
// positions js to je, and writes the drawn names back to their residues. A chain without positions
// is left alone.
void Vantrel::sampleChain(std::vector<std::string>& labels, int k, int start, int end) {
    const int m = m_interval;
    const int n = m_arrSequenceLength[static_cast<std::size_t>(k)];
    viterbi4sampling& chain = *m_arrVtb[static_cast<std::size_t>(k)];
    if (n < 1) return;

    // The segment in chain positions: those whose sequence position k + j * m
    // lies in [start, end] (with one chain, j = i).
    int js = start >= k ? (start - k + m - 1) / m : 0;
    int je = (end == -1) ? n - 1 : (end >= k ? (end - k) / m : -1);
    // After the clamps the segment lies inside the chain and holds at least one position: a start
    // past the chain's end moves to the last position, and an end before the start becomes the
    // start.
    if (js >= n) js = n - 1;
    if (je >= n) je = n - 1;
    if (je < js) je = js;
    // The highest residue this chain touches is k + (n - 1) * m, which is below m * n because k is
    // below m. Entries added here are empty strings, and a longer vector is not cut.
    const std::size_t need = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    if (labels.size() < need) labels.resize(need);

    if (m_obsScratch.size() <= static_cast<std::size_t>(k)) m_obsScratch.resize(static_cast<std::size_t>(k) + 1);
    sequence4sampling& obs = m_obsScratch[static_cast<std::size_t>(k)];
    obs.resize(static_cast<std::size_t>(n));
    // The scratch observations are reused between draws, so ids left from the last one must be
    // wiped.
    for (obsr4sampling& o : obs) o.label = o.label2order = o.model_label = -1;
    const bool second = m_pOpt->order == 2;
    for (int j = 0; j < n; ++j) {
        if (j >= js && j <= je) continue;
        const std::size_t i = static_cast<std::size_t>(k) + static_cast<std::size_t>(j) * static_cast<std::size_t>(m);
        // These names must be known to the model, or the look-up throws. In a second-order model
        // the position just after the segment is paired with the label standing at je before the
        // draw, so that name must be known too.
        obs[static_cast<std::size_t>(j)].model_label =
            second ? pairId(j == 0 ? labelBeforeFirst() : labels[i - static_cast<std::size_t>(m)], labels[i])
                   : labelId(labels[i]);
    }

    if (m_bUseMaximumViterbi) chain.sample_max(obs, js, je);
    else chain.sample(obs, js, je);

    // A position the chain could not draw keeps its label (it would
    // otherwise come back as the blank name of an unset state).
    const maplbint2str& names = *m_pDt->plbi2s;
    for (int j = js; j <= je; ++j) {
        // Drawn values are looked up as first-order label ids, whereas the fixed positions of a
        // second-order model were given pair ids above.
        const int id = obs[static_cast<std::size_t>(j)].model_label;
        const auto it = id >= 0 ? names.find(id) : names.end();
        if (it == names.end()) continue;
        labels[static_cast<std::size_t>(k) + static_cast<std::size_t>(j) * static_cast<std::size_t>(m)] = it->second;
    }
}

// Redraws one randomly placed segment and returns its inclusive bounds. A length below 1, or not
// below the number of labels, takes the whole range, which also keeps the modulus above zero. With
// empty labels the end is -1, which sampleChain reads as the chain's end.
std::pair<int, int> Vantrel::Sample(std::vector<std::string>& labels, int length) {
    const int n = static_cast<int>(labels.size());
    int start = 0;
    int end = n - 1;
    if (length >= 1 && length < n) {
        start = std::rand() % (n - length);
        end = start + length - 1;
    }
    Sample(labels, start, end, 0);
    return {start, end};
}

// Starts from no labels at all, which works because the segment covers the whole chain and no
// fixed context is looked up. In the CRF route this draws chain 0, which is the whole protein when
// the interval is 1.
std::vector<std::string> Vantrel::Sample() {
    std::vector<std::string> labels;
    Sample(labels, 0, -1, 0);
    return labels;
}

double Vantrel::calc_LSP(std::vector<std::string> labels) {
    requireModel("calc_LSP");
    if (isGated() || m_pOpt->order != 2) return 0.0;
    requireProtein("calc_LSP");
    if (labels.empty()) return 0.0;
    const std::size_t m = static_cast<std::size_t>(m_interval);
    // Rounds up to the number of residues in chain 0: 10 labels with an interval of 3 give 4
    // observations, for residues 0, 3, 6 and 9.
    sequence4sampling obs((labels.size() + m - 1) / m);
    for (std::size_t j = 0; j < obs.size(); ++j) {
        const std::size_t i = j * m;
        obs[j].model_label = pairId(j == 0 ? labelBeforeFirst() : labels[i - m], labels[i]);
    }
    return m_arrVtb.front()->calc_LSP(obs);
}

// For a gated model this returns before the protein check, so it can be called with none prepared.
void Vantrel::InitLSP() {
    requireModel("InitLSP");
    if (isGated()) return;
    requireProtein("InitLSP");
    const int n = m_pDt->getSampleSequenceLength(0);
    std::cerr << n << std::endl;
    m_arrVtb.front()->calc_ReferenceLSP(n);
    std::cerr << "REFERENCE LSP COMPUTING: Length: " << n << std::endl;
}

// Prints a table comparing two labellings position by position, with first as the manual one and
// second as the model's. Names not in labels are not counted. If a name occurs twice in labels,
// its counts go to the later index.
void Vantrel::evaluate(const std::vector<std::string>& first, const std::vector<std::string>& second,
                       const std::vector<std::string>& labels) const {
    std::map<std::string, int> index;
    std::map<int, std::string> name;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        index[labels[k]] = static_cast<int>(k);
        name[static_cast<int>(k)] = labels[k];
    }
    const int L = static_cast<int>(labels.size());
    std::vector<int> manual(labels.size(), 0), model(labels.size(), 0), match(labels.size(), 0);
    for (std::size_t i = 0; i < first.size(); ++i) {
        const int a = str_2_int(index, first[i]);
        // When second is shorter, the remaining positions count as manual labels without a model
        // label, which lowers recall but not precision.
        const int b = i < second.size() ? str_2_int(index, second[i]) : -1;
        if (a >= 0 && a < L) ++manual[static_cast<std::size_t>(a)];
        if (b >= 0 && b < L) ++model[static_cast<std::size_t>(b)];
        if (a >= 0 && a < L && a == b) ++match[static_cast<std::size_t>(a)];
    }
    // The harmonic mean of precision and recall, with 0 in place of a division by zero: 0.5 and
    // 1.0 give 0.67.
    auto f1 = [](double p, double r) { return p + r > 0 ? 2 * p * r / (p + r) : 0.0; };
    std::printf("\tLabel-based performance evaluation:\n");
    std::printf("\t\tLabel\tManual\tModel\tMatch\tPre.(%%)\tRec.(%%)\tF1-Measure(%%)\n");
    std::puts("\t\t-----\t------\t-----\t-----\t-------\t-------\t-------------");
    double sumPrecision = 0, sumRecall = 0;
    int withManual = 0, totalManual = 0, totalModel = 0, totalMatch = 0;
    for (int k = 0; k < L; ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        const double p = model[u] > 0 ? static_cast<double>(match[u]) / model[u] : 0.0;
        const double r = manual[u] > 0 ? static_cast<double>(match[u]) / manual[u] : 0.0;
        if (model[u] > 0) sumPrecision += p;
        if (manual[u] > 0) {
            sumRecall += r;
            ++withManual;
        }
        totalManual += manual[u];
        totalModel += model[u];
        totalMatch += match[u];
        // A label with an empty name is printed as its index.
        const std::string label = int_2_str(name, k).empty() ? std::to_string(k) : int_2_str(name, k);
        std::printf("\t\t%s\t%d\t%d\t%d\t%6.2f\t%6.2f\t%6.2f\n", label.c_str(), manual[u], model[u], match[u],
                    p * 100, r * 100, f1(p, r) * 100);
    }
    std::puts("\t\t-----\t------\t-----\t-----\t-------\t-------\t-------------");
    // Avg1 weighs labels equally and divides both sums by the number of labels that occur in
    // first. A label found only in second has no match and adds 0 to the precision sum.
    const double avgP = withManual > 0 ? sumPrecision / withManual : 0.0;
    const double avgR = withManual > 0 ? sumRecall / withManual : 0.0;
    std::printf("\t\tAvg1.\t\t\t\t%6.2f\t%6.2f\t%6.2f\n", avgP * 100, avgR * 100, f1(avgP, avgR) * 100);
    // Avg2 pools the counts, so frequent labels weigh more. If 8 of 10 model labels match for one
    // label and 1 of 1 for another, the pooled precision is 9 / 11 = 0.82, where Avg1 has 0.90.
    const double pooledP = totalModel > 0 ? static_cast<double>(totalMatch) / totalModel : 0.0;
    const double pooledR = totalManual > 0 ? static_cast<double>(totalMatch) / totalManual : 0.0;
    std::printf("\t\tAvg2.\t%d\t%d\t%d\t%6.2f\t%6.2f\t%6.2f\n\n", totalManual, totalModel, totalMatch,
                pooledP * 100, pooledR * 100, f1(pooledP, pooledR) * 100);
    // Without the flush the table could stay in the buffer and appear after later messages on
    // standard error.
    std::fflush(stdout);
}

// A missing name gives -1, which callers test for; find() leaves the map unchanged, where
// operator[] would insert an entry.
int Vantrel::str_2_int(const std::map<std::string, int>& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? -1 : it->second;
}

std::string Vantrel::int_2_str(const std::map<int, std::string>& map, int id) {
    const auto it = map.find(id);
    return it == map.end() ? std::string() : it->second;
}
