// CRF-path chain, first build: the potential set-up of a chain and the
// draw dispatch. tessarin2 links its own versions (its printouts, its
// second-order sampler).
#include "sampler/viterbi4sampling.h"

#include "cnf/option.h"

#include <iostream>

void viterbi4sampling::apply4Sampling(dataset& ds) { apply_each(ds); }

void viterbi4sampling::apply_1order4Sampling(const sequence& seq) {
    if (seq.empty()) return;
    std::cerr << "viterbi4sampling::apply_1order4Sampling::seq.size = " << seq.size() << "\n";
    std::cerr << "compute Mi and Vi for the first position in the sequence...order=" << popt->order << "\n";
    compute_1order_potentials(seq);
    std::cerr << "finished computing Mi and Vi for the first position in the sequence...Vi.size=" << arrVi.size()
              << "\n";
}

void viterbi4sampling::apply_2order4Sampling(const sequence& seq) {
    if (seq.empty()) return;
    compute_2order_potentials(seq);
}

void viterbi4sampling::sample(sequence4sampling& seq, int start, int end) {
    if (!segment_ok(seq, start, end)) return;
    if (popt->order == 2) sample2order(seq, start, end);
    else sample1order_new(seq, start, end);
}
