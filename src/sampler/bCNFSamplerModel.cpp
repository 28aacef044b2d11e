// Gated CNF sampler, first build: loading the model (weight and label files)
// for orders 1 to 3, and the state factors of one protein. tessarin2 links its
// own version of this unit (pair-state models with second-order transitions).
#include "sampler/bCNFSampler.h"

#include "sampler/GatedModelFiles.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/SaturatingCount.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>

namespace {

const std::vector<std::string> kHeaderKeys = {"num_params:", "num_gates:",  "window_size:",
                                              "dim_features:", "num_labels:", "dim_one_pos:"};

// Room for the valid states: num_states / d, d by order (grown when needed).
int validStateRoom(int order, int numStates) { return numStates / (order == 1 ? 1 : order == 2 ? 2 : 15); }

}  // namespace

// Each step depends on the one before: the weight header gives the counts that, with the order,
// fix the state space; the label file's flags are read at that size, pick the valid states and
// fill the transition matrix; the protein comes last. Unusable input is reported through failInput
// at the step that finds it.
void bCNFSampler::Initialize4Sampler(const std::string& strModelFile, const std::string& strLabelFile,
                                     const std::string& strDataFile, int order) {
    std::cerr << "M1 Model file(" << strModelFile << ")" << std::endl;
    if (order < 1 || order > 3)
        failInput(strModelFile, "model order " + std::to_string(order) + " is not 1, 2 or 3");

    // Weight file: seven header lines, then the weights.
    {
        std::ifstream file = openInputFile(strModelFile);
        if (!file) failInput(strModelFile, "cannot open the CNF weight file for reading");
        TokenReader in(file, strModelFile);
        setHeaderCounts(readWeightHeader(in, 7, kHeaderKeys, "", std::cerr), strModelFile, false);
        const long long L = num_labels;
        // The layout holds (L + 1) * L transition, L * num_gates gate and num_gates * dim_features
        // feature weights: 3 labels, 2 gates and 5 features need 12 + 6 + 10 = 28. Saturating
        // arithmetic keeps huge header counts from wrapping to a small need. Surplus weights are
        // accepted.
        const long long needed = saturatingSum(saturatingSum(saturatingProduct(L + 1, L), saturatingProduct(L, num_gates)),
                                               saturatingProduct(num_gates, dim_features));
        if (num_params < needed)
            failInput(strModelFile, "num_params: is " + std::to_string(num_params) + ", the layout needs " +
                                        std::to_string(needed));
        weights = readWeights(in, static_cast<std::size_t>(num_params));
    }
    m_strModelFile = strModelFile;

    // State space.
    const int L = num_labels;
    // A state holds the current label and, for orders 2 and 3, up to one or two labels before it;
    // the 1 in L + 1 makes room for a missing predecessor. With 3 labels this gives 3, 12 or 39
    // states, and state % L is the current label.
    const long long O = static_cast<long long>(L + 1) * L;
    const long long states = order == 1 ? L : order == 2 ? O : (O + 1) * L;
    if (states * L > std::numeric_limits<int>::max())
        failInput(strModelFile, std::to_string(L) + " labels are too many for an order-" + std::to_string(order) + " model");
    nModel = order;
    num_states = static_cast<int>(states);
    if (order == 1) Mi.resize(L + 1, L);
    iGateStart = (L + 1) * L;
    // Equals iGateStart + L * num_gates, so the feature weights follow the gate weights: 12 + 6 =
    // 18 for 3 labels and 2 gates.
    iFeatureStart = L * (L + num_gates + 1);

    // Label file: names, then one allowed-transition flag per (state, label).
    std::vector<std::uint8_t> flags;
    {
        std::ifstream file = openInputFile(strLabelFile);
        if (!file) failInput(strLabelFile, "cannot open the CNF label file for reading");
        TokenReader in(file, strLabelFile);
        const LabelFileHead head = readLabelHead(in);
        std::cerr << num_states << " label file(" << strLabelFile << "): " << head.word << head.count << std::endl;
        registerLabels(head, strLabelFile);

        const long long flagCount = static_cast<long long>(num_states) * L;
        std::cerr << flagCount / 1048576 << ":::::" << (static_cast<unsigned long long>(flagCount) >> 20) << "M"
                  << "#####" << std::endl;
        flags = readTransitionFlags(in, static_cast<std::size_t>(flagCount));
    }
    m_strLabelFile = strLabelFile;

    // Valid states: every source and target of an allowed transition.
    std::vector<char> isValid(static_cast<std::size_t>(num_states), 0);
    // A one-column matrix serves as a growable list: each valid state is the value stored at its
    // own row, so ordering by row leaves the states ascending.
    sparseMi1.new_dim(static_cast<sparselib::index_type>(num_states), 1,
                      static_cast<sparselib::index_type>(validStateRoom(order, num_states)));
    auto mark = [&](int state) {
        // A state can belong to several transitions. Entered twice, its entries would be added
        // together by internal_order, turning state 5 into 10.
        if (isValid[static_cast<std::size_t>(state)]) return;
        isValid[static_cast<std::size_t>(state)] = 1;
        sparseMi1.insert(static_cast<sparselib::index_type>(state), 0) = state;
    };
    long long setFlags = 0;
    auto flag = [&](int s, int y) { return flags[static_cast<std::size_t>(s) * L + y] != 0; };
    for (int s = 0; s < num_states; ++s)
        for (int y = 0; y < L; ++y)
            if (flag(s, y)) {
                mark(s);
                mark(order == 1 ? y : successor(s, y));
                ++setFlags;
            }
    sparseMi1.internal_order();
    // Taken only after the last insert, because a growing matrix moves its array.
    A1 = sparseMi1.getA();
    const int valid = validStateCount();

    // Without these the samplers would read another state's column (a state
    // that is not valid maps to column 0).
    if (order == 1 && valid < L)
        for (int y = 0; y < L; ++y)
            if (!isValid[static_cast<std::size_t>(y)])
                failInput(strLabelFile, "label " + std::to_string(y) + " has no allowed transition; an order-1 model needs every label");
    if (order > 1 && !flag(L - 1, L - 1))
        failInput(strLabelFile, "the boundary label (index " + std::to_string(L - 1) +
                                    ") has no allowed transition to itself at the sequence start");

    // Each set flag yields at most one entry, so this capacity suffices without growing.
    d_sparseMi.new_dim(static_cast<sparselib::index_type>(num_states + 1), static_cast<sparselib::index_type>(num_states),
                       static_cast<sparselib::index_type>(setFlags + 1));
    std::cerr << " Compute Transition Matrix " << setFlags << std::endl;

    // The inverse of A1: with valid states 2, 7 and 11, state 7 maps to column 1.
    mmap.assign(static_cast<std::size_t>(num_states), 0);
    for (int l = 0; l < valid; ++l) mmap[static_cast<std::size_t>(A1[l])] = l;

    for (int l = 0; l < valid; ++l) {
        const int g = A1[l];
        for (int y = 0; y < L; ++y) {
            if (order == 1) {
                if (!flag(g, y)) continue;
                const double a = std::exp(GetWeightT(g, y));
                Mi(g, y) = a;
                d_sparseMi.insert(static_cast<sparselib::index_type>(g), static_cast<sparselib::index_type>(y)) = a;
                continue;
            }
            // Of the start states only the boundary label's leads on, to itself:
            // every sequence begins with the boundary label.
            const int h = g % L;
            if ((g == L - 1 && y == L - 1) || (g >= L && flag(g, y))) {
                const int target = successor(g, y);
                // The weight depends only on the current and the next label, so states that differ
                // only in older labels share it: with 3 labels, states 4 and 7 both have h = 1.
                d_sparseMi.insert(static_cast<sparselib::index_type>(g), static_cast<sparselib::index_type>(target)) =
                    std::exp(GetWeightT(h, y));
                if (g == L - 1) std::cerr << g << ":" << target << " ";
            }
        }
    }
    std::cerr << iGateStart << " d_sparseMi:::" << d_sparseMi.nnz() << std::endl;

    orderTransitions();

    LoadSamplerData(strDataFile);
    // Runs last because it needs the loaded protein as well as the valid states in A1.
    ComputeVi4Sampling();
}

// Computes gates and per-label factors in seq4sampling, then spreads the factors over the valid
// states. Column l of arrVi belongs to state A1[l], the numbering that mmap inverts.
void bCNFSampler::ComputeVi4Sampling() {
    std::cerr << iFeatureStart << " Compute State Matrix -- " << seq_length << std::endl;
    seq4sampling.ComputeGates();
    const int c = validStateCount();
    std::cerr << c << " ComputeVi" << std::endl;
    seq4sampling.ComputeVi();

    // The factor of a state is the factor of its current label.
    arrVi.resize(seq_length, c);
    const ScoreMatrix& perLabel = *seq4sampling.arrVi;
    for (int i = 0; i < seq_length; ++i)
        for (int l = 0; l < c; ++l) {
            // perLabel is indexed label first, arrVi position first.
            const double s = perLabel(A1[l] % num_labels, i);
            if (s != 0.0) arrVi(i, l) = s;
        }
    // Releases the per-label matrix once it is copied; perLabel refers to it and must not be used
    // after this.
    seq4sampling.arrVi.reset();

    sizeScratch(c);
}

// Fills one row per gate and one column per position. Each column is computed from its own
// position's features, so these must be loaded first.
void SEQUENCE::ComputeGates() {
    const bCNFSampler& model = *m_pModel;
    gates.resize(model.num_gates, length_seq);
    for (int pos = 0; pos < length_seq; ++pos)
        for (int k = 0; k < model.num_gates; ++k) gates(k, pos) = model.GetGateOutput(k, getFeatures(pos));
}
