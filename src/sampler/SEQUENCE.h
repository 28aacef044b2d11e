// SEQUENCE: what the gated CNF sampler knows of one protein: residue input
// rows, window features, gate outputs, per-label state factors and the
// log-space forward/backward tables, partition, marginals and decodings.
#pragma once

#include "common/ScoreMatrix.h"

#include <memory>
#include <ostream>
#include <vector>

class bCNFSampler;

typedef double Score;

class SEQUENCE {
public:
    SEQUENCE() = default;
    SEQUENCE(int length, bCNFSampler* model);
    ~SEQUENCE();

    SEQUENCE(const SEQUENCE&) = delete;
    SEQUENCE& operator=(const SEQUENCE&) = delete;

    // Sizes the arrays for length residues of the model's row and window
    // widths and forgets the tables; contents are filled later.
    void Init(int length, bCNFSampler* model);

    // Window feature vector of every position from obs_feature.
    void makeFeatures();
    Score* getFeatures(int pos) { return _features.data() + static_cast<std::size_t>(pos) * featureWidth(); }
    const Score* getFeatures(int pos) const {
        return _features.data() + static_cast<std::size_t>(pos) * featureWidth();
    }

    // Gate outputs, num_gates x length (the loading unit defines it: the
    // second build computes its gates differently).
    void ComputeGates();
    // Per-label state factors into arrVi: L rows, one column per position.
    void ComputeVi();

    // Second build. Order 4 puts a second layer of gates between the window
    // features and the gates: second-layer gate k2 at pos (each cell
    // computed once, then read from gates2), and first-layer gate k at pos
    // over the second layer.
    Score GetGateOutput2(int k2, int pos);
    Score GetGateOutput(int k, int pos);
    // Log state potentials into arrVi: (L + 1) x L state rows, one column
    // per position; position 0 holds the start states (below L), later
    // positions the pair states (L and above), other cells 0.
    void ComputeVi4Sampling();
    // Posterior of position t0 by a log-space forward-backward pass over
    // the whole protein: per state (its index) and per label.
    struct Posterior {
        std::vector<double> state;
        std::vector<double> label;
    };
    Posterior posteriorAt(int t0);
    // The table of position t0: entries on out, the frame on frame.
    void printMargin(int t0, std::ostream& out, std::ostream& frame);

    // Log-space passes over the valid states and transitions. arrVi must
    // hold log scores (the exponents of ComputeVi) for these.
    Score ComputeScore(int leftState, int currState, int pos);
    void ComputeForward();
    void ComputeBackward();
    void CalcPartition();
    // Posterior marginals in arrMAP (length x num_states); predicted_label
    // gets the most probable state per position.
    void MAP4Sampling();
    // Most probable valid state per position into predicted_label.
    void MAP();
    // Best state path; its labels into predicted_label.
    void ComputeViterbi();
    void ComputeTestAccuracy();

    bCNFSampler* m_pModel = nullptr;  // not owned
    int length_seq = 0;
    std::vector<int> obs_label;
    std::vector<Score> _features;                  // length_seq x dim_features
    std::vector<std::vector<Score>> obs_feature;   // length_seq rows of dim_one_pos; last column 1.0
    Score Partition = 0;
    std::vector<int> predicted_label;
    std::unique_ptr<ScoreMatrix> forward;   // num_states x length_seq, created on first use
    std::unique_ptr<ScoreMatrix> backward;
    std::unique_ptr<ScoreMatrix> arrVi;     // label x position
    ScoreMatrix gates;                      // num_gates x length_seq
    ScoreMatrix gates2;                     // second build: num_gates2 x length_seq
    ScoreMatrix isbuffered2;                // 1 where gates2 holds a computed value
    ScoreMatrix arrMAP;                     // length_seq x num_states

private:
    std::size_t featureWidth() const;
    void ensureTable(std::unique_ptr<ScoreMatrix>& table, int rows, int cols);
};
