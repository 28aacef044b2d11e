// bCNFSampler: the gated conditional neural field sampler (CNF option model 2).
// A first-order CNF with one layer of logistic gates; orders 2 and 3 widen
// the state to the last two or three labels so the label file can forbid
// label pairs or triples. It loads the weight, label and numeric pretag files
// of one protein and redraws label segments conditioned on their neighbours.
//
// tessarin2's version (src/sampler2) serves orders 2 and 4 instead: pair
// states with transition weights per pair state, state potentials per pair
// state and, for order 4, a second layer of gates between the window
// features and the gates.
//
// Source layout (tessarin2 links its own versions of the first three units
// in their place, so keep these members in them):
//   bCNFSamplerModel.cpp   Initialize4Sampler, ComputeVi4Sampling, SEQUENCE::ComputeGates
//   bCNFSamplerSample.cpp  sample (dispatch by order)
//   bCNFSampler2order.cpp  sample2order
//   bCNFSampler.cpp        construction, weights and gates, label maps, LoadSamplerData, SetSeed
//   bCNFSamplerAllowed.cpp allowed-label lists and the allowed-state table
//   bCNFSamplerSegment.cpp sample1order, sample3order and the segment checks
// and tessarin2 alone:
//   sampler2/GatedSecondOrderModel.cpp   its loading, gates and state potentials
//   sampler2/GatedSecondOrderSample.cpp  its dispatch and sample2order_new
//   sampler2/PosteriorTable.cpp          printVi and SEQUENCE::printMargin
#pragma once

#include "sampler/SEQUENCE.h"
#include "sampler/sparselib.h"

#include "common/ScoreMatrix.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef std::map<std::string, int> mapStr2Int;

struct LabelFileHead;
struct WeightFileHeader;

class bCNFSampler {
public:
    bCNFSampler() = default;
    ~bCNFSampler();

    bCNFSampler(const bCNFSampler&) = delete;
    bCNFSampler& operator=(const bCNFSampler&) = delete;

    // Loads the weight file, the label file (names and allowed-transition
    // flags) and the protein's numeric pretag form, builds the valid states
    // and transitions and the per-position state factors. Bad input ends the
    // run with a FatalError naming the file.
    void Initialize4Sampler(const std::string& strModelFile, const std::string& strLabelFile,
                            const std::string& strDataFile, int order);
    void LoadSamplerData(const std::string& strDataFile);
    // Per-valid-state factor table arrVi and the sampling scratch arrays.
    void ComputeVi4Sampling();

    // Transition weight from leftState's label (-1: sequence start) to currLabel.
    Score GetWeightT(int leftState, int currLabel) const {
        return weights[static_cast<std::size_t>(currLabel + num_labels * (leftState + 1))];
    }
    static Score Gate(Score x);
    Score GetGateOutput(int gate, const Score* features) const;
    // Second build, orders 2 and 4: weight of feature d in gate k (order 2)
    // or in second-layer gate k (order 4, GetWeightG2), and of second-layer
    // gate k2 in first-layer gate k (GetWeightG1).
    Score GetWeightG(int k, int d) const { return weightAt(iFeatureStart, dim_features, k, d); }
    Score GetWeightG1(int k, int k2) const { return weightAt(iGate2Start, num_gates2, k, k2); }
    Score GetWeightG2(int k2, int d) const { return GetWeightG(k2, d); }
    // Second build: weight of gate k in the potential of state p.
    Score GetWeightGate(int p, int k) const { return weightAt(iGateStart, num_gates, p, k); }

    // Label index of a name, -1 when unknown.
    int getLabelIndex(const std::string& name) const;
    // Registers name at index i (0 <= i < size of labelMapI2S); a name already
    // known keeps its first index.
    void addLabel(int i, const std::string& name);

    // Allowed labels per position and the allowed-state table built from them.
    void UseAllowedSet(int bUse) { m_bUseAllowSet = bUse; }
    void setSequenceLength(int len);
    int setAllowedStates(int idx, const std::vector<std::string>& names) { return setAllowedStatesValue(idx, names, 1); }
    int setDisallowedStates(int idx, const std::vector<std::string>& names) {
        return setAllowedStatesValue(idx, names, 0);
    }
    int setAllowedStatesValue(int idx, const std::vector<std::string>& names, int value);
    void CheckAllowSet();

    // Redraws positions start..end of names (one name per residue) from the
    // model conditioned on the names around the segment. Under orders 2 and 3
    // the state after an inner segment pins its last label (order 3: last two
    // labels); names inside the segment may be empty. The second build
    // reseeds the generators first (SetSeed) and draws orders 2 and 4 with
    // sample2order_new.
    void sample(std::vector<std::string>& names, int start, int end);
    void sample1order(std::vector<std::string>& names, int start, int end);
    void sample2order(std::vector<std::string>& names, int start, int end);
    void sample3order(std::vector<std::string>& names, int start, int end);
    // Second build, orders 2 and 4: 1 after a full draw, 0 after a failed
    // one (the names stay as given). Position 0 is always the boundary
    // label L - 1; an inner segment keeps its last label (the state after it
    // holds that label); the last two positions of the chain are drawn from
    // their forward weights alone.
    int sample2order_new(std::vector<std::string>& names, int start, int end);
    // Seeds drand48 and random with s x s + pid x pid (32-bit arithmetic),
    // s from seedSource, or 4 bytes of /dev/urandom without one; pid from
    // processIdSource, or getpid() without one (tests fix both, so their
    // draws do not depend on the process they run in).
    void SetSeed();
    std::function<std::uint32_t()> seedSource;
    std::function<std::uint32_t()> processIdSource;

    // Second build: the posterior table of position t0 (standard output for
    // the entries, standard error for the frame).
    void printVi(int t0);

    // Column of a valid state in memory and arrVi.
    int col(int state) const { return mmap[static_cast<std::size_t>(state)]; }
    // Number of valid states.
    int validStateCount() const { return static_cast<int>(sparseMi1.nnz()); }
    // Whether state s may stand at position p (always, with the masks off).
    bool allowed(int p, int s) const {
        return m_bUseAllowSet == 0 || mtrxAllow[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)] != 0;
    }
    // Successor of state s on label y under orders 2 and 3.
    int successor(int s, int y) const;
    // Orders whose states are (previous label, label) pairs: 2, and 4 of the
    // second build.
    bool pairStates() const { return nModel == 2 || nModel == 4; }

    int num_states = 0;
    int num_labels = 0;  // L
    int num_data = 0;
    int num_gates = 0;
    int num_gates2 = 0;    // second build, order 4: second-layer gates
    int dim_one_pos = 0;   // numbers per residue row, bias column included
    int dim_features = 0;  // window_size * dim_one_pos + 1
    int window_size = 0;
    int num_params = 0;
    int totalPos = 0;
    int totalCorrect = 0;
    double apw = 0;
    std::vector<double> weights;

    // Valid states: entry values are the state ids, ascending after ordering.
    sparselib::CCoorMatrix<int> sparseMi1;
    int* A1 = nullptr;
    // Transitions (from state, to state) = exp(transition weight), with the
    // ordered coordinate arrays and the row and column views.
    sparselib::CCoorMatrix<double> d_sparseMi;
    sparselib::index_type* d_I = nullptr;
    sparselib::index_type* d_J = nullptr;
    double* d_A = nullptr;
    sparselib::CRowMatrix<double> crow;
    sparselib::index_type* rowR = nullptr;
    sparselib::index_type* rowJ = nullptr;
    double* rowA = nullptr;
    sparselib::CColMatrix<double> ccol;
    sparselib::index_type* colI = nullptr;
    sparselib::index_type* colC = nullptr;
    double* colA = nullptr;

    int nModel = 0;         // order 1, 2 or 3 (second build: 2 or 4)
    int iGateStart = 0;     // (L + 1) * L (second build: L * (S + 1))
    int iGate2Start = 0;    // second build, order 4: first gate-to-gate weight
    int iFeatureStart = 0;  // L * (L + num_gates + 1)
    ScoreMatrix Mi;         // order 1: (L + 1) x L transition factors, row = previous label
    ScoreMatrix arrVi;      // position x valid-state factors (second build: x state id)
    ScoreMatrix memory;     // position x valid-state forward filter (second build: x state id)

    std::vector<std::string> labelMapI2S;
    mapStr2Int labelMapS2I;

    int seq_length = 0;
    int m_bUseAllowSet = 0;
    std::vector<std::vector<int>> mtrxAllow;  // seq_length rows of num_states flags (orders 1, 2)
    SEQUENCE seq4sampling;
    std::vector<std::vector<std::string>> m_allowed_labels;
    int m_bAllowSetSorted = 0;

    // Sampling scratch, sized once per protein.
    std::vector<int> m, m0, mm;
    std::vector<int> mmap;  // state id -> column (0 for a state that is not valid)
    std::vector<int> labels;
    std::vector<int> states;
    std::vector<double> scale;

    // The files the model and the protein came from, for messages.
    std::string m_strModelFile;
    std::string m_strLabelFile;
    std::string m_strDataFile;

protected:
    // weights[start + width x row + column]
    Score weightAt(int start, int width, int row, int column) const {
        return weights[static_cast<std::size_t>(start) + static_cast<std::size_t>(width) * row + column];
    }
    // Checks a segment draw's input and fills labels[] with the names'
    // indexes. A protein longer than the pretag rows, or an unknown name that
    // the draw reads outside the segment, is fatal; a segment outside the
    // names is refused with a warning (false).
    // needsTable: the draw reads the allowed-state table.
    bool prepareSegment(const std::vector<std::string>& names, int start, int end, bool needsTable);
    // Takes the counts of a weight file's header, each required and
    // positive (num_gates2: only withGates2); the window feature length must
    // be window_size x dim_one_pos + 1.
    void setHeaderCounts(const WeightFileHeader& header, const std::string& modelFile, bool withGates2);
    // The forward table (seq_length x columns: the valid states, or every
    // state in the second build) and the sampling scratch arrays.
    void sizeScratch(int columns);
    // Sorts the filled transition matrix and takes its coordinate arrays
    // and its row and column views.
    void orderTransitions();
    // Label names of a label file's head (nothing unless its word is
    // "num_label:"); an entry whose index lies beyond the model's labels is
    // skipped with a warning. Every label of the model gets a slot.
    void registerLabels(const LabelFileHead& head, const std::string& labelFile);
    // Writes back the names of positions start..end from their label indexes.
    void writeSegment(std::vector<std::string>& names, int start, int end) const;
};
