// viterbi4sampling: one chain of the CRF-path sampler: the potentials of
// every position, computed once; per-position allowed labels; segment
// sampling by forward filtering and backward drawing (drand48); and the
// log-probability of a whole label sequence.
//
// Source layout: viterbi4sampling.cpp holds what both programs share; the
// potential set-up (apply*) and the draw dispatch (sample) are each
// build's own: viterbi4samplingDispatch.cpp for tessarin, and in
// src/sampler2 for tessarin2, which adds sample2order_new and printVi.
#pragma once

#include "common/ScoreMatrix.h"
#include "cnf/doublevector.h"
#include "cnf/viterbi.h"
#include "sampler/data4sampling.h"
#include "sampler/sparselib.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class viterbi4sampling : public viterbi {
public:
    // Exponentiated state potentials, one vector of S per position.
    std::vector<std::unique_ptr<doublevector>> arrVi;
    int m_bUseAllowSet = 0;      // non-zero: draws take only allowed states
    std::vector<int> mtrxAllow;  // seq_length x S, 1 where allowed; empty until sized
    int seq_length = 0;
    // Natural log of the sum of the potential products of all state paths
    // of ref_length positions; ref_length 0 while none is computed.
    double log_RefLSP = 0.0;
    int ref_length = 0;
    std::vector<std::vector<std::string>> m_allowed_labels;  // per position, no repeats
    int m_bAllowSetSorted = 0;   // 1 while mtrxAllow reflects m_allowed_labels

    viterbi4sampling() = default;

    void UseAllowedSet(int bUse) { m_bUseAllowSet = bUse; }
    // (Re)sizes the mask to len x S, zeroed; the next check rebuilds it.
    void setSequenceLength(int len);
    int setAllowedStates(int pos, std::vector<std::string> names) { return setAllowedStatesValue(pos, names, 1); }
    int setDisallowedStates(int pos, std::vector<std::string> names) {
        return setAllowedStatesValue(pos, names, 0);
    }
    // Adds (value 1) or removes (0) names in the position's list.
    int setAllowedStatesValue(int pos, const std::vector<std::string>& names, int value);
    // Rebuilds the mask from the lists when they changed. Second order: a
    // pair is allowed when its label is allowed at the position and its
    // previous label at the position before (before position 0: "#FOL#" or
    // the configured first label). A position without a list allows nothing.
    void CheckAllowSet();

    // Potentials of every sequence of the set (the facade passes one).
    void apply4Sampling(dataset& ds);
    void apply_1order4Sampling(const sequence& seq);
    void apply_2order4Sampling(const sequence& seq);

    // Redraws the states of positions start..end of seq given those outside
    // (model_label: label ids, or pair ids for order 2, which come back as
    // label ids). Range errors print a warning and change nothing.
    void sample(sequence4sampling& seq, int start, int end);
    // First order. A position where nothing can be drawn stops the draw
    // with a warning; the positions above it keep their new states.
    void sample1order_new(sequence4sampling& seq, int start, int end);
    // Second order. The segment grows by one position (its pair carries the
    // label at end); the forward pass ignores the masks. A failed draw
    // leaves every state of seq as it was.
    void sample2order(sequence4sampling& seq, int start, int end);
    // Second build, second order: positions start..end drawn from the
    // filtered pair states given the pair before and the pair after the
    // segment (so an inner segment keeps its last label); the last two
    // positions of the chain are drawn from their forward weights alone.
    // The masks are never applied. 1 after a full draw; 0 after a failed
    // one, which leaves seq as it was.
    int sample2order_new(sequence4sampling& seq, int start, int end);
    // Maximum-product variant (draws among the forward maxima).
    void sample_max(sequence4sampling& seq, int start, int end);
    // Normaliser of all state sequences of m positions (log space).
    void calc_ReferenceLSP(int m);
    // Log-probability of seq's states under the chain model; -infinity for
    // a forbidden transition or state. Computes the normaliser for seq's
    // length first when it has not been computed for that length.
    double calc_LSP(const sequence4sampling& seq);

    // Number of positions whose potentials were computed.
    int chain_length() const { return m_chainLength; }

    // Second build: posterior of position t0 by a scaled forward-backward
    // pass over the whole chain: per pair id, and per label over the pairs
    // of the second-order to first-order map (weights; `total` sums the
    // label weights). First order: the pairs are the labels themselves.
    struct Posterior {
        std::vector<double> pair;
        std::vector<double> label;
        double Z = 0.0;
        double total = 0.0;
    };
    Posterior posteriorAt(int t0) const;
    // The table of position t0: entries on out, the frame on frame.
    void printVi(int t0, std::ostream& out, std::ostream& frame) const;

    // Pair id that begins every second-order draw from position 0 when the
    // model has it; -1 when the model's own start pairs begin it.
    static constexpr int kStartPairId = 10302;
    int start_pair() const { return m_startPair; }

    // Second build, second order: forward table (length x P) and the lists
    // of pair states reached at the current and the previous position, with
    // membership marks.
    ScoreMatrix memoryN;
    std::vector<int> m, m0, mm;

private:
    // The range checks every draw starts with (after CheckAllowSet); false
    // after a warning.
    bool segment_ok(const sequence4sampling& seq, int start, int end);
    // Prints the set-up's first line, then computes the potentials of every
    // sequence of the set through this build's apply_1order4Sampling or
    // apply_2order4Sampling.
    void apply_each(dataset& ds);
    // The potentials of one sequence, without messages (the apply_* forms
    // add their build's messages and tables around them).
    void compute_1order_potentials(const sequence& seq);
    void compute_2order_potentials(const sequence& seq);
    // Second build: the start pair, the forward table and the lists.
    void prepare_2order_draws(int n);

    bool allowed(int i, int s, int S) const {
        return !m_bUseAllowSet ||
               (i < seq_length && mtrxAllow[static_cast<size_t>(i) * static_cast<size_t>(S) + static_cast<size_t>(s)]);
    }
    void grow_rows(int n);
    double scale_row(int i);
    // Current label of a pair id (the pair id itself when the map lacks it).
    int label_of_pair(int pair) const;
    void report_failed_draw(const sequence4sampling& seq, int start, int a, int i, double total, int h);

    int m_chainLength = 0;
    int m_startPair = -1;
    sparselib::CColMatrix<double> m_colMi;  // column form of sparseMi, for the backward draw
    std::vector<int> m_pairLabel;           // pair id -> current label id
    // Scratch of the draws, grown once and reused.
    std::vector<double> m_weights;
    std::vector<double> m_sums;  // first-order transition sums of one position
    std::vector<int> m_drawn;
    std::vector<std::pair<int, double>> m_candidates;
    std::vector<double> m_alpha;
    std::vector<double> m_nextAlpha;
};
