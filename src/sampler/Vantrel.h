// Vantrel: the sampler facade through which the folding search loads a
// label model, prepares it for one protein, restricts the labels each
// position may take, redraws label segments and scores label sequences.
#pragma once

#include <string>
#include <vector>

class Vantrel {
public:
    // An empty facade: no model loaded, interval 1.
    Vantrel();
    ~Vantrel();
    Vantrel(const Vantrel&) = delete;
    Vantrel& operator=(const Vantrel&) = delete;

    // Loads the option file (and, outside the gated model, the model and
    // template files) of modelDir; 0, or -1 when a file cannot be opened.
    int InitSampler(std::string modelDir, std::string optionFile, std::string templateFile);
    // Prepares sampling for one protein from its pretag file; sizes entropies.
    int Initialize(std::string sequence, std::string ss, std::string pretagFile, int interval,
                   int exitOnMismatch);
    // Switches the allowed-label restriction on (1) or off for all later draws.
    void UseAllowedSet(int bUse);
    void setSequenceLength(int len);
    // Adds labels to the allowed set of pos; repeats are not added twice.
    void setAllowedStates(int pos, std::vector<std::string> labels);
    // Redraws labels[start..end] in place, conditioned on the labels outside.
    void Sample(std::vector<std::string>& labels, int start, int end, int nSampleAllInterval);
    // Log score of a whole label path under the loaded model.
    double calc_LSP(std::vector<std::string> labels);
    // Second build: the posterior label probabilities of position pos.
    void printVi(int pos);

    // One entry per residue, 1.0 after Initialize.
    std::vector<double> entropies;

private:
    int m_interval = 1;
};
