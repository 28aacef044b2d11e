// Gated CNF sampler, second build: models of order 2 and 4. A state is a
// pair p = (previous label + 1) x L + label (below L: the first position,
// no previous label); the transition weight of label c after state p
// depends on the whole pair, and every state has its own gate weights.
// Order 4 puts a second layer of gates between the window features and the
// gates. Loading, the gates and the state potentials of one protein.
#include "sampler/bCNFSampler.h"

#include "sampler/GatedModelFiles.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/SaturatingCount.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

const std::vector<std::string> kHeaderKeys = {"num_params:",   "num_gates:",  "num_gates2:", "window_size:",
                                              "dim_features:", "num_labels:", "dim_one_pos:"};

// A transition weight above this is reported (it is used as it stands).
constexpr double kBigTransitionWeight = 30;

}  // namespace

void bCNFSampler::Initialize4Sampler(const std::string& strModelFile, const std::string& strLabelFile,
                                     const std::string& strDataFile, int order) {
    std::cerr << "^_^ :-) Model file(" << strModelFile << ")" << std::endl;
    // Orders 1, 3 and 18 reach this loader too, but their weight offsets and
    // states do not fit the pair-state potentials computed here.
    if (order != 2 && order != 4)
        failInput(strModelFile, "model order " + std::to_string(order) +
                                    " is not served by tessarin2's gated sampler (orders 2 and 4)");

    std::ifstream file = openInputFile(strModelFile);
    if (!file) failInput(strModelFile, "cannot open the CNF weight file for reading");
    TokenReader in(file, strModelFile);
    // At most eight header lines; a "weights:" line ends the header early.
    setHeaderCounts(readWeightHeader(in, 8, kHeaderKeys, "weights:", std::cerr), strModelFile, order == 4);
    if (order == 2) num_gates2 = 0;

    const long long L = num_labels;
    const long long S = saturatingProduct(L + 1, L);
    const long long gateStart = saturatingProduct(L, saturatingSum(S, 1));
    const long long gate2Start = saturatingSum(gateStart, saturatingProduct(num_gates, S));
    const long long featureStart =
        order == 4 ? saturatingSum(gate2Start, saturatingProduct(num_gates, num_gates2)) : gate2Start;
    const long long needed = saturatingSum(featureStart, saturatingProduct(order == 4 ? num_gates2 : num_gates, dim_features));
    if (needed > std::numeric_limits<int>::max())
        failInput(strModelFile, std::to_string(L) + " labels are too many for an order-" + std::to_string(order) + " model");
    // The layout's last index must lie below num_params.
    if (num_params < needed)
        failInput(strModelFile, "num_params: is " + std::to_string(num_params) + ", the order-" +
                                    std::to_string(order) + " layout needs " + std::to_string(needed));
    nModel = order;
    num_states = static_cast<int>(S);
    iGateStart = static_cast<int>(gateStart);
    iGate2Start = order == 4 ? static_cast<int>(gate2Start) : 0;
    iFeatureStart = static_cast<int>(featureStart);
    if (order == 4) std::cerr << "2order CNFSampler with 2 layers neurons." << std::endl;
    std::cerr << S * L / 1024 << ":::" << S * L / 1024 << "K" << "1" << std::endl;

    weights = readWeights(in, static_cast<std::size_t>(num_params));
    file.close();
    m_strModelFile = strModelFile;

    // Valid states: those a non-zero transition weight leaves or enters.
    // Weight i is label c = i mod L after state p = i / L - 1 (-1: the
    // sequence start, whose successor is the start state c itself).
    std::vector<char> isValid(static_cast<std::size_t>(S), 0);
    sparseMi1.new_dim(static_cast<sparselib::index_type>(S), 1, static_cast<sparselib::index_type>(S));
    auto mark = [&](long long state) {
        if (isValid[static_cast<std::size_t>(state)]) return;
        isValid[static_cast<std::size_t>(state)] = 1;
        sparseMi1.insert(static_cast<sparselib::index_type>(state), 0) = static_cast<int>(state);
    };
    long long nonZero = 0;
    for (long long i = 0; i < static_cast<long long>(weights.size()); ++i)
        if (weights[static_cast<std::size_t>(i)] != 0) ++nonZero;
    for (long long i = 0; i < gateStart; ++i) {
        if (weights[static_cast<std::size_t>(i)] == 0) continue;
        const long long p = i / L - 1;
        const long long c = i % L;
        mark(p < 0 ? c : (p % L + 1) * L + c);
        if (p >= 0) mark(p);
    }
    sparseMi1.internal_order();
    A1 = sparseMi1.getA();

    {
        std::ifstream labels = openInputFile(strLabelFile);
        if (!labels) failInput(strLabelFile, "cannot open the CNF label file for reading");
        TokenReader labelIn(labels, strLabelFile);
        const LabelFileHead head = readLabelHead(labelIn);
        std::cerr << S << "label file(" << strLabelFile << "): " << head.word << head.count << std::endl;
        registerLabels(head, strLabelFile);
    }
    m_strLabelFile = strLabelFile;
    // A drawn label is written back by its name.
    for (int l = 0; l < num_labels; ++l)
        if (labelMapI2S[static_cast<std::size_t>(l)].empty())
            failInput(strLabelFile, "label " + std::to_string(l) + " of the model's " + std::to_string(num_labels) +
                                        " has no name (expected \"num_label:\" and one index and name per label)");

    std::cerr << " Compute Transition Matrix " << nonZero << std::endl;
    d_sparseMi.new_dim(static_cast<sparselib::index_type>(S), static_cast<sparselib::index_type>(S),
                       static_cast<sparselib::index_type>(nonZero + 1));
    const int valid = validStateCount();
    for (int l = 0; l < valid; ++l) {
        const int p = A1[l];
        for (int c = 0; c < num_labels; ++c) {
            const double w = GetWeightT(p, c);
            if (w == 0) continue;
            d_sparseMi.insert(static_cast<sparselib::index_type>(p),
                              static_cast<sparselib::index_type>((p % num_labels + 1) * num_labels + c)) = std::exp(w);
            if (w > kBigTransitionWeight) std::cerr << "###### BIG MI: " << w << std::endl;
        }
    }
    orderTransitions();
    std::cerr << "iGateStart:=" << iGateStart << " d_sparseMi:=" << d_sparseMi.nnz() << std::endl;

    LoadSamplerData(strDataFile);
    ComputeVi4Sampling();
}

void bCNFSampler::ComputeVi4Sampling() {
    std::cerr << " Compute State Matrix -- " << std::endl;
    seq4sampling.ComputeGates();
    const int valid = validStateCount();
    std::cerr << " ComputeVi with " << valid << " states..." << std::endl;
    seq4sampling.ComputeVi4Sampling();

    const ScoreMatrix& potential = *seq4sampling.arrVi;
    arrVi.resize(seq_length, num_states);
    for (int i = 0; i < seq_length; ++i)
        for (int l = 0; l < valid; ++l) arrVi(i, A1[l]) = std::exp(potential(A1[l], i));

    sizeScratch(num_states);
}

void SEQUENCE::ComputeGates() {
    const bCNFSampler& model = *m_pModel;
    gates.resize(model.num_gates, length_seq);
    const bool twoLayers = model.nModel == 4;
    if (twoLayers) {
        gates2.resize(model.num_gates2, length_seq);
        isbuffered2.resize(model.num_gates2, length_seq);
    }
    for (int pos = 0; pos < length_seq; ++pos)
        for (int k = 0; k < model.num_gates; ++k)
            gates(k, pos) = twoLayers ? GetGateOutput(k, pos) : model.GetGateOutput(k, getFeatures(pos));
}

Score SEQUENCE::GetGateOutput2(int k2, int pos) {
    if (isbuffered2(k2, pos) > 0.5) return gates2(k2, pos);
    // Second-layer gates read the window features with the feature block's
    // weights (GetWeightG2), which the one-layer gate output computes.
    const Score value = m_pModel->GetGateOutput(k2, getFeatures(pos));
    gates2(k2, pos) = value;
    isbuffered2(k2, pos) = 1;
    return value;
}

Score SEQUENCE::GetGateOutput(int k, int pos) {
    const bCNFSampler& model = *m_pModel;
    Score sum = 0;
    for (int k2 = 0; k2 < model.num_gates2; ++k2) sum += model.GetWeightG1(k, k2) * GetGateOutput2(k2, pos);
    return bCNFSampler::Gate(sum);
}

void SEQUENCE::ComputeVi4Sampling() {
    const bCNFSampler& model = *m_pModel;
    const int L = model.num_labels;
    if (!arrVi) arrVi = std::make_unique<ScoreMatrix>();
    arrVi->resize(model.num_states, length_seq);
    const int valid = model.validStateCount();
    for (int pos = 0; pos < length_seq; ++pos)
        for (int l = 0; l < valid; ++l) {
            const int p = model.A1[l];
            // Start states at position 0, pair states after it.
            if ((pos == 0) != (p < L)) continue;
            Score sum = 0;
            for (int k = 0; k < model.num_gates; ++k) sum += model.GetWeightGate(p, k) * gates(k, pos);
            (*arrVi)(p, pos) = sum;
        }
}
