// Helpers of the pairwise DOPE tests: engine table records, an engine
// initialised from a settings text, and tables with a value for every row
// a chain of a few residue kinds meets.
#pragma once

#include "BackboneFixtures.h"
#include "DopeTestUtil.h"
#include "common/AtomDistance.h"
#include "common/ResidueCodes.h"
#include "potentials/dope/dopepw_ac.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace pairwisetest {

using backbonefixtures::sequenceOf;

inline const char* const kStems[8] = {"PW_EE_cont_Energy",     "PW_HH_cont_Energy",    "PW_CC_cont_Energy",
                                      "PW_0EEap_ncont_Energy", "PW_0EEp_ncont_Energy", "PW_0A_ncont_Energy",
                                      "PW_1A_ncont_Energy",    "PW_2A_ncont_Energy"};

// One engine table record: codes, then bins 0..29 from value(b).
inline std::string row(int ca, int ta, int cb, int tb, const std::function<double(int)>& value) {
    std::ostringstream out;
    out.precision(17);
    out << ca << " " << ta << " " << cb << " " << tb;
    for (int b = 0; b < 30; ++b) out << " " << value(b);
    out << "\n";
    return out.str();
}

// An engine initialised from a settings text; tables[t] (when not empty) is
// written as term t's file and named in the settings.
struct Engine {
    dopepw_ac engine;
    dopetest::ScratchDir dir;
    std::string cfg, log;

    Engine(const std::string& settings, const std::vector<std::string>& tables = {}) {
        std::string text = settings;
        for (std::size_t t = 0; t < tables.size(); ++t)
            if (!tables[t].empty())
                text += std::string(kStems[t]) +
                        " parameter file = " + dir.write("t" + std::to_string(t) + ".tab", tables[t]) + "\n";
        cfg = dir.write("pw.cfg", text);
        std::ostringstream err, out;
        engine.init_dopepw(cfg, err, out);
        log = err.str();
    }

    double energy(std::vector<RESIDUE>& prot, const std::string& seq) {
        engine.set_system_for_dopepw(&prot, seq);
        engine.pre_dopepw_calc();
        double e = -1.0;
        engine.calc_dopepw_energy(e);
        return e;
    }
    double energy(std::vector<RESIDUE>& prot) { return energy(prot, sequenceOf(prot)); }
};

// The energy of a registered structure under the engine's last full
// classification, from every registered atom pair by the engine's pair
// rule: each residue pair's atom pairs in registration order, then the
// residue pairs (i, j) column by column (j), each in order of i.
inline double everyPairSum(const dopepw_ac& e, const std::vector<RESIDUE>& prot, const std::string& seq) {
    std::vector<int> residueOf;
    for (std::size_t r = 0; r < prot.size(); ++r)
        for (const ATOM& a : prot[r].arrAtoms)
            if (a.present() && a.name != "SG") residueOf.push_back(static_cast<int>(r));
    const int n = static_cast<int>(prot.size());
    const auto code = [&seq](int r) { return r < static_cast<int>(seq.size()) ? kDopeOrder.code(seq[r]) : -1; };
    std::vector<std::vector<double>> pairs(n, std::vector<double>(n, 0.0));
    for (int a = 0; a < e.natoms(); ++a)
        for (int b = a + 1; b < e.natoms(); ++b) {
            const int ra = residueOf[a], rb = residueOf[b];
            if (rb - ra <= 2) continue;
            pairs[ra][rb] += e.pair_energy(e.term_of(ra, rb), code(ra), code(rb), e.niprop[a], e.niprop[b],
                                           atomDistance(*e.atoms[a], *e.atoms[b]), rb - ra);
        }
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        double column = 0.0;
        for (int i = 0; i < j; ++i) column += pairs[i][j];
        sum += column;
    }
    return sum;
}

// Engine tables with a value for every residue of letters and every atom
// type that scores: a wavy curve with both signs, different for every row.
inline std::vector<std::string> denseTables(const std::string& letters = "AVGKE") {
    std::vector<std::string> tables(8);
    const int types[5] = {dopepw_ac::N, dopepw_ac::CA, dopepw_ac::CB, dopepw_ac::C, dopepw_ac::O};
    for (int t = 0; t < 8; ++t)
        for (char l1 : letters)
            for (char l2 : letters)
                for (int t1 : types)
                    for (int t2 : types) {
                        const int c1 = kDopeOrder.code(l1), c2 = kDopeOrder.code(l2);
                        tables[t] += row(c1, t1, c2, t2, [&](int b) {
                            return std::sin(0.7 * b + c1 + 2.0 * c2 + 0.3 * t1 + 0.11 * t2 + t) * (3.0 - 0.09 * b);
                        });
                    }
    return tables;
}

}  // namespace pairwisetest
