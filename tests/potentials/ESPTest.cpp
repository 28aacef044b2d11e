// The table burial potential and term: radius columns, counts and names at
// the table's edges, the reader's skips and stops, and the term against
// neighbour counts worked out by hand on small chains.
#include "potentials/ScoringByESP.h"

#include "dope/DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using dopetest::residue;

// A record whose column c holds base + c / 100.
std::string espRecord(const std::string& name, int count, double base) {
    std::ostringstream out;
    out.precision(17);
    out << name << " " << count;
    for (int c = 0; c < 27; ++c) out << " " << base + c / 100.0;
    out << "\n";
    return out.str();
}

// Every row of the table (twenty residues, counts 1..25) at 0: the records
// a test writes after it replace its rows.
std::string zeroTable() {
    static const char* const names[] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
                                        "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
    std::string text;
    for (const char* name : names)
        for (int count = 1; count <= 25; ++count) {
            text += std::string(name) + " " + std::to_string(count);
            for (int c = 0; c < 27; ++c) text += " 0";
            text += "\n";
        }
    return text;
}

TEST(ESPEnergy, RadiusColumns) {
    const struct {
        double rg;
        int column;
    } cases[] = {{6.99, -1}, {7.0, 0}, {8.9, 0}, {9.0, 0}, {9.99, 0}, {10.0, 1}, {34.5, 25}, {35.2, 25}, {36.9, 25},
                 {37.0, 26}, {39.99, 26}, {40.0, -1}, {-8.0, -1}, {NAN, -1}, {1e300, -1}};
    for (const auto& c : cases) EXPECT_EQ(ESPEnergy::RadiusColumn(c.rg), c.column) << c.rg;
}

TEST(ESPEnergy, LookupAtTheTableEdges) {
    std::istringstream in(zeroTable() + espRecord("ALA", 1, 1.0) + espRecord("ALA", 25, 2.0) + espRecord("TYR", 3, 3.0) +
                          espRecord("TYR", 3, 4.0) +  // replaces the one before
                          espRecord("ALA", 26, 9.0) + espRecord("ALA", 0, 9.0) + espRecord("XAA", 2, 9.0) +
                          espRecord("CYS", 2, 5.0));
    std::ostringstream log;
    auto table = ESPEnergy::read(in, "esp.par", log);
    EXPECT_EQ(log.str(), "esp.par: warning: 3 record(s) naming a residue outside the twenty or a count outside 1..25 skipped\n");
    EXPECT_EQ(table->at(0, 25, 3), 2.03);
    EXPECT_EQ(table->at(19, 3, 0), 4.0);   // TYR is code 19 in the alphabetical order
    EXPECT_EQ(table->at(1, 2, 26), 5.26);  // CYS 1
    EXPECT_EQ(table->at(1, 1, 0), 0.0);

    // Energy through a potential holding the file.
    dopetest::ScratchDir dir;
    const std::string path = dir.write("esp.par", zeroTable() + espRecord("ALA", 1, 1.0) + espRecord("ALA", 25, 2.0));
    ESPEnergy esp;
    std::ostringstream loading;
    esp.Init(path, loading);
    EXPECT_EQ(loading.str(), "ESP loadfile " + path + "\nread esp done.\n");
    std::ostringstream diag;
    EXPECT_NEAR(esp.Energy("ALA", 25, 36.9, diag), 2.25, 1e-12);  // row 24, column 25
    EXPECT_NEAR(esp.Energy("ALA", 25, 37.0, diag), 2.26, 1e-12);
    EXPECT_NEAR(esp.Energy("ALA", 1, 7.0, diag), 1.0, 1e-12);
    EXPECT_EQ(esp.Energy("ALA", 1, 6.99, diag), 0.0);
    EXPECT_EQ(esp.Energy("ALA", 1, 40.0, diag), 0.0);
    EXPECT_EQ(esp.Energy("ALA", 26, 12.0, diag), 0.0);
    EXPECT_EQ(esp.Energy("ala", 1, 12.0, diag), 0.0);
    EXPECT_EQ(esp.Energy("ALA", -1, 12.0, diag), 0.0);
    EXPECT_EQ(diag.str(), "");
    EXPECT_EQ(esp.Energy("ALA", 0, 12.7, diag), 0.0);
    EXPECT_EQ(diag.str(), "ESP:Energy(0, 0, 3)\n");
}

// A file that falls short reads as the missing file (every energy 0), with
// a warning naming the file, the line and what it lacked.
TEST(ESPEnergy, BadTablesReadAsMissing) {
    const std::string whole = zeroTable() + espRecord("ALA", 1, 1.0);
    const int line = 502;  // of the record after whole
    const std::string at = "t:" + std::to_string(line) + ": warning: ";
    std::string unnamed = zeroTable();  // without the row of TYR 25
    unnamed.erase(unnamed.rfind("TYR 25"));
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {whole + "ALA 2 0.5 0.5\n", at + "truncated record of ALA: expected a count and 27 energies, found 1 and 2"},
        {whole + "ALA two 0.5\n", at + "unreadable field \"two\" in the record of ALA"},
        {whole + "ALA 2 0.5 x1\n", at + "unreadable field \"x1\" in the record of ALA"},
        {whole + "ALA 2 0.5 nan\n", at + "unreadable field \"nan\" in the record of ALA"},
        {whole + "ALA\n", at + "truncated record of ALA: expected a count and 27 energies, found 0 and 0"},
        // A file cut at a line end reads record by record: the rows tell.
        {unnamed, "t: warning: names 499 of the 500 rows the table needs"},
        {unnamed + espRecord("TYR", 26, 1.0),
         "t: warning: 1 record(s) naming a residue outside the twenty or a count outside 1..25 skipped\n"
         "t: warning: names 499 of the 500 rows the table needs"},
        {"", "t: warning: names 0 of the 500 rows the table needs"},
        {"\n \n\n", "t: warning: names 0 of the 500 rows the table needs"},
    };
    dopetest::ScratchDir dir;
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream log;
        EXPECT_EQ(ESPEnergy::read(in, "t", log), nullptr) << c.message;
        EXPECT_EQ(log.str(), c.message + "; its energies are 0\n");

        const std::string path = dir.write("esp.par", c.text);
        ESPEnergy esp;
        std::ostringstream loading;
        esp.Init(path, loading);
        std::string named;  // the message with the file's path for "t"
        for (std::size_t start = 0; start < c.message.size();) {
            const std::size_t end = std::min(c.message.find('\n', start), c.message.size());
            named += path + c.message.substr(start + 1, end + 1 - start - 1);
            start = end + 1;
        }
        EXPECT_EQ(loading.str(), "ESP loadfile " + path + "\n" + named + "; its energies are 0\nread esp done.\n");
        EXPECT_EQ(esp.table().at(0, 1, 0), 0.0);
    }
    // A file that cannot be opened: every energy 0, both lines and a warning.
    ESPEnergy esp;
    std::ostringstream log;
    esp.Init("/nonexistent/esp.par", log);
    EXPECT_EQ(log.str(), "ESP loadfile /nonexistent/esp.par\n/nonexistent/esp.par: warning: cannot open the ESP table "
                         "file; its energies are 0\nread esp done.\n");
}

RESIDUE ca(const std::string& name, int seq, double x, double y, double z) {
    return residue(name, seq, {{"CA", x, y, z}, {"CB", x, y + 1.5, z}});
}

struct Term {
    dopetest::ScratchDir dir;
    ScoringByESP term;
    // Energies by residue and count: ALA count k, column c -> k + c / 100;
    // GLY count k -> 10 k (large: reported).
    Term() {
        std::string text = zeroTable();
        for (int k = 1; k <= 25; ++k) text += espRecord("ALA", k, k) + espRecord("GLY", k, 10.0 * k);
        text += "SER 1";
        for (int c = 0; c < 27; ++c) text += " 3";
        text += "\n";
        const std::string path = dir.write("esp.par", text);
        testing::internal::CaptureStderr();
        term.Init(path);
        testing::internal::GetCapturedStderr();
    }
    double value(std::vector<RESIDUE> prot, std::string& log) {
        std::string seq, ss;
        testing::internal::CaptureStderr();
        const double e = term.evaluate(seq, ss, prot, 0);
        log = testing::internal::GetCapturedStderr();
        return e;
    }
};

TEST(ScoringByESP, NeighbourCountsWorkedByHand) {
    Term t;
    std::string log;
    // Six residues, Cα on a line 3.8 Å apart: residue j has neighbours at
    // chain distance 2 (7.6 Å) only; 3 steps are 11.4 Å.
    std::vector<RESIDUE> line;
    for (int i = 0; i < 6; ++i) line.push_back(ca("ALA", i, 3.8 * i, 0, 0));
    // Radius: sqrt(sum over pairs d^2 / (n^2 - n)) with d = 3.8 |i - j|.
    double sum = 0.0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j) sum += (3.8 * (i - j)) * (3.8 * (i - j));
    const double rg = std::sqrt(sum / 30.0);
    ASSERT_EQ(ESPEnergy::RadiusColumn(rg), 0);  // 7.67 Å
    // Counts 1, 1, 2, 2, 1 for residues 0..4 (the last is not scored): column 0.
    EXPECT_NEAR(t.value(line, log), 1 + 1 + 2 + 2 + 1, 1e-12);
    EXPECT_EQ(log, "");

    // Chain distance 1 never counts, even at 3.8 Å; two residues: residue 0
    // alone is scored, without neighbours, with the diagnostic line.
    std::vector<RESIDUE> two = {ca("ALA", 0, 0, 0, 0), ca("ALA", 1, 3.8, 0, 0)};
    EXPECT_EQ(t.value(two, log), 0.0);
    EXPECT_EQ(log, "ESP:Energy(0, 0, -7)\n");  // rg 3.8 / sqrt 2

    // A glycine with 1 neighbour scores 10.04 (> 3: reported); a serine
    // with 1 scores exactly 3.0 (silent); a residue without CA is skipped
    // and is no one's neighbour.
    std::vector<RESIDUE> mixed = {ca("GLY", 0, 0, 0, 0), ca("ALA", 1, 3.8, 0, 0), ca("SER", 2, 7.6, 0, 0),
                                  residue("ALA", 3, {{"CB", 11.4, 0, 0}}), ca("ALA", 4, 30.0, 0, 0)};
    const double e = t.value(mixed, log);
    // GLY 0: SER 2 at 7.6 -> 1; ALA 1: none (-> 0 with diagnostic); SER 2:
    // GLY 0 -> 1 -> 3.0; ALA 3: no CA; ALA 4 is last.
    std::vector<Vector3> trace = {Vector3(0, 0, 0), Vector3(3.8f, 0, 0), Vector3(7.6f, 0, 0), Vector3(30, 0, 0)};
    const double radius = ScoringFunction::CalculateRadius(trace);
    ASSERT_EQ(ESPEnergy::RadiusColumn(radius), 4);  // 13.46 Å
    EXPECT_NEAR(e, 10.04 + 3.0, 1e-12);
    std::ostringstream expected;
    expected << " GLY 0 :: 1 " << radius << " " << 10.0 + 4 / 100.0 << "\nESP:Energy(0, 0, 4)\n";
    EXPECT_EQ(log, expected.str());
}

}  // namespace
