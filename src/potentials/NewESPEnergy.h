// NewESPEnergy: the network burial potential. A gated network predicts, for
// a residue, a distribution over 20 neighbour-count bins from the sequence
// profile of a five-residue window and the radius of gyration; the energy
// of the residue is -ln(P(its bin) / p_ref(bin, radius column)).
//
// The weights have the block layout of a first-order gated label model with
// 20 labels (the count bins): a 420-value transition block (unused), the
// gate-to-bin weights S[b][g] at 420 + b G + g, and the gate input weights
// W[g][d] at 420 + 20 G + g D + d (d < 100: window inputs, d = 100: the
// radius input), with G = 30 gates and D = 101 inputs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class NewESPEnergy {
public:
    static constexpr int NUM_BIN = 20;
    static constexpr int kReferenceColumns = 27;

    NewESPEnergy() = default;

    // Reads the parameter file and the profile lines (one line of 20
    // integers, percentages, per residue) and computes the window part of
    // every gate input. A file that cannot be opened leaves the object as it
    // was (every energy 0) with the "ERROR: Cannot find the params file"
    // line. A file that holds less than its layout needs (a header without
    // num_params: or without dim_features: for its gates, fewer weights or
    // reference probabilities) or text where a number belongs does the same,
    // with one warning naming the file, the line and what it lacked. A number
    // the layout cannot take (a num_params: that is not a whole number or is
    // shorter than the gates need, a weight or probability that is not
    // finite) and a profile line without 20 integers end the run (FatalError
    // naming the file, or profileSource for the profile).
    void Init(const std::string& file, const std::vector<std::string>& profile, std::ostream& log,
              const std::string& profileSource = "the protein's profile");

    // Profile line i, integer c / 100 -> psp[i * 20 + c]; returns 1.
    int CalculatePSP(const std::vector<std::string>& psp_s, const std::string& profileSource);
    // 0 below 1 contact, nContact - 1 for 1..20, 19 above.
    static int getbin(int nContact);
    double getGateWeight(int g, int d) const { return weights[420 + NUM_BIN * NUM_GATES + g * NUM_DIM + d]; }
    double getStateWeight(int b, int g) const { return weights[420 + b * NUM_GATES + g]; }
    void ComputeGatesTable();
    // P(bin) of residue res at radius input rg; -1 for a residue outside
    // 2 .. m_len - 3.
    double ComputeProb(int res, double rg, int bin) const;
    // The energy of residue res with at_count neighbours in a chain of
    // radius rg (Å): 0 for bin 0, a radius without a reference column (below
    // 9 Å or from 36 Å), a residue the network does not score or a
    // reference probability that is not positive.
    double Energy(int res, double rg, int at_count) const;

    int NUM_PARAMS = 0;
    int NUM_GATES = 0;
    int WINDOW_SIZE = 0;
    int NUM_DIM = 0;
    std::vector<double> weights;
    std::vector<double> Gates_table;  // [gate * m_len + position]
    std::vector<double> psp;          // [position * 20 + column]
    std::vector<double> p_ref;        // [bin * 27 + column]
    int m_len = 0;

private:
    mutable std::vector<double> mGate;  // the gate outputs of one residue, sized by Init
};
