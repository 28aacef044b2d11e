// bCNFSampler: the gated conditional neural field sampler (CNF option model 2).
// A first-order CNF with one layer of logistic gates; orders 2 and 3 widen
// the state to the last two or three labels so the label file can forbid
// label pairs or triples. It loads the weight, label and numeric pretag files
// of one protein and redraws label segments conditioned on their neighbours.
//
// Source layout (tessarin2 links its own versions of the first three units
// in their place, so keep these members in them):
//   bCNFSamplerModel.cpp   Initialize4Sampler, ComputeVi4Sampling, SEQUENCE::ComputeGates
//   bCNFSamplerSample.cpp  sample (dispatch by order)
//   bCNFSampler2order.cpp  sample2order
//   bCNFSampler.cpp        construction, weights and gates, label maps, LoadSamplerData, SetSeed
//   bCNFSamplerAllowed.cpp allowed-label lists and the allowed-state table
//   bCNFSamplerSegment.cpp sample1order, sample3order and the segment checks
#pragma once

#include "sampler/SEQUENCE.h"
#include "sampler/sparselib.h"

#include "common/ScoreMatrix.h"

#include <map>
#include <string>
#include <vector>

typedef std::map<std::string, int> mapStr2Int;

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
    // labels); names inside the segment may be empty.
    void sample(std::vector<std::string>& names, int start, int end);
    void sample1order(std::vector<std::string>& names, int start, int end);
    void sample2order(std::vector<std::string>& names, int start, int end);
    void sample3order(std::vector<std::string>& names, int start, int end);
    // Seeds drand48 and random from /dev/urandom and the process id.
    void SetSeed();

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

    int num_states = 0;
    int num_labels = 0;  // L
    int num_data = 0;
    int num_gates = 0;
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

    int nModel = 0;         // order 1, 2 or 3
    int iGateStart = 0;     // (L + 1) * L
    int iFeatureStart = 0;  // L * (L + num_gates + 1)
    ScoreMatrix Mi;         // order 1: (L + 1) x L transition factors, row = previous label
    ScoreMatrix arrVi;      // position x valid-state factors
    ScoreMatrix memory;     // position x valid-state forward filter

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
    // Checks a segment draw's input and fills labels[] with the names'
    // indexes. A protein longer than the pretag rows, or an unknown name that
    // the draw reads outside the segment, is fatal; a segment outside the
    // names is refused with a warning (false).
    bool prepareSegment(const std::vector<std::string>& names, int start, int end);
    // Writes back the names of positions start..end from their label indexes.
    void writeSegment(std::vector<std::string>& names, int start, int end) const;
};
