// Gated CNF sampler: the parts both builds share (weights and gates, label
// maps, the numeric pretag reader, seeding).
#include "sampler/bCNFSampler.h"

#include "sampler/GatedModelFiles.h"

#include "common/FatalError.h"
#include "common/InputFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

// Turns a model's header counts, label names and one protein's pretag numbers into the tables that
// the segment draws read. The order of calls matters: the counts fix the label slots and the width
// of a pretag row, and loading the rows sets seq_length, which sizes the forward table and scratch
// arrays. Transitions have to be filled in before they are sorted and viewed by row and column.
// Seeding stands apart from this and touches only the process-wide random generators.
bCNFSampler::~bCNFSampler() { std::cerr << ":-)" << std::endl; }

Score bCNFSampler::Gate(Score x) { return 1.0 / (1.0 + std::exp(-x)); }

Score bCNFSampler::GetGateOutput(int gate, const Score* features) const {
    const double* w = weights.data() + iFeatureStart + static_cast<std::size_t>(gate) * dim_features;
    Score sum = 0;
    for (int j = 0; j < dim_features; ++j) sum += w[j] * features[j];
    return Gate(sum);
}

int bCNFSampler::getLabelIndex(const std::string& name) const {
    const auto it = labelMapS2I.find(name);
    return it == labelMapS2I.end() ? -1 : it->second;
}

void bCNFSampler::addLabel(int i, const std::string& name) {
    if (i < 0 || i >= static_cast<int>(labelMapI2S.size())) return;
    labelMapI2S[static_cast<std::size_t>(i)] = name;
    // insert leaves an existing name alone, while the slot above is overwritten. With "H" given at
    // 0 and then at 3, both slots read "H" but the name looks up as 0.
    labelMapS2I.insert(std::make_pair(name, i));
}

void bCNFSampler::setHeaderCounts(const WeightFileHeader& header, const std::string& modelFile, bool withGates2) {
    const std::pair<const char*, int*> counts[] = {
        {"num_params:", &num_params},     {"num_gates:", &num_gates},   {"num_gates2:", &num_gates2},
        {"window_size:", &window_size}, {"dim_features:", &dim_features}, {"num_labels:", &num_labels},
        {"dim_one_pos:", &dim_one_pos}};
    for (const auto& [key, member] : counts) {
        if (!withGates2 && member == &num_gates2) continue;
        *member = header.require(key, modelFile);
        if (*member < 1) failInput(modelFile, std::string(key) + " must be positive");
    }
    // The extra 1 is one feature beyond the window: 13 positions of 21 numbers give 274. The
    // product is taken in 64 bits so that large counts cannot overflow before the comparison.
    const long long expectedFeatures = static_cast<long long>(window_size) * dim_one_pos + 1;
    if (dim_features != expectedFeatures)
        failInput(modelFile, "dim_features: is " + std::to_string(dim_features) +
                                 ", window_size: x dim_one_pos: + 1 is " + std::to_string(expectedFeatures));
}

void bCNFSampler::registerLabels(const LabelFileHead& head, const std::string& labelFile) {
    const int L = num_labels;
    labelMapI2S.clear();
    labelMapS2I.clear();
    if (head.word == "num_label:") {
        labelMapI2S.assign(static_cast<std::size_t>(head.count), std::string());
        for (const LabelEntry& e : head.entries) {
            // Only indexes from L up to count - 1 are reported here; negative ones and those at or
            // past the count are dropped silently by addLabel.
            if (e.index >= 0 && e.index < head.count && e.index >= L) {
                std::cerr << labelFile << ":" << e.line << ": label index " << e.index << " (" << e.name
                          << ") is outside the model's " << L << " labels; skipped" << std::endl;
                continue;
            }
            addLabel(e.index, e.name);
        }
    }
    if (labelMapI2S.size() < static_cast<std::size_t>(L)) labelMapI2S.resize(static_cast<std::size_t>(L));
}

void bCNFSampler::sizeScratch(int columns) {
    // Needs seq_length and num_states already set. Only mm is sized by state id; m and m0 follow
    // the column count.
    memory.resize(seq_length, columns);
    m.assign(static_cast<std::size_t>(columns), 0);
    m0.assign(static_cast<std::size_t>(columns), 0);
    mm.assign(static_cast<std::size_t>(num_states), 0);
    labels.assign(static_cast<std::size_t>(seq_length), 0);
    states.assign(static_cast<std::size_t>(seq_length), 0);
    scale.assign(static_cast<std::size_t>(seq_length), 0.0);
}

void bCNFSampler::orderTransitions() {
    // Sorting comes first because the row and column views are copied from the sorted matrix. The
    // raw pointers have to be taken again after any later change to the entries.
    d_sparseMi.internal_order();
    d_I = d_sparseMi.getI();
    d_J = d_sparseMi.getJ();
    d_A = d_sparseMi.getA();
    crow = d_sparseMi;
    rowR = crow.getR();
    rowJ = crow.getJ();
    rowA = crow.getA();
    ccol = d_sparseMi;
    colI = ccol.getI();
    colC = ccol.getC();
    colA = ccol.getA();
}

int bCNFSampler::successor(int s, int y) const {
    const int L = num_labels;
    const int current = s % L;
    if (nModel == 2) return (current + 1) * L + y;
    // With L = 3, state 7 has current 1 and previous (2 - 1) % 3 = 1, so label 2 leads to (2 * 3 +
    // 2) * 3 + 2 = 26. For s < L the remainder stays -1, which makes the previous term 0.
    const int previous = (s / L - 1) % L;  // -1 for the start states s < L
    return ((previous + 1) * L + current + 1) * L + y;
}

void bCNFSampler::LoadSamplerData(const std::string& strDataFile) {
    std::ifstream file = openInputFile(strDataFile);
    if (!file) failInput(strDataFile, "cannot open the pretag file for reading");
    TokenReader in(file, strDataFile);
    // The file holds one number fewer per residue than the row, whose last column is the bias set
    // below.
    const int width = dim_one_pos - 1;
    const PretagRows rows = readNumericPretag(in, width);

    num_data = 1;
    seq_length = rows.residues;
    m_strDataFile = strDataFile;
    seq4sampling.Init(seq_length, this);
    std::cerr << "LoadSamplerData(" << strDataFile << "): " << seq_length << std::endl;
    for (int r = 0; r < seq_length; ++r) {
        std::vector<Score>& row = seq4sampling.obs_feature[static_cast<std::size_t>(r)];
        const double* values = rows.values.data() + static_cast<std::size_t>(r) * width;
        std::copy(values, values + width, row.begin());
        row[static_cast<std::size_t>(width)] = 1.0;  // bias
    }
    seq4sampling.makeFeatures();
}

void bCNFSampler::SetSeed() {
    std::uint32_t s = 0;
    if (seedSource) {
        s = seedSource();
    } else {
        std::ifstream urandom("/dev/urandom", std::ios::binary);
        urandom.read(reinterpret_cast<char*>(&s), sizeof s);
    }
    const std::uint32_t pid = processIdSource ? processIdSource() : static_cast<std::uint32_t>(getpid());
    // Unsigned arithmetic keeps the wrap well defined: s = 65536 contributes 0. Equal s and pid
    // give equal seeds, hence repeatable draws.
    const std::uint32_t seed = s * s + pid * pid;  // wraps in 32 bits
    srand48(static_cast<long>(static_cast<std::int32_t>(seed)));
    srandom(seed);
}
