/*
 * Scores how well a residue's neighbour count fits its sequence surroundings, using a small gated
 * network and a table of reference probabilities. Init reads and checks the whole parameter file
 * into locals, stores them, then turns the profile into fractions and sums the window part of each
 * gate input once per residue. Energy later adds only the radius part, through ComputeProb, and
 * compares the probability of the observed bin with its reference. Init must have succeeded before
 * the weight accessors or ComputeProb are used for a residue.
 */
#include "potentials/NewESPEnergy.h"

#include "common/FatalError.h"
#include "common/InputFile.h"
#include "common/NumberText.h"
#include "common/TextInput.h"
#include "common/TableDamage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// 20 * 21 = 420, the same offset that getGateWeight and getStateWeight write as a literal; the two
// must stay equal.
const int kTransitionBlock = NewESPEnergy::NUM_BIN * (NewESPEnergy::NUM_BIN + 1);
const int kWindow = 5;
const int kProfileColumns = 20;
// Blank and unrecognised lines count towards these five, so the weights are always taken from the
// sixth line.
const int kHeaderLines = 5;

std::vector<std::string> fieldsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    std::string f;
    while (in >> f) fields.push_back(f);
    return fields;
}

// Whether strtod reads a number from the token's start ("nan", "1e999" and
// "-4" included): what is not is text where a number belongs.
bool readsNumber(const std::string& token) {
    std::size_t read = 0;
    leadingDouble(token, &read);
    return read != 0;
}

}  // namespace

void NewESPEnergy::Init(const std::string& file, const std::vector<std::string>& profile, std::ostream& log,
                        const std::string& profileSource) {
    std::ifstream in = openInputFile(file);
    if (!in) {
        log << "ERROR: Cannot find the params file for NewESPEnergy: " << file << std::endl;
        return;
    }
    // failInput ends the run, so callers of fail need no return after it. lacks only logs, and
    // each caller must return itself.
    auto fail = [&](int lineNo, const std::string& what) { failInput(file + ":" + std::to_string(lineNo), what); };
    // A file that holds less than its layout needs, or text where a number
    // belongs, is the file missing: the object keeps what it held, every
    // energy of a new one is 0. Numbers the layout cannot take end the run.
    auto lacks = [&](int lineNo, const std::string& what) {
        log << tabledamage::warning(file, lineNo, what + "; its energies are 0") << std::endl;
    };

    int params = 0, gates = 0, window = 0, dim = 0;
    bool haveParams = false;
    std::string line;
    int lineNo = 0;
    for (; lineNo < kHeaderLines && readLine(in, line);) {
        ++lineNo;
        const std::vector<std::string> f = fieldsOf(line);
        if (f.empty()) continue;
        if (f[0] == "num_params:") {
            if (f.size() < 2 || !readsNumber(f[1])) {
                lacks(lineNo, "num_params: holds no number of weights");
                return;
            }
            if (!parseInt(f[1], params) || params < 0)
                fail(lineNo, "num_params: needs a whole number of weights, found \"" + line + "\"");
            haveParams = true;
        } else if (f[0] == "num_gates:") {
            // The label alone selects the fixed size; the number written on the line is not read.
            // The same holds for dim_features: and its 101 inputs.
            gates = 30;
        } else if (f[0] == "window_size:") {
            window = 1;
        } else if (f[0] == "dim_features:") {
            dim = 101;
        }
    }
    if (!haveParams) {
        lacks(lineNo, "the header holds no num_params: line");
        return;
    }
    // The window inputs and the radius input are columns of the gate input
    // weights: gates without their width cannot be read.
    if (gates > 0 && dim == 0) {
        lacks(lineNo, "the header holds num_gates: without dim_features:, the width of the gate inputs");
        return;
    }
    // With 30 gates and 101 inputs this is 420 + 600 + 3030 = 4050 weights. The check keeps every
    // index formed by the weight accessors inside the vector.
    const long long needed = kTransitionBlock + static_cast<long long>(NUM_BIN) * gates + static_cast<long long>(gates) * dim;
    if (params < needed)
        fail(lineNo, "num_params: " + std::to_string(params) + " is shorter than the " + std::to_string(gates) +
                         " gates need (" + std::to_string(needed) + " weights)");
    log << "psp file has totally lines of " << profile.size() << std::endl;

    // Grown as read, so a count the line does not hold allocates nothing.
    std::vector<double> readWeights;
    if (!readLine(in, line)) {
        lacks(lineNo, "the file ends before its line of " + std::to_string(params) + " weights");
        return;
    }
    ++lineNo;
    {
        std::istringstream values(line);
        std::string f;
        double w;
        // The size is tested before a token is extracted, so anything after the last expected
        // weight on the line is ignored.
        while (static_cast<int>(readWeights.size()) < params && values >> f) {
            if (!readsNumber(f)) {
                lacks(lineNo, tabledamage::quoted(f) + " is not a number");
                return;
            }
            // Reached by tokens that start like a number but that parseDouble refuses, such as nan
            // or 1e999.
            if (!parseDouble(f, w)) fail(lineNo, "unreadable weight \"" + f + "\"");
            readWeights.push_back(w);
        }
        if (static_cast<int>(readWeights.size()) < params) {
            lacks(lineNo, "holds " + std::to_string(readWeights.size()) + " of the " + std::to_string(params) + " weights");
            return;
        }
    }

    // The file has rows for bins 1 to 19 only. Row 0 stays 0 and is not consulted, because Energy
    // returns before the lookup for bin 0.
    std::vector<double> reference(static_cast<std::size_t>(NUM_BIN) * kReferenceColumns, 0.0);
    for (int b = 1; b < NUM_BIN; ++b) {
        const std::string bin = " of count bin " + std::to_string(b);
        if (!readLine(in, line)) {
            lacks(lineNo, "the file ends before the reference probabilities" + bin);
            return;
        }
        ++lineNo;
        const std::vector<std::string> f = fieldsOf(line);
        if (f.empty() || !readsNumber(f[0])) {
            lacks(lineNo, "expected a bin number and " + std::to_string(kReferenceColumns) + " reference probabilities" + bin);
            return;
        }
        // The bin number must be a whole number, but its value is not compared with b: rows are
        // assigned by their order in the file.
        int ignored;
        if (!parseInt(f[0], ignored))
            fail(lineNo, "expected a bin number and " + std::to_string(kReferenceColumns) + " reference probabilities" + bin);
        if (static_cast<int>(f.size()) - 1 < kReferenceColumns) {
            lacks(lineNo, "holds " + std::to_string(f.size() - 1) + " of the " + std::to_string(kReferenceColumns) +
                              " reference probabilities" + bin);
            return;
        }
        for (int c = 0; c < kReferenceColumns; ++c) {
            if (!readsNumber(f[c + 1])) {
                lacks(lineNo, tabledamage::quoted(f[c + 1]) + " is not a number");
                return;
            }
            if (!parseDouble(f[c + 1], reference[b * kReferenceColumns + c]))
                fail(lineNo, "unreadable reference probability \"" + f[c + 1] + "\"");
        }
    }

    // Nothing in the object has changed up to here, which is what lets the early returns keep its
    // former contents. The sizes and weights must be set before the two calls below, which index
    // by them, and the profile must be converted before the gate sums read it.
    NUM_PARAMS = params;
    NUM_GATES = gates;
    WINDOW_SIZE = window;
    NUM_DIM = dim;
    m_len = static_cast<int>(profile.size());
    weights = std::move(readWeights);
    p_ref = std::move(reference);
    Gates_table.assign(static_cast<std::size_t>(NUM_GATES) * m_len, 0.0);
    mGate.assign(static_cast<std::size_t>(NUM_GATES), 0.0);
    CalculatePSP(profile, profileSource);
    ComputeGatesTable();
}

int NewESPEnergy::CalculatePSP(const std::vector<std::string>& psp_s, const std::string& profileSource) {
    if (m_len <= 0) return 1;
    psp.assign(static_cast<std::size_t>(m_len) * kProfileColumns, 0.0);
    for (int i = 0; i < m_len; ++i) {
        const std::vector<std::string> f = fieldsOf(psp_s[i]);
        int value = 0;
        for (int c = 0; c < kProfileColumns; ++c) {
            // The length test comes first so that a short line never indexes past its fields. A
            // profile entry of 35 is stored as 0.35.
            if (c >= static_cast<int>(f.size()) || !parseInt(f[c], value))
                failInput(profileSource, "profile line " + std::to_string(i + 1) + " (\"" + psp_s[i] +
                                             "\") does not begin with " + std::to_string(kProfileColumns) +
                                             " whole numbers");
            psp[static_cast<std::size_t>(i) * kProfileColumns + c] = value / 100.0;
        }
    }
    return 1;
}

int NewESPEnergy::getbin(int nContact) {
    // Counts of 0 and 1 both fall in bin 0, and 20 shares bin 19 with everything above it.
    if (nContact < 1) return 0;
    if (nContact > NUM_BIN) return NUM_BIN - 1;
    return nContact - 1;
}

void NewESPEnergy::ComputeGatesTable() {
    // Only residues with two neighbours on each side have a full window; a chain of five scores
    // residue 2 alone. The other entries keep the 0 set by Init.
    for (int g = 0; g < NUM_GATES; ++g)
        for (int i = 2; i <= m_len - 3; ++i) {
            double sum = 0.0;
            // Window place w = 2 is the residue itself, so its profile column 7 is input 20 * 2 +
            // 7 = 47.
            for (int w = 0; w < kWindow; ++w)
                for (int c = 0; c < kProfileColumns; ++c)
                    sum += psp[static_cast<std::size_t>(i - 2 + w) * kProfileColumns + c] *
                           getGateWeight(g, kProfileColumns * w + c);
            Gates_table[static_cast<std::size_t>(g) * m_len + i] = sum;
        }
}

double NewESPEnergy::ComputeProb(int res, double rg, int bin) const {
    if (res < 2 || res > m_len - 3) return -1.0;
    // A buffer shared by all calls on this object, written even though the method is const;
    // concurrent calls on one object would overwrite each other's gate outputs.
    double* const out = mGate.data();
    for (int g = 0; g < NUM_GATES; ++g) {
        // The last input column, 100, carries the radius; the window's 100 columns are already
        // summed in Gates_table.
        const double z = Gates_table[static_cast<std::size_t>(g) * m_len + res] + rg * getGateWeight(g, NUM_DIM - 1);
        out[g] = 1.0 / (1.0 + std::exp(-z));
    }
    double t[NUM_BIN];
    double top = -HUGE_VAL;
    for (int b = 0; b < NUM_BIN; ++b) {
        double sum = 0.0;
        for (int g = 0; g < NUM_GATES; ++g) sum += getStateWeight(b, g) * out[g];
        t[b] = sum;
        top = std::max(top, sum);
    }
    // Shifted by the largest potential so large weights cannot overflow exp.
    double total = 0.0;
    // The largest term is exp(0) = 1, so the total is at least 1 for finite potentials and the
    // division is well defined.
    for (int b = 0; b < NUM_BIN; ++b) total += std::exp(t[b] - top);
    return std::exp(t[bin] - top) / total;
}

double NewESPEnergy::Energy(int res, double rg, int at_count) const {
    const int b = getbin(at_count);
    if (b == 0 || res < 0) return 0.0;
    // The range is 9 up to but not including 36, and NaN fails it, so the cast below gives a
    // column from 0 to 26.
    if (!(rg >= 9.0 && rg < 9.0 + kReferenceColumns)) return 0.0;
    const int col = static_cast<int>(rg) - 9;
    // The network sees the whole-ångström column scaled by 100: a radius of 17.6 gives column 8
    // and input 0.08, the same as 17.1.
    const double P = ComputeProb(res, col / 100.0, b);
    // Catches the -1 of a residue too near a chain end as well as a probability that underflowed
    // to 0, before the logarithm.
    if (!(P > 0.0)) return 0.0;
    const double ref = p_ref[static_cast<std::size_t>(b) * kReferenceColumns + col];
    if (!(ref > 0.0)) return 0.0;
    // Negative when the network finds the bin likelier than the reference does: P = 0.10 against
    // 0.05 gives -ln 2, about -0.69.
    return -std::log(P / ref);
}
