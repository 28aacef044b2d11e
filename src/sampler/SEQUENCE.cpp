/*
 * Runs the dynamic programs of a linear-chain model over one protein, with weights, states and
 * transitions taken from the model it points to. Init sizes the arrays, makeFeatures builds window
 * vectors from obs_feature, and ComputeVi turns gate outputs into per-label factors. The forward,
 * backward and Viterbi passes read arrVi through ComputeScore as log scores, so it must be filled
 * in that form beforehand. Forward and backward tables combine into marginals and per-position
 * decoding, while Viterbi finds one best path; each decoder overwrites predicted_label.
 */
#include "sampler/SEQUENCE.h"

#include "sampler/bCNFSampler.h"

#include "common/FatalError.h"

#include <algorithm>
#include <cmath>
#include <iostream>

SEQUENCE::SEQUENCE(int length, bCNFSampler* model) { Init(length, model); }

SEQUENCE::~SEQUENCE() {
    std::cerr << " del arrVi..." << static_cast<const void*>(arrVi.get());
    arrVi.reset();
    std::cerr << "deforming SamplingSequence...";
}

std::size_t SEQUENCE::featureWidth() const { return static_cast<std::size_t>(m_pModel->dim_features); }

// The model's dimensions must be set before this call, since they give the array widths. Dropping
// the tables keeps values of an earlier protein from being read for the new one.
void SEQUENCE::Init(int length, bCNFSampler* model) {
    std::cerr << "SEQUENCE::Init(" << length << ")" << std::endl;
    forward.reset();
    backward.reset();
    arrVi.reset();
    m_pModel = model;
    length_seq = length;
    const std::size_t n = static_cast<std::size_t>(length);
    obs_label.assign(n, 0);
    predicted_label.assign(n, 0);
    _features.assign(n * static_cast<std::size_t>(model->dim_features), 0.0);
    obs_feature.assign(n, std::vector<Score>(static_cast<std::size_t>(model->dim_one_pos), 0.0));
}

void SEQUENCE::makeFeatures() {
    const int w = m_pModel->window_size;
    const int d = m_pModel->dim_one_pos;
    for (int t = 0; t < length_seq; ++t) {
        Score* block = getFeatures(t);
        for (int i = 0; i < w; ++i) {
            // Centres the window on t: with w = 5 and t = 1, slots 0 to 4 hold residues -1 to 3,
            // and slot 0 is zeroed.
            const int r = t + i - w / 2;
            Score* slot = block + static_cast<std::size_t>(i) * d;
            if (r < 0 || r >= length_seq)
                std::fill(slot, slot + d, 0.0);  // outside the chain: no bias either
            else
                std::copy(obs_feature[static_cast<std::size_t>(r)].begin(), obs_feature[static_cast<std::size_t>(r)].end(), slot);
        }
        // The bias follows the w * d window values, so dim_features must be at least w * d + 1.
        block[static_cast<std::size_t>(w) * d] = 1.0;
    }
}

void SEQUENCE::ComputeVi() {
    const bCNFSampler& model = *m_pModel;
    const int L = model.num_labels;
    const int G = model.num_gates;
    if (!arrVi) arrVi = std::make_unique<ScoreMatrix>();
    // One row per label: rows are label indexes, whatever the number of
    // valid states.
    arrVi->resize(L, length_seq);
    for (int pos = 0; pos < length_seq; ++pos)
        for (int y = 0; y < L; ++y) {
            // Gate weights lie label after label: with G = 20, those of label 2 begin 40 past
            // iGateStart.
            const double* u = model.weights.data() + model.iGateStart + static_cast<std::size_t>(G) * y;
            Score sum = 0;
            // Needs the gates table filled for this protein. The result is stored as an
            // exponential, not as the log score ComputeScore adds up.
            for (int k = 0; k < G; ++k) sum += u[k] * gates(k, pos);
            (*arrVi)(y, pos) = std::exp(sum);
        }
}

Score SEQUENCE::ComputeScore(int leftState, int currState, int pos) {
    if (!arrVi) throw FatalError("SEQUENCE: the log-space passes need a state table (arrVi is empty)", 1);
    const bCNFSampler& model = *m_pModel;
    // A pair state carries its current label in the remainder: with 3 labels, state 7 has label 1.
    // The arrVi row is still the full state index, so pair models need a row per state.
    const int label = model.pairStates() ? currState % model.num_labels : currState;
    return model.GetWeightT(leftState, label) + (*arrVi)(currState, pos);
}

void SEQUENCE::ensureTable(std::unique_ptr<ScoreMatrix>& table, int rows, int cols) {
    if (!table) table = std::make_unique<ScoreMatrix>();
    // A table of the right shape is reused with its old contents, so the passes fill it before
    // use.
    if (table->rows != rows || table->cols != cols) table->resize(rows, cols);
}

// Cell (i, t) sums, in log space, all paths ending in state i at t, including the score of t
// itself. A column reads only the one before it, so t must ascend.
void SEQUENCE::ComputeForward() {
    bCNFSampler& model = *m_pModel;
    const int L = model.num_labels;
    ensureTable(forward, model.num_states, length_seq);
    ScoreMatrix& f = *forward;
    f.Fill(LogScore_ZERO);
    const int valid = model.validStateCount();
    for (int l = 0; l < valid; ++l) {
        const int i = model.A1[l];
        // With nModel of 2 or more, states below L exist only at position 0 and the others only
        // after it; cells breaking this stay at LogScore_ZERO.
        if (model.nModel < 2 || i < L) f(i, 0) = ComputeScore(-1, i, 0);
    }
    const int entries = static_cast<int>(model.d_sparseMi.nnz());
    for (int t = 1; t < length_seq; ++t)
        for (int e = 0; e < entries; ++e) {
            const int left = static_cast<int>(model.d_I[e]);
            const int cur = static_cast<int>(model.d_J[e]);
            if (model.nModel < 2 || cur >= L)
                LogScore_PLUS_EQUALS(f(cur, t), f(left, t - 1) + ComputeScore(left, cur, t));
        }
}

// Cell (i, t) covers the positions after t and leaves out the score of t. Forward plus backward
// therefore counts each position once.
void SEQUENCE::ComputeBackward() {
    bCNFSampler& model = *m_pModel;
    const int L = model.num_labels;
    ensureTable(backward, model.num_states, length_seq);
    ScoreMatrix& b = *backward;
    b.Fill(LogScore_ZERO);
    const int valid = model.validStateCount();
    // The states that can stand at the last position: pair states, or the
    // start states when the protein has one residue.
    for (int l = 0; l < valid; ++l) {
        const int i = model.A1[l];
        // 0 is the log of 1: nothing remains to be scored after the last position.
        if (model.nModel < 2 || (length_seq == 1 ? i < L : i >= L)) b(i, length_seq - 1) = 0;
    }
    const int entries = static_cast<int>(model.d_sparseMi.nnz());
    for (int t = length_seq - 2; t >= 0; --t)
        for (int e = 0; e < entries; ++e) {
            const int left = static_cast<int>(model.d_I[e]);
            const int right = static_cast<int>(model.d_J[e]);
            if (model.nModel < 2 || (t == 0 && left < L) || (t >= 1 && left >= L))
                LogScore_PLUS_EQUALS(b(left, t), ComputeScore(left, right, t + 1) + b(right, t + 1));
        }
}

// Needs ComputeForward first and at least one residue; states that cannot end the chain add
// nothing.
void SEQUENCE::CalcPartition() {
    Partition = LogScore_ZERO;
    for (int k = 0; k < m_pModel->num_states; ++k) LogScore_PLUS_EQUALS(Partition, (*forward)(k, length_seq - 1));
}

void SEQUENCE::MAP4Sampling() {
    const int S = m_pModel->num_states;
    arrMAP.resize(length_seq, S);
    ComputeForward();
    ComputeBackward();
    CalcPartition();
    for (int t = 0; t < length_seq; ++t) {
        double best = -2e20;
        int winner = 0;
        for (int i = 0; i < S; ++i) {
            const double a = (*backward)(i, t) + (*forward)(i, t);
            // Dividing by the partition becomes a subtraction in log space, so the entries of a
            // row sum to 1 up to rounding.
            arrMAP(t, i) = std::exp(a - Partition);
            if (a > best) {
                best = a;
                winner = i;
            }
        }
        // This is a state index, not reduced to a label as in ComputeViterbi.
        predicted_label[static_cast<std::size_t>(t)] = winner;
    }
}

// Skips the partition, because it shifts all states of a position equally and cannot change the
// winner.
void SEQUENCE::MAP() {
    ComputeForward();
    ComputeBackward();
    const bCNFSampler& model = *m_pModel;
    const int valid = model.validStateCount();
    for (int t = 0; t < length_seq; ++t) {
        double best = -2e20;
        int winner = 0;
        for (int l = 0; l < valid; ++l) {
            const int i = model.A1[l];
            const double a = (*backward)(i, t) + (*forward)(i, t);
            if (a > best) {
                best = a;
                winner = i;
            }
        }
        predicted_label[static_cast<std::size_t>(t)] = winner;
    }
}

void SEQUENCE::ComputeViterbi() {
    const bCNFSampler& model = *m_pModel;
    const int S = model.num_states;
    const int L = model.num_labels;
    const int valid = model.validStateCount();
    ScoreMatrix score(S, length_seq);
    score.Fill(-2e20);
    std::vector<int> back(static_cast<std::size_t>(S) * length_seq, -1);
    auto backAt = [&](int s, int t) -> int& { return back[static_cast<std::size_t>(s) * length_seq + t]; };

    for (int l = 0; l < valid; ++l) {
        const int s = model.A1[l];
        score(s, 0) = ComputeScore(-1, s, 0);
    }
    const int entries = static_cast<int>(model.d_sparseMi.nnz());
    for (int t = 1; t < length_seq; ++t)
        for (int e = 0; e < entries; ++e) {
            const int left = static_cast<int>(model.d_I[e]);
            const int cur = static_cast<int>(model.d_J[e]);
            const double candidate = score(left, t - 1) + ComputeScore(left, cur, t);
            // Unreached states hold -2e20, and a score of ordinary size added to that is lost in
            // rounding, so they never become predecessors. Ties keep the earlier transition.
            if (candidate > score(cur, t)) {
                score(cur, t) = candidate;
                backAt(cur, t) = left;
            }
        }

    double best = -2e20;
    int state = 0;
    for (int l = 0; l < valid; ++l) {
        const int s = model.A1[l];
        if (score(s, length_seq - 1) > best) {
            best = score(s, length_seq - 1);
            state = s;
        }
    }
    // A position no path reaches leaves the labels before it at -1.
    std::fill(predicted_label.begin(), predicted_label.end(), -1);
    // Follows the back pointers from the best last state; the -1 stored at position 0 ends the
    // walk.
    for (int t = length_seq - 1; t >= 0 && state >= 0; --t) {
        predicted_label[static_cast<std::size_t>(t)] = state % L;
        state = backAt(state, t);
    }
}

// Adds to the model's running totals, which are not reset here. With 40 of 50 residues right,
// totalCorrect grows by 40 and apw by 0.8, so each protein weighs the same in apw whatever its
// length.
void SEQUENCE::ComputeTestAccuracy() {
    bCNFSampler& model = *m_pModel;
    model.totalPos += length_seq;
    for (int t = 0; t < length_seq; ++t)
        if (obs_label[static_cast<std::size_t>(t)] == predicted_label[static_cast<std::size_t>(t)]) {
            ++model.totalCorrect;
            model.apw += 1.0 / length_seq;
        }
}
