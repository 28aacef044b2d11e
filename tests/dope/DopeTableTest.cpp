// The atom-pair table: codes in order of first appearance, mirroring, the
// interpolated lookup at the bin edges, and what the reader does with input
// it cannot hold.
#include "potentials/dope/DOPE.h"
#include "potentials/dope/DopeTable.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using dopetest::crlfOf;
using dopetest::flat;
using dopetest::record;

std::shared_ptr<DopeTable> readTable(const std::string& text, std::string* log = nullptr, bool symmetric = true,
                                     int atomRoom = 37) {
    std::istringstream in(text);
    std::ostringstream messages;
    auto t = DopeTable::read(in, "t.par", 30, symmetric, atomRoom, messages);
    if (log) *log = messages.str();
    return t;
}

double lookup(const DopeTable& t, const char* r1, const char* a1, const char* r2, const char* a2, double d) {
    return t.energy(t.kind(r1, a1), t.kind(r2, a2), d, 15.0);
}

TEST(DopeTable, CodesFollowFirstAppearanceAndMirroringFollowsResidueCodes) {
    const std::string text = flat("ALA", "N", "ALA", "N", 1.0) + flat("ALA", "CA", "ARG", "N", 2.0) +
                             flat("ARG", "C", "ALA", "O", 3.0) + flat("ALA", "O", "ALA", "C", 4.0);
    for (bool symmetric : {true, false}) {
        auto t = readTable(text, nullptr, symmetric);
        EXPECT_EQ(t->residueCode("ALA"), 0);
        EXPECT_EQ(t->atomCode("N"), 0);
        EXPECT_EQ(t->atomCode("CA"), 1);
        EXPECT_EQ(t->residueCode("ARG"), 1);
        EXPECT_EQ(t->atomCode("C"), 2);
        EXPECT_EQ(t->atomCode("O"), 3);
        EXPECT_EQ(t->residueCode("GLY"), -1);
        EXPECT_EQ(lookup(*t, "ALA", "CA", "ARG", "N", 2.0), 2.0);
        // ALA (0) before ARG (1): the swapped entry is filled only with the flag.
        EXPECT_EQ(lookup(*t, "ARG", "N", "ALA", "CA", 2.0), symmetric ? 2.0 : 0.0);
        // ARG first: its own entry only, also with the flag.
        EXPECT_EQ(lookup(*t, "ARG", "C", "ALA", "O", 2.0), 3.0);
        EXPECT_EQ(lookup(*t, "ALA", "O", "ARG", "C", 2.0), 0.0);
        // The same residue code on both sides is never mirrored.
        EXPECT_EQ(lookup(*t, "ALA", "O", "ALA", "C", 2.0), 4.0);
        EXPECT_EQ(lookup(*t, "ALA", "C", "ALA", "O", 2.0), 0.0);
    }
}

TEST(DopeTable, LookupAtTheBinEdges) {
    // Bin b holds b + 1, so every bin is told apart.
    auto t = readTable(record("ALA", "CA", "GLY", "CA", [](int b) { return b + 1; }));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double d, expected;
    };
    const Case cases[] = {
        {0.5, 1.0},  {0.7, 1.0},       {0.75, 2.0},  {1.0, 2.5},  {1.25, 3.0},  {7.4, 15.3},
        {14.75, 30.0}, {14.9, 0.7 * 30}, {15.0, 0.0},  {15.2, 0.0}, {0.0, 0.0},   {-1.0, 0.0},
        {nan, 0.0},  {inf, 0.0},       {1e300, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(lookup(*t, "ALA", "CA", "GLY", "CA", c.d), c.expected, 1e-12) << c.d;
    // A cut-off past the table: no bin beyond the last, so 0 from 15.25 Å.
    const int k1 = t->kind("ALA", "CA"), k2 = t->kind("GLY", "CA");
    EXPECT_NEAR(t->energy(k1, k2, 15.0, 20.0), 0.5 * 30, 1e-12);
    EXPECT_EQ(t->energy(k1, k2, 15.3, 20.0), 0.0);
    EXPECT_EQ(t->energy(k1, k2, 9.0, 9.0), 0.0);
    // Names the table never saw give 0 at every distance.
    for (double d : {0.5, 3.0, 14.0}) {
        EXPECT_EQ(lookup(*t, "ALA", "CB", "GLY", "CA", d), 0.0);
        EXPECT_EQ(lookup(*t, "SER", "CA", "GLY", "CA", d), 0.0);
        EXPECT_EQ(lookup(*t, "", "", "GLY", "CA", d), 0.0);
    }
}

TEST(DopeTable, PackedLookupGivesTheSameValues) {
    // Three residues of two atoms, every pair of kinds with its own values.
    const char* residues[] = {"ALA", "GLY", "SER"};
    const char* atoms[] = {"CA", "CB"};
    std::string text;
    int n = 0;
    for (const char* r1 : residues)
        for (const char* a1 : atoms)
            for (const char* r2 : residues)
                for (const char* a2 : atoms) {
                    const double h = 0.7 * ++n;
                    text += record(r1, a1, r2, a2, [h](int b) { return std::round(2000 * std::sin(h + 0.4 * b)) / 1000; });
                }
    auto t = readTable(text);
    // Read as doubles until packed, then through the packed copy.
    EXPECT_FALSE(t->packed().packed());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int nonZero = 0;
    for (bool pack : {false, true}) {
        if (pack) t->pack();
        ASSERT_EQ(t->packed().packed(), pack);
        for (int k1 = -1; k1 < 6; ++k1)
            for (int k2 = -1; k2 < 6; ++k2)
                for (double cutoff : {15.0, 9.0, 20.0}) {
                    for (double d = -0.5; d < 16.0; d += 0.0625) {
                        const double e = t->energy(k1, k2, d, cutoff);
                        EXPECT_EQ(t->packedEnergy(k1, k2, d, cutoff), e) << k1 << " " << k2 << " " << d;
                        nonZero += e != 0.0;
                    }
                    EXPECT_EQ(t->packedEnergy(k1, k2, nan, cutoff), 0.0);
                }
    }
    EXPECT_GT(nonZero, 2000);
}

TEST(DopeTable, NamesBeyondTheRoomAreSkipped) {
    struct Case {
        const char* what;
        std::string text;
        int atomRoom;
        const char* log;
        double keptFirst;      // ALA CA ALA CA at 2 Å afterwards
        const char* lastName;  // a residue name of the last record, known or not
        bool lastKnown;
    };
    std::string twentyOne;
    for (int i = 0; i < 21; ++i) twentyOne += flat("R" + std::to_string(i), "CA", "R0", "CA", 1.0);
    const Case cases[] = {
        {"too many residues", twentyOne + flat("ALA", "CA", "ALA", "CA", 7.0), 37,
         "t.par: warning: 2 record(s) naming more than 20 residue names or 37 atom names skipped\n", 0.0, "R19",
         true},
        {"too many atoms", flat("ALA", "CA", "ALA", "CA", 7.0) + flat("ALA", "CB", "ALA", "CA", 1.0) +
                               flat("ALA", "N", "ALA", "CA", 1.0),
         2, "t.par: warning: 1 record(s) naming more than 20 residue names or 2 atom names skipped\n", 7.0, "ALA",
         true},
    };
    for (const Case& c : cases) {
        std::string log;
        auto t = readTable(c.text, &log, true, c.atomRoom);
        EXPECT_EQ(log, c.log) << c.what;
        EXPECT_EQ(lookup(*t, "ALA", "CA", "ALA", "CA", 2.0), c.keptFirst) << c.what;
        EXPECT_EQ(t->residueCode(c.lastName) >= 0, c.lastKnown) << c.what;
        EXPECT_LE(t->residueCount(), 20);
        EXPECT_LE(t->atomCount(), c.atomRoom);
    }
    // The record that stayed within room kept its place among the skipped ones.
    auto t = readTable(twentyOne + flat("R3", "CA", "R0", "CA", 5.0));
    EXPECT_EQ(lookup(*t, "R3", "CA", "R0", "CA", 2.0), 5.0);
    EXPECT_EQ(lookup(*t, "R19", "CA", "R0", "CA", 2.0), 1.0);
}

// A file that falls short of its records is the file missing: a table
// without names (every pair 0) and one warning naming file and line, never
// the records read before the damage.
TEST(DopeTable, DamagedFileReadsAsMissing) {
    const std::string good = flat("ALA", "CA", "ALA", "CA", 7.0) + flat("ALA", "CA", "GLY", "N", 2.25);
    // Cut inside the last value: "2.25" reads as a complete "2.2".
    const std::string cutInValue = good.substr(0, good.size() - 2);
    struct Case {
        const char* what;
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"empty", "", "t.par: warning: holds no records"},
        {"blanks", "  \n\t\n", "t.par: warning: holds no records"},
        {"truncated values", good + "GLY CA GLY CA 1 2 3\n",
         "t.par:3: warning: truncated record: expected 4 names and 30 values, found 4 names and 3 values"},
        {"truncated names", good + "\n\nGLY CA\n",
         "t.par:5: warning: truncated record: expected 4 names and 30 values, found 2 names and 0 values"},
        {"text", good + "GLY CA GLY CA 1 x@# 3\n" + flat("SER", "CA", "SER", "CA", 1.0),
         "t.par:3: warning: \"x@#\" is not a number"},
        {"non-finite", "ALA CA ALA CA nan" + std::string(29 * 2, ' ') + "\n", "t.par:1: warning: \"nan\" is not a finite number"},
        {"control bytes", good + std::string("GLY CA GLY CA \x1b[2J") + std::string(60, 'y') + "\n",
         "t.par:3: warning: \"\\x1b[2J" + std::string(56, 'y') + "...\" is not a number"},
        {"no line end", cutInValue,
         "t.par:2: warning: no line end after the last value \"2.2\": the file may be cut short"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream log;
        bool usable = true;
        auto t = DopeTable::read(in, "t.par", 30, true, 37, log, &usable);
        EXPECT_FALSE(usable) << c.what;
        EXPECT_EQ(log.str(), c.warning + "; its pair energies are 0\n") << c.what;
        EXPECT_EQ(t->residueCount(), 0) << c.what;
        EXPECT_EQ(t->atomCount(), 0) << c.what;
        EXPECT_EQ(lookup(*t, "ALA", "CA", "ALA", "CA", 2.0), 0.0) << c.what;
    }
    // Blanks, CRLF line ends and trailing blank lines after the last record are no damage.
    for (const std::string& text : {good + "\n\n", good + " ", crlfOf(good)}) {
        std::istringstream in(text);
        std::ostringstream log;
        bool usable = false;
        auto t = DopeTable::read(in, "t.par", 30, true, 37, log, &usable);
        EXPECT_TRUE(usable);
        EXPECT_EQ(log.str(), "");
        EXPECT_EQ(lookup(*t, "ALA", "CA", "GLY", "N", 2.0), 2.25);
    }
}

TEST(DopeTable, FileLoadingThroughTheDopeInterface) {
    dopetest::ScratchDir dir;
    const std::string path = dir.write("dope.par", flat("ALA", "N", "ALA", "N", 1.0) + flat("ALA", "CA", "ARG", "N", 2.0));
    DOPE dope;
    std::ostringstream log;
    dope.InitializeMemory(30);
    EXPECT_EQ(dope.LoadFromFile(path, true, log), 0);
    EXPECT_EQ(log.str(), "Successfully read file: " + path + " with n_bins=30 max_atom_code=36\n");
    EXPECT_EQ(dope.GetResidueCode("ARG"), 1);
    EXPECT_EQ(dope.GetAtomCode("CA"), 1);
    EXPECT_EQ(dope.calcAtomDOPE("ARG", "N", "ALA", "CA", 3.0), 2.0);
    // Two readers of one file share one table.
    DOPE other;
    other.LoadFromFile(path, true, log);
    EXPECT_EQ(&other.table(), &dope.table());
    // InitializeMemory forgets every code.
    dope.InitializeMemory(30);
    EXPECT_EQ(dope.GetResidueCode("ALA"), -1);
    EXPECT_EQ(dope.calcAtomDOPE("ARG", "N", "ALA", "CA", 3.0), 0.0);

    std::ostringstream missing;
    dope.LoadFromFile(dir.path() + "/none.par", true, missing);
    EXPECT_EQ(missing.str(), dir.path() + "/none.par: warning: cannot open the DOPE table file; its pair energies are 0\n");
    EXPECT_EQ(dope.calcAtomDOPE("ALA", "N", "ALA", "N", 3.0), 0.0);

    // A damaged file is not reported as read, and the term and the main
    // term that share it are told once.
    const std::string cut = dir.write("cut.par", flat("ALA", "N", "ALA", "N", 1.0) + "ALA CA ARG N 2 2\n");
    std::ostringstream damaged;
    DOPE first, second;
    first.LoadFromFile(cut, true, damaged);
    second.LoadFromFile(cut, true, damaged);
    EXPECT_EQ(damaged.str(), cut + ":2: warning: truncated record: expected 4 names and 30 values, found 4 names and "
                                   "2 values; its pair energies are 0\n");
    EXPECT_EQ(first.calcAtomDOPE("ALA", "N", "ALA", "N", 3.0), 0.0);
    EXPECT_EQ(&first.table(), &second.table());

    EXPECT_EQ(DOPE::AALetter2Code('A'), 0);
    EXPECT_EQ(DOPE::AALetter2Code('V'), 19);
    EXPECT_EQ(DOPE::AALetter2Code('Z'), 20);
    for (char c : std::string("BJOUXa?")) EXPECT_EQ(DOPE::AALetter2Code(c), -1) << c;
}

}  // namespace
