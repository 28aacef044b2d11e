// How well energy terms tell native conformations from threading decoys on
// the corpus, the measure the example configurations' weights are chosen by:
//   natives   every corpus run of at least kSeparationNative residues, with
//             its sequence and mkdssp secondary structure;
//   decoys    the same sequence and secondary structure on the central n Cα
//             of up to 20 other runs (other structures, at least n long), the
//             runs taken in corpus order with stride 5 from the native, each
//             trace assembled as a run assembles it;
//   per term  z = (decoy mean - native) / decoy standard deviation, the gap
//             decoy mean - native and the decoy standard deviation, each
//             averaged over the natives; the gap also per residue.
#pragma once

#include "Corpus.h"

#include <string>
#include <vector>

class ScoringFunction;

const int kSeparationNative = 40;

struct SeparatedTerm {
    std::string name;
    ScoringFunction* term;
    double z = 0, gap = 0, spread = 0, gapPerResidue = 0;  // means over the natives
};

struct Separation {
    int natives = 0;
    int decoys = 0;
};

// Fills each term's means; the terms are evaluated on the assembled corpus
// chains and on decoys assembled with the tables of assemblyDir.
Separation separateNatives(const std::vector<CorpusChain>& corpus, const std::string& assemblyDir,
                           std::vector<SeparatedTerm>& terms);

// max(0, z) / spread: a term whose natives score no better than their decoys gets 0.
double separationWeight(const SeparatedTerm& term);

// "%.4g" of v, the form the weight lines and their comments use.
std::string weightText(double v);
