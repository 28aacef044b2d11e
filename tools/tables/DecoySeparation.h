// How well energy terms tell native conformations from threading decoys on
// the corpus, the measure the example configurations' weights are chosen by:
//   natives   every corpus run of at least kSeparationNative residues, with
//             its sequence and mkdssp secondary structure;
//   decoys    the same sequence and secondary structure on the central n Cα
//             of up to 20 other runs (other structures, at least n long), the
//             runs taken in corpus order with stride 5 from the native (each
//             run once: the next one not yet taken where the walk closes), each
//             trace assembled as a run assembles it;
//   per term  z = (decoy mean - native) / decoy standard deviation, the gap
//             decoy mean - native and the decoy standard deviation, each
//             averaged over the natives; the gap also per residue.
// Decoys of other kinds (the program's own searches) join a native by name:
// a decoy chain named "<native run>@<kind>" in a file of the corpus format.
#pragma once

#include "Corpus.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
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

// Every term's energy of one native and of its decoys, by decoy kind (kind 0
// the threading decoys).
struct ChainEnergies {
    std::string name;
    int residues = 0;
    std::vector<double> native;                             // [term]
    std::vector<std::vector<std::vector<double>>> decoys;  // [kind][decoy][term]
};

struct ScoredDecoys {
    std::vector<std::string> kinds;  // "threading", then the named kinds in order of appearance
    std::vector<ChainEnergies> chains;
};

// The corpus runs whose central pieces are native's threading decoys, in the
// order they are taken (the walk described above, at most 20).
std::vector<std::size_t> threadingSources(const std::vector<CorpusChain>& corpus, std::size_t native);

// Whether a corpus run is a native the separation scores: at least
// kSeparationNative residues and two threading decoys or more. The one rule:
// scripts/derive_tables.py asks the "fitted-runs" subcommand for it.
bool separationNative(const std::vector<CorpusChain>& corpus, std::size_t run);

// The names of the runs separationNative accepts, one a line, on standard
// output: the runs the full energy's weights are fitted on.
void listFittedRuns(const std::vector<CorpusChain>& corpus, std::ostream& out);

// Scores the natives separationNative accepts that scoreNative accepts too (all by default),
// those decoys, and the named decoys of each (searchDecoys, assembled here
// with the native's sequence and secondary structure; the named decoys of
// runs not scored are passed by). A named decoy that names no corpus run, or
// whose length is not its run's, is refused (FatalError naming decoySource).
ScoredDecoys scoreDecoys(const std::vector<CorpusChain>& corpus, const std::vector<CorpusChain>& searchDecoys,
                         const std::string& decoySource, const std::string& assemblyDir,
                         const std::vector<ScoringFunction*>& terms,
                         const std::function<bool(const std::string&)>& scoreNative = nullptr);

// The chains of more into into, decoy kinds matched by name.
void mergeScored(ScoredDecoys& into, const ScoredDecoys& more);

// The means of each term over the chains with two decoys or more of the
// given kinds pooled (z, gap, spread, gap per residue); returns the number of
// such chains.
int separate(const ScoredDecoys& scored, const std::vector<std::size_t>& kinds, std::vector<SeparatedTerm>& terms);

// Fills each term's means against the threading decoys; the terms are
// evaluated on the assembled corpus chains and on decoys assembled with the
// tables of assemblyDir.
Separation separateNatives(const std::vector<CorpusChain>& corpus, const std::string& assemblyDir,
                           std::vector<SeparatedTerm>& terms);

// max(0, z) / spread: a term whose natives score no better than their decoys gets 0.
double separationWeight(const SeparatedTerm& term);

// "%.4g" of v, the form the weight lines and their comments use.
std::string weightText(double v);
