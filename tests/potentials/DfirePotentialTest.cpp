/*
 * Checks how dDFIRE turns an atom-type file and a count file into energy tables, using small
 * synthetic texts with two or three atom kinds. Data flows in a fixed order: rdpolar assigns kind
 * and polar indices, then initEobs uses those sizes to lay out the counts and convert them to
 * distance and orientation energies. The early tests drive these two steps on in-memory streams;
 * the last two run Init on real files in a scratch directory. Expected energies are recomputed
 * from the counts as -0.01 times the log of observed over expected. Much of the behaviour is
 * checked through text captured from stderr, so the wording of the messages is part of what is
 * tested.
 */
#include "potentials/dDFIRE.h"

#include "DfireTestUtil.h"
#include "common/FatalError.h"
#include "potentials/restype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dfiretest::aminoText;
using dfiretest::dfireText;

// A first flag of 0 opens a new kind and 1 joins the current one, so four ATOM lines give three
// kinds: OD2 shares kind 2 and polar index 1 with OD1. Polar indices number the polar kinds
// separately, and a listed nonpolar kind such as that of ALA CA gets -1.
TEST(DfirePotential, AtomKindsAndPolarIndices) {
    dDFIRE d;
    dDFIRETables t;
    std::istringstream in(aminoText("ATOM ALA N 0 1\nATOM ALA CA 0 0\nATOM ASP OD1 0 1\nATOM ASP OD2 1 1\n") +
                          "PLN ASP CG OD1 OD2\n");
    testing::internal::CaptureStderr();
    d.rdpolar(in, "amino.dat", t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Init dDFIRE: reading amino.dat\nnkind: 3; npolar: 2; nplane: 1\n");
    EXPECT_EQ(d.nkind, 3);
    EXPECT_EQ(d.npolar, 2);
    EXPECT_EQ(t.nkind, 3);
    EXPECT_EQ(t.npolar, 2);
    const struct {
        const char* res;
        const char* atom;
        int kind, polar;
    } cases[] = {{"ALA", "N", 0, 0}, {"ALA", "CA", 1, -1}, {"ASP", "OD1", 2, 1}, {"ASP", "OD2", 2, 1},
                 {"ALA", "C", 0, 0}};  // a type the file does not list keeps kind 0, polar index 0
    for (const auto& c : cases) {
        const int type = defineAtype(c.res, c.atom);
        EXPECT_EQ(t.iskind[type], c.kind) << c.res << " " << c.atom;
        EXPECT_EQ(t.ispolar[type], c.polar) << c.res << " " << c.atom;
    }
    // The PLN line is stored as its four words, residue first, so index 3 is the last atom.
    ASSERT_EQ(d.aa_plane.size(), 1u);
    EXPECT_EQ(d.aa_plane[0][3], "OD2");
}

TEST(DfirePotential, AtomTypeLinesThatCannotBeUsedAreSkipped) {
    dDFIRE d;
    dDFIRETables t;
    std::istringstream in(aminoText("ATOM ALA N 1 1\n"    // continues a kind that does not exist
                                    "ATOM ALA CA x 0\n"   // no flag
                                    "ATOM ALA CG 0 0\n"   // no such atom
                                    "ATOM ALA O 0 1\n"));
    testing::internal::CaptureStderr();
    d.rdpolar(in, "amino.dat", t);
    // The closing summary shows that none of the three rejected lines used up a number: ALA CG
    // asks for a new kind, yet ALA O still opens the first one and nkind ends at 1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Init dDFIRE: reading amino.dat\n"
              "amino.dat: \"ATOM ALA N 1 1\" continues a kind before any kind was opened; line skipped\n"
              "amino.dat: \"ATOM ALA CA x 0\": expected residue, atom and two flags; line skipped\n"
              "Unkown atom: ALA CG\n"
              "nkind: 1; npolar: 1; nplane: 0\n");
    EXPECT_EQ(t.ispolar[defineAtype("ALA", "O")], 0);
}

// Two kinds (ALA N, ALA O), both polar.
const char* kTwoPolarKinds = "ATOM ALA N 0 1\nATOM ALA O 0 1\n";

// Runs both readers in their required order, since initEobs needs the kind and polar counts that
// rdpolar stores in the tables. Options such as bsym must be set on the dDFIRE before the call.
// Stderr from both steps goes to err when it is given and is otherwise dropped.
dDFIRETables readTables(dDFIRE& d, const std::string& counts, std::string* err = nullptr) {
    dDFIRETables t;
    std::istringstream amino(aminoText(kTwoPolarKinds)), dfire(counts);
    testing::internal::CaptureStderr();
    d.rdpolar(amino, "amino.dat", t);
    d.initEobs(dfire, "dfire.1", t);
    const std::string captured = testing::internal::GetCapturedStderr();
    if (err) *err = captured;
    return t;
}

// Expected count of bin i from the last bin's count.
double expected(double last, int i) { return last * std::pow((i + 0.5) / 29.5, 1.61); }

// Covers each branch of the count-to-energy conversion on one kind pair: no count, more than
// expected, fewer than expected, far fewer, and exactly as expected.
TEST(DfirePotential, DistanceEnergiesAgainstTheReferenceState) {
    auto counts = [](int a, int b, int i) -> double {
        if (a != 0 || b != 0) return i == 3 && a == 1 && b == 1 ? 5 : 0;  // no last-bin count
        switch (i) {
            case 29: return 100;
            case 0: return 0;
            case 5: return 10 * expected(100, 5);
            case 6: return 0.01 * expected(100, 6);
            case 7: return 1e-5 * expected(100, 7);
            default: return expected(100, i);
        }
    };
    dDFIRE d;
    d.bsym = false;
    std::string err;
    const dDFIRETables t = readTables(d, dfireText(2, 2, counts, dfiretest::flat, dfiretest::flat), &err);
    // An empty bin has no logarithm, so it takes the fixed value 0.1, which is also the upper
    // limit for rare counts.
    EXPECT_NEAR(t.distance(0, 0, 0), 0.1, 1e-7);
    EXPECT_NEAR(t.distance(0, 0, 5), -0.01 * std::log(10.0), 1e-6);
    EXPECT_NEAR(t.distance(0, 0, 5), -0.023, 5e-4);
    EXPECT_NEAR(t.distance(0, 0, 6), 0.046, 5e-4);
    EXPECT_NEAR(t.distance(0, 0, 7), 0.1, 1e-7);  // -0.01 ln 1e-5 = 0.115, capped
    for (int i : {1, 10, 20, 29}) EXPECT_NEAR(t.distance(0, 0, i), 0.0, 1e-6) << i;
    // A count without a last-bin count to compare with gets the empty-count value.
    EXPECT_NEAR(t.distance(1, 1, 3), 0.1, 1e-7);
    EXPECT_NEAR(t.distance(0, 1, 12), 0.1, 1e-7);

    // Only pair (1, 1) is reported, for its 5 counts in bin 3. Pairs that are empty in every bin
    // also get 0.1 but are not counted in the message.
    EXPECT_NE(err.find("dfire.1: 1 distance counts of kind pairs without a count in the last bin take the "
                       "empty-count energy 0.1\n"),
              std::string::npos)
        << err;
}

// With bsym on, the counts of (0, 1) and (1, 0) are added before the logarithm, in the last bin
// too. Bin 5 has 35 + 70 = 105 against 129 * 0.067 = 8.6 expected, giving about -0.025 for both
// orders. With bsym off the two orders stay apart, at about -0.022 and -0.027.
TEST(DfirePotential, SymmetricCountsSumBothTriangles) {
    auto counts = [](int a, int b, int i) -> double { return a == 0 && b == 1 ? 30 + i : a == 1 && b == 0 ? 70 : 50; };
    for (bool bsym : {true, false}) {
        dDFIRE d;
        d.bsym = bsym;
        const dDFIRETables t = readTables(d, dfireText(2, 2, counts, dfiretest::flat, dfiretest::flat));
        const double sum5 = 35 + 70, sum29 = 59 + 70;
        const double e = -0.01 * std::log(sum5 / expected(sum29, 5));
        if (bsym) {
            EXPECT_NEAR(t.distance(0, 1, 5), e, 1e-6);
            EXPECT_EQ(t.distance(0, 1, 5), t.distance(1, 0, 5));
        } else {
            EXPECT_NEAR(t.distance(0, 1, 5), -0.01 * std::log(35 / expected(59, 5)), 1e-6);
            EXPECT_NEAR(t.distance(1, 0, 5), -0.01 * std::log(70 / expected(70, 5)), 1e-6);
        }
    }
}

TEST(DfirePotential, OrientationEnergiesFromAngleCounts) {
    // Both rows sum to 12 over six cosine bins, so the reference is the mean, 2. A count of 1
    // gives a ratio of 0.5, 7 gives 3.5 and 12 gives 6; an empty cosine bin takes 0.02 instead of
    // a logarithm.
    const double skewed[6] = {1, 1, 1, 1, 1, 7}, lonely[6] = {0, 0, 0, 0, 0, 12};
    auto av = [&](int p, int k, int i, int c) -> double {
        if (i != 4) return 3;
        if (p == 0 && k == 0) return skewed[c];
        if (p == 0 && k == 1) return lonely[c];
        return 0;  // p 1, k 0 and 1: no count at all
    };
    // The polar-polar block is read below its diagonal only: row 0 column 1
    // is never read, row 1 column 0 gives both.
    auto vv = [&](int p, int q, int i, int c) -> double {
        // Equal counts in the other distance bins give energy 0, so the shaped values can only
        // come from bin 4.
        if (i != 4) return 3;
        return p == 1 && q == 0 ? skewed[c] : p == 0 && q == 1 ? 1000 * c : 2;
    };
    dDFIRE d;
    const dDFIRETables t = readTables(d, dfireText(2, 2, [](int, int, int) { return 10; }, av, vv));
    const double low = -0.01 * std::log(0.5), high = -0.01 * std::log(3.5);
    EXPECT_NEAR(low, 0.0069, 1e-4);
    EXPECT_NEAR(high, -0.0125, 1e-4);
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(t.av(0, 0, 4)[c], c < 5 ? low : high, 1e-7);
        EXPECT_NEAR(t.av(0, 1, 4)[c], c < 5 ? 0.02 : -0.01 * std::log(6.0), 1e-7);
        EXPECT_NEAR(t.av(1, 1, 4)[c], 0.02, 1e-7);
        EXPECT_NEAR(t.av(1, 0, 9)[c], 0.0, 1e-7);  // equal counts
        EXPECT_NEAR(t.vv(1, 0, 4)[c], c < 5 ? low : high, 1e-7);
        // Exact equality is wanted here because both orders must hold the same value; the 1000 * c
        // counts would give a different result if row 0 column 1 were used.
        EXPECT_EQ(t.vv(0, 1, 4)[c], t.vv(1, 0, 4)[c]);
        EXPECT_NEAR(t.vv(0, 0, 4)[c], 0.0, 1e-7);
    }
}

// Structural errors throw FatalError with status 1, and the message gives the file name plus the
// line or block where reading stopped.
TEST(DfirePotential, MalformedCountFilesEndTheRun) {
    auto n = [](int, int, int) { return 10; };
    const std::string good = dfireText(2, 2, n, dfiretest::flat, dfiretest::flat);
    std::string noColon = good;
    noColon.replace(0, good.find('\n'), "distance bin 0");
    std::string shortRow = good;
    const std::string firstRow = "polar atom orientation\nbin 0\n";
    shortRow.erase(shortRow.find(firstRow) + firstRow.size(), 2);  // the first count of the first row
    // The truncated case is cut just after this header, at a line end, so reading fails for want
    // of rows and not because of a short one.
    const std::string reference = "reference:\n";
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"header without a colon", noColon, "dfire.1:1: Error, distance bin 0"},
        // 30 x 3 distance lines, 31 reference lines, two headers: line 124
        {"orientation row of 11 counts", shortRow, "dfire.1:124: expected 12 counts, found 11"},
        {"truncated", good.substr(0, good.find(reference) + reference.size()),
         "dfire.1: ends before reference counts of distance bin 0"},
        {"not a number", "distance bin: 0\n1 x\n", "dfire.1:2: \"x\" is not a count"},
    };
    for (const auto& c : cases) {
        dDFIRE d;
        dDFIRETables t;
        std::istringstream amino(aminoText(kTwoPolarKinds)), dfire(c.text);
        testing::internal::CaptureStderr();
        d.rdpolar(amino, "amino.dat", t);
        // Every message names the atom-type file whose kinds lay the counts out.
        const std::string layout = " (a layout of " + std::to_string(t.nkind) + " atom kinds, " +
                                   std::to_string(t.npolar) + " of them polar, from amino.dat)";
        try {
            // The optional last argument is the atom-type file name that appears in the layout
            // part of the message.
            d.initEobs(dfire, "dfire.1", t, "amino.dat");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), c.message + layout) << c.what;
            EXPECT_EQ(e.status(), 1);
        }
        // Ends the capture whether or not an exception was caught; googletest allows one stderr
        // capture at a time, so the next case could not start its own otherwise.
        testing::internal::GetCapturedStderr();
    }
}

// Unlike an orientation row, a distance row of the wrong length does not end the run: it is echoed
// after "Nobs:" and its leading values are used.
TEST(DfirePotential, DistanceRowsOfAnotherLengthAreReportedAndRead) {
    auto n = [](int, int, int) { return 10; };
    std::string text = dfireText(2, 2, n, dfiretest::flat, dfiretest::flat);
    text.replace(text.find("10 10\n"), 6, "40 10 99\n");  // bin 0, kind 0: one value too many
    dDFIRE d;
    dDFIRETables t;
    std::istringstream amino(aminoText(kTwoPolarKinds)), dfire(text);
    testing::internal::CaptureStderr();
    d.rdpolar(amino, "amino.dat", t);
    d.initEobs(dfire, "dfire.1", t);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Nobs:40 10 99\n"), std::string::npos) << err;
    // The first two values are used.
    EXPECT_NEAR(t.distance(0, 0, 0), -0.01 * std::log(40 / expected(10, 0)), 1e-6);
    // The value is 20 because (0, 1) and (1, 0) each hold 10; the surplus 99 must not spill into
    // the next row.
    EXPECT_NEAR(t.distance(0, 1, 0), -0.01 * std::log(20 / expected(20, 0)), 1e-6);
}

// Gives each test a scratch directory holding its own input files. The process id keeps parallel
// runs apart, but tests within one process get the same path, so files left behind would be seen
// by the next test.
class DfireFiles : public testing::Test {
protected:
    void SetUp() override {
        dir = testing::TempDir() + "dfire" + std::to_string(getpid()) + "/";
        mkdir(dir.c_str(), 0755);
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so a test that writes a file under a new name
        // must add it to this list. Removing a file that was never written just fails and is
        // ignored.
        for (const char* f : {"amino.dat", "dfire.1", "dDFIRE.cfg"}) std::remove((dir + f).c_str());
        rmdir(dir.c_str());
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Init reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir + name) << text; }
    // Ends with a slash, because file names are appended to it directly.
    std::string dir;
};

TEST_F(DfireFiles, InitReadsTheTablesAndTheCoefficients) {
    write("amino.dat", aminoText(kTwoPolarKinds));
    write("dfire.1", dfireText(2, 2, [](int, int, int i) { return i == 29 ? 10 : 100; }, dfiretest::flat,
                               dfiretest::flat));
    write("dDFIRE.cfg", "P_COEFFICIENT=0.3\nQ_COEFFICIENT =0.7\nPQ_COEFFICIENT= 0.25\n# comment\n");
    dDFIRE d;
    d.datadir = dir;
    testing::internal::CaptureStderr();
    d.Init(true, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.tables().nkind, 2);
    EXPECT_NEAR(d.tables().distance(1, 0, 29), 0.0, 1e-7);
    // Bin 28 holds 100 counts against a last bin of 10, well above expected, so its energy is
    // about -0.024.
    EXPECT_LT(d.tables().distance(1, 0, 28), 0.0);
    EXPECT_DOUBLE_EQ(d.p_coeff, 0.3);
    EXPECT_DOUBLE_EQ(d.q_coeff, 0.5);  // a space before "=" makes the key unknown
    EXPECT_DOUBLE_EQ(d.pq_coeff, 0.25);

    // A second potential on the same files shares the tables without reading them again.
    dDFIRE again;
    again.datadir = dir;
    testing::internal::CaptureStderr();
    again.Init(true, true);
    // Reading the tables writes progress lines to stderr, so silence shows they were not read
    // again. The object's own nkind and coefficients must still be filled in, as checked below.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(&again.tables(), &d.tables());
    EXPECT_EQ(again.nkind, 2);
    EXPECT_DOUBLE_EQ(again.p_coeff, 0.3);
}

// The same object is used again after the failed Init, so a throw must leave it able to load once
// the files exist. Without dDFIRE.cfg, all three coefficients stay at 0.5.
TEST_F(DfireFiles, MissingTablesEndTheRunAndAMissingSettingsFileKeepsTheDefaults) {
    dDFIRE d;
    d.datadir = dir;
    testing::internal::CaptureStderr();
    EXPECT_THROW(d.Init(true, true), FatalError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, Fail to open file: " + dir + "amino.dat\n");

    write("amino.dat", aminoText(kTwoPolarKinds));
    write("dfire.1", dfireText(2, 2, [](int, int, int) { return 10; }, dfiretest::flat, dfiretest::flat));
    testing::internal::CaptureStderr();
    d.Init(true, true);
    testing::internal::GetCapturedStderr();
    EXPECT_DOUBLE_EQ(d.p_coeff, 0.5);
    EXPECT_DOUBLE_EQ(d.q_coeff, 0.5);
    EXPECT_DOUBLE_EQ(d.pq_coeff, 0.5);
}

}  // namespace
