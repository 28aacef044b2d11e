// Vantrel: the sampler facade through which the folding search loads a
// label model, prepares it for one protein, restricts the labels each
// position may take, redraws label segments and scores label sequences.
// Two engines stand behind it, chosen by the CNF option `model`: the gated
// CNF sampler (2) and the CRF path (anything else), which splits a protein
// into `m_interval` interleaved chains (position p: chain p mod m_interval,
// chain position p / m_interval; the folding search uses one chain).
//
// Source layout: Vantrel.cpp holds what both programs share; printVi lives
// with each build's sampler units: VantrelPrintVi.cpp (prints nothing) for
// tessarin, sampler2/PosteriorTable.cpp for tessarin2.
#pragma once

#include "common/FatalError.h"
#include "sampler/RealValueTaggedData.h"
#include "sampler/TaggedData.h"
#include "sampler/data4sampling.h"

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class option;
class dictionary;
class featuregen;
class viterbi4sampling;
class bCNFSampler;

// The residue count of a protein differs from its pretag file's: what() is
// the facade's message; pretagResidues is the count the file holds.
class PretagLengthMismatch : public FatalError {
public:
    explicit PretagLengthMismatch(int residues)
        : FatalError("###string lengths are different with pretag!!"), pretagResidues(residues) {}
    int pretagResidues;
};

class Vantrel {
public:
    // An empty facade: no model loaded, interval 1.
    Vantrel();
    // The empty facade, then InitSampler (its result is not kept).
    Vantrel(std::string modelDir, std::string optionFile, std::string templateFile);
    ~Vantrel();
    Vantrel(const Vantrel&) = delete;
    Vantrel& operator=(const Vantrel&) = delete;

    // Loads the option file modelDir/optionFile and, outside the gated
    // model, the CRF model file it names and the feature templates of
    // modelDir/templateFile. 0, or -1 after one line on standard error when
    // a file cannot be opened, the option file sets no option or gives text
    // for a number, or the template file holds no template or lacks one whose
    // predicates the model file holds; the facade then holds no model and
    // loadError() says why, naming the file.
    int InitSampler(std::string modelDir, std::string optionFile, std::string templateFile);
    // Prepares sampling for one protein from its pretag file (gated model:
    // numeric layout; CRF path: tagged layout, one chain per interval).
    // A residue count that differs from the pretag file ends the run with
    // PretagLengthMismatch; on the CRF path a
    // residue or secondary-structure difference is reported, and ends the
    // run only when exitOnMismatch is non-zero. 0, or -1 for an interval
    // below 1. Without a loaded model: FatalError.
    int Initialize(std::string sequence, std::string ss, std::string pretagFile, int interval, int exitOnMismatch);
    // CRF path only: one chain from the binary templates over the sequence
    // and secondary structure, without a pretag file.
    int Initialize(std::string sequence, std::string ss);

    // Switches the allowed-label restriction on (1) or off for later draws.
    void UseAllowedSet(int bUse);
    // Sizes the allowed-label tables for a protein of len positions.
    void setSequenceLength(int len);
    // Adds labels to (removes them from) the allowed set of position pos;
    // repeats are not added twice; successive calls accumulate.
    void setAllowedStates(int pos, std::vector<std::string> labels);
    void setDisallowedStates(int pos, std::vector<std::string> labels);

    // Redraws labels[start..end] in place, conditioned on the labels
    // outside, which stay unchanged. CRF path: a negative start is 0, an end
    // of -1 or past the chain is its last position, and with
    // nSampleAllInterval the segment is drawn on every interval chain.
    void Sample(std::vector<std::string>& labels, int start, int end, int nSampleAllInterval);
    // Redraws a window of the given length at a start drawn with rand();
    // returns (start, end).
    std::pair<int, int> Sample(std::vector<std::string>& labels, int length);
    // Draws a whole label sequence (CRF path: the first chain).
    std::vector<std::string> Sample();

    // Log score of a label path: 0 on the gated model and for CRF orders
    // other than 2; a label the model lacks ends the run.
    double calc_LSP(std::vector<std::string> labels);
    // CRF path: the first chain's normaliser for its whole length.
    void InitLSP();
    // Label-based accuracy report of second against first on standard output.
    void evaluate(const std::vector<std::string>& first, const std::vector<std::string>& second,
                  const std::vector<std::string>& labels) const;
    // Second build: the posterior label probabilities of position pos
    // (counted from 0; one outside the chain is fatal). The first build
    // prints nothing.
    void printVi(int pos);

    static int str_2_int(const std::map<std::string, int>& map, const std::string& name);
    static std::string int_2_str(const std::map<int, std::string>& map, int id);

    // Whether InitSampler has loaded a model, and which engine it chose.
    bool hasModel() const { return m_pOpt != nullptr; }
    bool isGated() const;
    // Why the last InitSampler failed, naming the file; empty otherwise.
    const std::string& loadError() const { return m_loadError; }

    // One entry per residue, 1.0 after Initialize.
    std::vector<double> entropies;
    std::unique_ptr<option> m_pOpt;
    std::unique_ptr<data4sampling> m_pDt;   // CRF path: maps and unlabelled data
    std::unique_ptr<dictionary> m_pDict;    // CRF path
    std::unique_ptr<featuregen> m_pFgen;    // CRF path
    std::vector<std::unique_ptr<viterbi4sampling>> m_arrVtb;  // CRF path: one per interval chain
    TaggedData m_td;                        // binary templates
    RealValueTaggedData m_rvtd;             // pretag reader and real-valued templates
    std::unique_ptr<bCNFSampler> pCNF;      // gated path, created by Initialize
    std::vector<std::string> m_native_labels;
    std::vector<int> m_arrSequenceLength;   // CRF path: positions of each chain
    int m_bUseMaximumViterbi = 0;           // CRF path: non-zero draws the maximum (sample_max)
    int m_interval = 1;

private:
    // Throws FatalError naming the operation unless a model is loaded, or
    // unless a protein is prepared for sampling.
    void requireModel(const char* operation) const;
    void requireProtein(const char* operation) const;
    void unload();
    int fail(const std::string& message, const std::string& reason);
    // Reads the CRF model file's sections into the data, dictionary and
    // feature generator.
    void readModelFile(const std::string& path, std::istream& in);
    // Builds one chain over the feature lines and appends it; source names
    // the lines' origin and expected is the number of positions they cover.
    void addChain(const std::vector<std::string>& lines, const std::string& source, int chainIndex, int expected,
                  bool verbose);
    // The label id of a fixed label, or the second-order id of the pair it
    // forms with previous; ends the run when a map lacks either.
    int labelId(const std::string& name) const;
    int pairId(const std::string& previous, const std::string& name) const;
    // Name of the label before the first position of a second-order chain.
    std::string labelBeforeFirst() const;
    void sampleChain(std::vector<std::string>& labels, int chain, int start, int end);
    // Fills m_pairIds from the second-order to first-order map.
    void indexLabelPairs();

    std::string m_loadError;
    // Pair id of (previous, current) label ids at previous * L + current, -1
    // where the model has no such pair: a move looks pairs up without
    // building their "a-b" key text.
    std::vector<int> m_pairIds;
    // Observations of each chain, reused from draw to draw.
    std::vector<sequence4sampling> m_obsScratch;
};
