// The network burial potential and term: the energy against a softmax and
// logarithm written out in the test from the weights, the radius and count
// edges, the radius check, and the files refused for holding less than
// their layout needs.
#include "potentials/ScoringByNewESP.h"

#include "common/FatalError.h"
#include "dope/DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// The weight line is a block of 420, then 20 x 30 output weights from 420 on, then 30 x 101 gate
// weights from 1020 on: 4050 in total. byHand indexes by these offsets.
const int G = 30, D = 101, L = 20, kParams = 420 + L * G + G * D;

// A fixed formula, so the file written and the hand computation share the same weights without
// reading them back.
double weight(int k) { return 0.8 * std::sin(0.37 * k + 0.2) * std::cos(0.011 * k); }
// The single zero, at bin 7 and column 5, exercises the skip of cells without a reference; the
// others lie between 0.01 and 0.03.
double reference(int b, int c) { return b == 7 && c == 5 ? 0.0 : 0.01 + 0.002 * ((b * 7 + c * 3) % 11); }
int profileValue(int i, int c) { return ((i * 7 + c * 13) % 23) * 4; }

std::string header(int params = kParams) {
    return "num_params: " + std::to_string(params) + "\nnum_gates: 12\nwindow_size: 5\ndim_features: 7\nsynthetic: 1\n";
}
std::string weightLine(int count) {
    std::ostringstream out;
    // Seventeen significant digits bring a double back unchanged from text; fewer would spoil the
    // comparison at 1e-12.
    out.precision(17);
    for (int k = 0; k < count; ++k) out << (k ? " " : "") << weight(k);
    return out.str() + "\n";
}
std::string referenceLines(int lines = 19, int columns = 27) {
    std::ostringstream out;
    out.precision(17);
    // Bins start at 1: bin 0 is never scored and has no line. The 27 columns stand for radii from
    // 9 up to just under 36 Å.
    for (int b = 1; b <= lines; ++b) {
        out << b;
        for (int c = 0; c < columns; ++c) out << " " << reference(b, c);
        out << "\n";
    }
    return out.str();
}
std::vector<std::string> profile(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) {
        std::string line;
        for (int c = 0; c < 20; ++c) {
            const std::string v = std::to_string(profileValue(i, c));
            // Right-aligned in four columns, so a line of 20 values is 80 characters long; the
            // largest value, 88, always leaves a separating blank.
            line += std::string(4 - v.size(), ' ') + v;
        }
        lines.push_back(line);
    }
    return lines;
}

// A helix (2.3 Å radius, 1.5 Å rise, 100° a residue) of n Cα.
std::vector<RESIDUE> helix(int n) {
    std::vector<RESIDUE> prot;
    for (int i = 0; i < n; ++i) {
        const double t = i * 100.0 * M_PI / 180.0;
        prot.push_back(dopetest::residue("ALA", i, {{"CA", 2.3 * std::cos(t), 2.3 * std::sin(t), 1.5 * i}}));
    }
    return prot;
}

// The term's energy written out: neighbour counts, the window gate inputs,
// the sigmoids, the softmax and the logarithm, residue by residue.
double byHand(const std::vector<RESIDUE>& prot, int profileLines) {
    const int n = static_cast<int>(prot.size());
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            const ATOM& a = prot[i].arrAtoms[0];
            const ATOM& b = prot[j].arrAtoms[0];
            // The coordinates are narrowed to float before subtracting. The radius reaches the
            // energy only through its whole part, so rounding here matters just when it falls next
            // to an integer.
            const float dx = float(a.x) - float(b.x), dy = float(a.y) - float(b.y), dz = float(a.z) - float(b.z);
            sum += double(dx) * dx + double(dy) * dy + double(dz) * dz;
        }
    // There are n(n - 1)/2 pairs, so dividing by n * n - n gives half the mean squared pair
    // distance. One residue would divide by zero; the chains used here have five or more.
    const double rg = std::sqrt(sum / (double(n) * n - n));
    const int col = static_cast<int>(std::floor(rg)) - 9;
    double total = 0.0;
    // The profile window spans i - 2 to i + 2 and must fit both the chain and the profile. With 26
    // profile lines the last residue scored is 23, however long the chain.
    for (int i = 2; i <= n - 3 && i <= profileLines - 3; ++i) {
        int k = 0;
        for (int j = 0; j < n; ++j) {
            const ATOM& a = prot[i].arrAtoms[0];
            const ATOM& b = prot[j].arrAtoms[0];
            if (std::abs(i - j) >= 2 && std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) <= 8.5) ++k;
        }
        // Counts above 20 share the last bin. A count of 0 gives -1 and a count of 1 gives 0, and
        // both are dropped below.
        const int bin = k > 20 ? 19 : k - 1;
        if (bin <= 0 || col < 0 || col > 26 || reference(bin, col) <= 0.0) continue;
        double t[L], z = 0.0;
        for (int b = 0; b < L; ++b) {
            t[b] = 0.0;
            for (int g = 0; g < G; ++g) {
                // Input 100 is the radius column; inputs 0 to 99 are five profile lines of 20
                // values. Both are scaled by 1/100.
                double in = col / 100.0 * weight(420 + L * G + g * D + 100);
                for (int w = 0; w < 5; ++w)
                    for (int c = 0; c < 20; ++c) in += profileValue(i - 2 + w, c) / 100.0 * weight(420 + L * G + g * D + 20 * w + c);
                t[b] += weight(420 + b * G + g) / (1.0 + std::exp(-in));
            }
            z += std::exp(t[b]);
        }
        // The energy is negative where the network finds the bin likelier than the reference does:
        // 0.05 against 0.02 gives -log(2.5), about -0.92.
        total += -std::log(std::exp(t[bin]) / z / reference(bin, col));
    }
    return total;
}

// Writes the parameter file, initialises the term from it and keeps what Init printed. dir is
// declared first and so destroyed last, which keeps the file in place for as long as term lives.
struct Term {
    dopetest::ScratchDir dir;
    ScoringByNewESP term;
    std::string log;
    Term(const std::string& text, std::vector<std::string> lines) {
        const std::string path = dir.write("new_esp.cfg", text);
        // Google Test allows one stderr capture at a time, so a test must not hold its own while
        // it constructs a Term.
        testing::internal::CaptureStderr();
        term.Init(path, lines);
        log = testing::internal::GetCapturedStderr();
    }
    double value(std::vector<RESIDUE> prot) {
        std::string seq, ss;
        return term.evaluate(seq, ss, prot, 0);
    }
};

TEST(ScoringByNewESP, EqualsTheNetworkWrittenOut) {
    const std::string file = header() + weightLine(kParams) + referenceLines();
    Term t(file, profile(26));
    EXPECT_EQ(t.term.mName, "ESP_NEW");
    // The header says 12 gates and 7 features, yet 30 and 101 are expected: the sizes that 4050
    // weights fit, as (4050 - 420) / (20 + 101) = 30.
    EXPECT_EQ(t.term.new_esp.NUM_GATES, 30);
    EXPECT_EQ(t.term.new_esp.NUM_DIM, 101);
    EXPECT_EQ(t.log, "psp file has totally lines of 26\n");
    // Profile lines of 26 residues: in a chain of 40, residues 24 on score 0.
    for (int n : {5, 14, 30, 40}) {
        const std::vector<RESIDUE> prot = helix(n);
        const double expected = byHand(prot, 26);
        // Chains of 5 and 14 have radii below 9 Å and score 0 by both routes. At 30 and 40 the
        // radii are about 13.4 and 17.7 Å, and this check keeps the comparison from passing on two
        // zeros.
        if (n >= 30) {
            ASSERT_NE(expected, 0.0);
        }
        EXPECT_NEAR(t.value(prot), expected, 1e-12 * std::max(1.0, std::fabs(expected))) << n;
    }
    // A four-residue chain scores nothing; a radius above estimated_rg gives 100 rg.
    EXPECT_EQ(t.value(helix(4)), 0.0);
    t.term.estimated_rg = 5.0;
    std::vector<Vector3> trace;
    // The same radius routine is applied to the same Cα positions, which is why the result can be
    // compared exactly.
    for (const RESIDUE& r : helix(30)) trace.push_back(ScoringFunction::getPosition(r.arrAtoms[0]));
    EXPECT_EQ(t.value(helix(30)), 100.0 * ScoringFunction::CalculateRadius(trace));
}

TEST(NewESPEnergy, BinsRadiusColumnsAndReferences) {
    const struct {
        int count, bin;
    } bins[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {20, 19}, {21, 19}, {400, 19}};
    for (const auto& b : bins) EXPECT_EQ(NewESPEnergy::getbin(b.count), b.bin) << b.count;

    // Without gates every bin has t = 0: P = 1/20.
    Term t("num_params: 420\n\n\n\n\n" + weightLine(420) + referenceLines(), profile(8));
    const NewESPEnergy& e = t.term.new_esp;
    EXPECT_EQ(e.NUM_GATES, 0);
    EXPECT_NEAR(e.ComputeProb(3, 0.2, 4), 0.05, 1e-15);
    EXPECT_EQ(e.ComputeProb(1, 0.2, 4), -1.0);
    EXPECT_EQ(e.ComputeProb(6, 0.2, 4), -1.0);
    // Five neighbours fall in bin 4 and a radius of 9.5 in column 0, where the reference is 0.022:
    // the energy is -log(0.05 / 0.022), about -0.82.
    EXPECT_NEAR(e.Energy(3, 9.5, 5), -std::log(0.05 / reference(4, 0)), 1e-12);   // column 0
    EXPECT_NEAR(e.Energy(3, 30.2, 5), -std::log(0.05 / reference(4, 21)), 1e-12); // column 21
    EXPECT_NEAR(e.Energy(3, 35.99, 5), -std::log(0.05 / reference(4, 26)), 1e-12);
    EXPECT_EQ(e.Energy(3, 8.99, 5), 0.0);  // below 9 Å: no column
    EXPECT_EQ(e.Energy(3, 36.0, 5), 0.0);  // column 27 lies outside the row
    // A NaN has no whole part to index a column with, so it must be turned away before the
    // conversion.
    EXPECT_EQ(e.Energy(3, NAN, 5), 0.0);
    EXPECT_EQ(e.Energy(3, 14.0, 8), 0.0);  // reference of bin 7, column 5 is 0
    EXPECT_EQ(e.Energy(3, 14.0, 1), 0.0);  // one neighbour: bin 0
    EXPECT_EQ(e.Energy(-1, 14.0, 5), 0.0);
}

TEST(ScoringByNewESP, WithoutProfileOrFileEveryEnergyIsZero) {
    Term none(header() + weightLine(kParams) + referenceLines(), {});
    EXPECT_EQ(none.log, "psp file has totally lines of 0\nthe protein's profile (.psp): no profile lines; the network "
                        "burial term (ESP_NEW) is 0 throughout\n");
    // The same chain scores nonzero with a profile, so the 0 comes from the missing profile and
    // not from the chain's shape.
    EXPECT_EQ(none.value(helix(30)), 0.0);

    ScoringByNewESP missing;
    std::vector<std::string> lines = profile(30);
    testing::internal::CaptureStderr();
    missing.Init("/nonexistent/new_esp.cfg", lines);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Cannot find the params file for NewESPEnergy: /nonexistent/new_esp.cfg\n");
    std::string seq, ss;
    std::vector<RESIDUE> prot = helix(30);
    EXPECT_EQ(missing.evaluate(seq, ss, prot, 0), 0.0);
}

// A file that holds less than its layout needs, or text where a number
// belongs, reads as the missing file: every energy 0, with one warning
// naming the file, the line and what it lacked.
TEST(NewESPEnergy, FilesShorterThanTheirLayoutReadAsMissing) {
    const std::string whole = header() + weightLine(kParams);
    // The cases follow the reading order: header, weights, references. A message with no line
    // number belongs to an empty file; the others name the line where reading stopped.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", ": warning: the header holds no num_params: line"},
        {"\x8f\x02 7\n\n", ":2: warning: the header holds no num_params: line"},
        {"num_params: x\n", ":1: warning: num_params: holds no number of weights"},
        {"num_params:\n", ":1: warning: num_params: holds no number of weights"},
        {"num_params: 4050\nnum_gates: 1\n\n\n\n" + weightLine(kParams) + referenceLines(),
         ":5: warning: the header holds num_gates: without dim_features:, the width of the gate inputs"},
        {header(), ":5: warning: the file ends before its line of 4050 weights"},
        {header() + weightLine(4000) + referenceLines(), ":6: warning: holds 4000 of the 4050 weights"},
        {header() + "0.5 - " + weightLine(kParams) + referenceLines(), ":6: warning: \"-\" is not a number"},
        {whole + referenceLines(18), ":24: warning: the file ends before the reference probabilities of count bin 19"},
        {whole + referenceLines(19, 26), ":7: warning: holds 26 of the 27 reference probabilities of count bin 1"},
        {whole + "bin 0.1\n", ":7: warning: expected a bin number and 27 reference probabilities of count bin 1"},
        {whole + referenceLines(1) + "2 0.1 x" + referenceLines(1).substr(7), ":8: warning: \"x\" is not a number"},
    };
    for (const auto& c : cases) {
        dopetest::ScratchDir dir;
        const std::string path = dir.write("new_esp.cfg", c.text);
        ScoringByNewESP term;
        std::vector<std::string> lines = profile(30);
        testing::internal::CaptureStderr();
        term.Init(path, lines);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string line = path + c.message + "; its energies are 0\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;
        // Init may print other lines first, so just the tail is compared. The std::min keeps the
        // subtraction from wrapping around when err is shorter than the expected line.
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), line.size())), line) << "the last line";
        std::string seq, ss;
        std::vector<RESIDUE> prot = helix(30);
        EXPECT_EQ(term.evaluate(seq, ss, prot, 0), 0.0) << c.message;
    }
}

// Numbers the layout cannot take end the run, naming the file and line.
TEST(NewESPEnergy, NumbersTheLayoutCannotTakeAreRefused) {
    // Unlike the short files above, these hold text that reads as numbers but with values the
    // layout has no use for. The first is consistent in itself: 4049 weights announced and
    // present, one fewer than 420 + 30 * 121 = 4050.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {header(4049) + weightLine(4049) + referenceLines(), ":5: num_params: 4049 is shorter than the 30 gates need (4050 weights)"},
        {"num_params: nan\n", ":1: num_params: needs a whole number of weights, found \"num_params: nan\""},
        {"num_params: -4050\n", ":1: num_params: needs a whole number of weights, found \"num_params: -4050\""},
        {header() + "0.5 nan " + weightLine(kParams) + referenceLines(), ":6: unreadable weight \"nan\""},
        {header() + weightLine(kParams) + "1 0.1 inf" + referenceLines(1).substr(7), ":7: unreadable reference probability \"inf\""},
    };
    for (const auto& c : cases) {
        dopetest::ScratchDir dir;
        const std::string path = dir.write("new_esp.cfg", c.text);
        NewESPEnergy e;
        std::ostringstream log;
        try {
            e.Init(path, profile(10), log);
            // ADD_FAILURE lets the loop go on to the next case, where FAIL would leave the test.
            ADD_FAILURE() << c.message;
        } catch (const FatalError& err) {
            EXPECT_EQ(std::string(err.what()).substr(0, path.size() + c.message.size()), path + c.message);
        }
    }
    // A profile line without 20 whole numbers.
    dopetest::ScratchDir dir;
    const std::string path = dir.write("new_esp.cfg", header() + weightLine(kParams) + referenceLines());
    std::vector<std::string> lines = profile(10);
    lines[4] = lines[4].substr(0, 76);
    NewESPEnergy e;
    std::ostringstream log;
    try {
        e.Init(path, lines, log, "p/2sdf.psp");
        ADD_FAILURE();
    } catch (const FatalError& err) {
        EXPECT_EQ(std::string(err.what()), "p/2sdf.psp: profile line 5 (\"" + lines[4] + "\") does not begin with 20 whole numbers");
    }
}

}  // namespace
