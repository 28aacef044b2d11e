// Second build: the posterior label table of one position (tessarin2 -p).
// The probabilities of the labels at the position and of the (previous
// label, label) pairs that end there, from a forward-backward pass over the
// whole protein: in logarithms on the gated path, with scaled
// probabilities on the CRF path. Entries go to standard output, the frame
// around them to standard error.
#include "sampler/SEQUENCE.h"
#include "sampler/Vantrel.h"
#include "sampler/bCNFSampler.h"
#include "sampler/viterbi4sampling.h"

#include "cnf/cformat.h"
#include "cnf/option.h"
#include "common/FatalError.h"

#include <cmath>
#include <iostream>

namespace {

// Labels and pairs at or below these shares are left out of the table.
constexpr double kLabelShare = 0.005;
constexpr double kPairShare = 0.01;

// "%s(%5.2f), ": a name and its share in percent.
std::string entry(const std::string& name, double share) { return cformat("%s(%5.2f), ", name.c_str(), 100 * share); }

}  // namespace

void Vantrel::printVi(int pos) {
    requireProtein("printVi");
    const int length = isGated() ? pCNF->seq_length : m_arrVtb.front()->chain_length();
    if (pos < 0 || pos >= length)
        throw FatalError("Vantrel::printVi: position " + std::to_string(pos) + " is outside the " +
                         std::to_string(length) + " positions of the chain");
    if (isGated()) pCNF->printVi(pos);
    else m_arrVtb.front()->printVi(pos, std::cout, std::cerr);
}

void bCNFSampler::printVi(int t0) { seq4sampling.printMargin(t0, std::cout, std::cerr); }

SEQUENCE::Posterior SEQUENCE::posteriorAt(int t0) {
    const bCNFSampler& model = *m_pModel;
    ComputeForward();
    ComputeBackward();
    CalcPartition();
    Posterior p;
    p.state.assign(static_cast<std::size_t>(model.num_states), 0.0);
    p.label.assign(static_cast<std::size_t>(model.num_labels), 0.0);
    const int valid = model.validStateCount();
    for (int l = 0; l < valid; ++l) {
        const int j = model.A1[l];
        const double q = std::exp((*forward)(j, t0) + (*backward)(j, t0) - Partition);
        p.state[static_cast<std::size_t>(j)] = q;
        p.label[static_cast<std::size_t>(j % model.num_labels)] += q;
    }
    return p;
}

void SEQUENCE::printMargin(int t0, std::ostream& out, std::ostream& frame) {
    const bCNFSampler& model = *m_pModel;
    const int L = model.num_labels;
    const Posterior p = posteriorAt(t0);
    auto name = [&](int label) { return model.labelMapI2S[static_cast<std::size_t>(label)]; };
    frame << L << " -- " << t0 << ": " << std::flush;
    for (int l = 0; l < L; ++l)
        if (p.label[static_cast<std::size_t>(l)] > kLabelShare) out << entry(name(l), p.label[static_cast<std::size_t>(l)]);
    out << std::flush;
    frame << "\n\t\t2order: " << std::flush;
    for (int j = 0; j < model.num_states; ++j) {
        const double q = p.state[static_cast<std::size_t>(j)];
        if (!(q > kPairShare)) continue;
        // A start state (below L) has no previous label.
        if (j >= L) out << name(j / L - 1) << "~";
        out << entry(name(j % L), q);
    }
    out << std::flush;
    frame << "\n" << std::flush;
}

viterbi4sampling::Posterior viterbi4sampling::posteriorAt(int t0) const {
    const int n = m_chainLength;
    const int P = num_states();
    const bool second = popt->order == 2;
    // Calls f(from, to, value) for every stored transition.
    auto forEachTransition = [&](auto&& f) {
        if (second) {
            const sparselib::index_type* I = sparseMi.getI();
            const sparselib::index_type* J = sparseMi.getJ();
            const double* A = sparseMi.getA();
            for (sparselib::index_type e = 0; e < sparseMi.nnz(); ++e) f(static_cast<int>(I[e]), static_cast<int>(J[e]), A[e]);
            return;
        }
        for (int i = 0; i < P; ++i)
            for (int j = 0; j < P; ++j)
                if (Mi->get(i, j) != 0) f(i, j, Mi->get(i, j));
    };
    auto V = [&](int t, int j) { return (*arrVi[static_cast<std::size_t>(t)])[j]; };
    // A column of zeros is left undivided.
    auto divide = [](ScoreMatrix& m, int t) {
        double total = 0;
        for (int k = 0; k < m.cols; ++k) total += m(t, k);
        const double c = total > 0 ? total : 1.0;
        for (int k = 0; k < m.cols; ++k) m(t, k) /= c;
        return c;
    };

    // Backward, each position scaled to sum 1; the forward pass divides
    // position t by the backward scale of t - 1, so that F(t) x B(t) sums to
    // the same Z at every position.
    ScoreMatrix B(n, P);
    std::vector<double> scales(static_cast<std::size_t>(n), 1.0);
    for (int k = 0; k < P; ++k) B(n - 1, k) = 1;  // every pair may end the chain
    scales[static_cast<std::size_t>(n - 1)] = divide(B, n - 1);
    for (int t = n - 2; t >= 0; --t) {
        forEachTransition([&](int i, int j, double a) { B(t, i) += B(t + 1, j) * V(t + 1, j) * a; });
        scales[static_cast<std::size_t>(t)] = divide(B, t);
    }
    ScoreMatrix F(n, P);
    for (int k = 0; k < P; ++k) F(0, k) = V(0, k);
    for (int t = 1; t < n; ++t) {
        forEachTransition([&](int i, int j, double a) { F(t, j) += F(t - 1, i) * V(t, j) * a; });
        for (int k = 0; k < P; ++k) F(t, k) /= scales[static_cast<std::size_t>(t - 1)];
    }

    Posterior p;
    for (int k = 0; k < P; ++k) p.Z += F(n - 1, k) * B(n - 1, k);
    p.pair.assign(static_cast<std::size_t>(P), 0.0);
    p.label.assign(static_cast<std::size_t>(popt->num_labels), 0.0);
    for (int k = 0; k < P; ++k) {
        const double v = p.Z > 0 ? F(t0, k) * B(t0, k) / p.Z : 0.0;
        p.pair[static_cast<std::size_t>(k)] = v;
        if (!second) {
            p.label[static_cast<std::size_t>(k)] = v;
        } else if (pdata && pdata->plb2to1) {
            const auto it = pdata->plb2to1->find(k);
            if (it != pdata->plb2to1->end() && it->second.second >= 0 && it->second.second < popt->num_labels)
                p.label[static_cast<std::size_t>(it->second.second)] += v;
        }
    }
    for (double w : p.label) p.total += w;
    return p;
}

void viterbi4sampling::printVi(int t0, std::ostream& out, std::ostream& frame) const {
    const Posterior p = posteriorAt(t0);
    auto name = [&](int id) {
        if (pdata && pdata->plbi2s && id >= 0) {
            const auto it = pdata->plbi2s->find(id);
            if (it != pdata->plbi2s->end()) return it->second;
        }
        return std::string(" ");
    };
    // Shares of the label total; with no weight at all every share is 0.
    const double T = p.total > 0 ? p.total : 1.0;
    frame << p.Z << " -- " << t0 << ": " << std::flush;
    for (int l = 0; l < static_cast<int>(p.label.size()); ++l)
        if (p.label[static_cast<std::size_t>(l)] / T > kLabelShare) out << entry(name(l), p.label[static_cast<std::size_t>(l)] / T);
    out << std::flush;
    frame << "\n\t" << p.total << " 2order: " << std::flush;
    if (popt->order == 2 && pdata && pdata->plb2to1)
        for (const auto& [pair, labels] : *pdata->plb2to1) {
            if (pair < 0 || pair >= static_cast<int>(p.pair.size())) continue;
            const double share = p.pair[static_cast<std::size_t>(pair)] / T;
            if (!(share > kPairShare)) continue;
            out << name(labels.first) << "~" << entry(name(labels.second), share);
        }
    out << std::flush;
    frame << "\n" << std::flush;
}
