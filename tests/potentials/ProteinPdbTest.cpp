/*
 * Runs OsselProtein's PDB reader and writer against a fixture file, short in-memory streams and
 * paths that cannot be opened. Reading expands residues into template atoms, fills those that have
 * coordinates and notes in pdbidx where each atom record went; writing emits the filled atoms.
 * Reading problems are reported on stderr and reading goes on, while a failed write throws
 * FatalError. The warnings are part of the expected results, so the calls that print are wrapped
 * in a stderr capture.
 */
#include "potentials/protein.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

const std::string kFixture = std::string(TESSARIN_TEST_DATA) + "/potentials/ossel_reader.pdb";

// The process id keeps test runs going on at the same time from sharing a file.
std::string tempPath(const std::string& stem) {
    return testing::TempDir() + stem + std::to_string(getpid()) + ".pdb";
}

TEST(ProteinPdb, ReadsTheFirstModelsHeavyTemplateAtoms) {
    testing::internal::CaptureStderr();
    const OsselProtein p(kFixture);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "Warning, Residue seqens not adjacent: 11 13\n"
              "Warning, Residue seqens not adjacent: 13 52\n"
              "Warning, Residue seqens not adjacent: 52 52\n"
              "Unrecognized residue name: XYZ\n");
    EXPECT_EQ(p.pdbnm, kFixture);
    EXPECT_EQ(p.rnam, (std::vector<std::string>{"ALA", "GLY", "ILE", "SER", "LEU", "VAL", "LYS"}));
    // Residue 52A keeps the number 52 here, which explains the warning "52 52"; the insertion
    // letter survives in seq0_str alone.
    EXPECT_EQ(p.seq0, (std::vector<int>{10, 11, 13, 52, 52, 1, 3}));
    EXPECT_EQ(p.seq0_str, (std::vector<std::string>{"10", "11", "13", "52", "52A", "1", "3"}));
    EXPECT_EQ(p.ichain, (std::vector<int>{0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(p.chainID, (std::vector<int>{'A', 'A', 'A', 'A', 'A', 'B', 'B'}));
    // Template sizes, not records found: 5 + 4 + 8 + 6 + 8 + 7 + 9 = 47.
    EXPECT_EQ(p.natm, 47);
    // H records, OXT and the unknown residue's records take -1; the HETATM
    // record and the second model take nothing; the alternate OG twice.
    const std::vector<int> expected = {0,  1,  2,  3,  4,  -1, 5,  6,  7,  8,  -1, 9,  10, 11, 12, 13, 14,
                                       15, 16, 17, 18, 19, 20, 21, 22, 22, 23, 24, 25, 26, -1, 31, 32, 33,
                                       34, 35, 36, 37, -1, -1, -1, 38, 39, 40, 41};
    // One entry for each atom record taken into account, in file order, holding the index of the
    // atom it filled.
    EXPECT_EQ(p.pdbidx, expected);
    EXPECT_EQ(p.atoms[16].getname(), "CD1");  // ILE "CD"
    EXPECT_EQ(p.atoms[16].getx()[2], -1.1);
    EXPECT_EQ(p.atoms[22].getx()[0], 11.0);  // OG: the last alternate location
    // The unknown residue's N, CA and CB never reach the valine before it.
    EXPECT_EQ(p.atoms[31].getx()[0], -1.0);
    EXPECT_EQ(p.atoms[32].getx()[0], -2.0);
    EXPECT_EQ(p.atoms[35].getx()[0], -2.1);
    int filled = 0;
    for (const OsselAtom& a : p.atoms) filled += a.filled();
    // Of 47 atoms, the four side-chain atoms of LEU (27 to 30) and the five of LYS (42 to 46) have
    // no coordinates.
    EXPECT_EQ(filled, 38);
}

TEST(ProteinPdb, WritesFilledAtomsInFixedColumns) {
    testing::internal::CaptureStderr();
    const OsselProtein p(kFixture);
    testing::internal::GetCapturedStderr();
    std::ostringstream out;
    p.wrpdb(out, "out.pdb");
    std::istringstream lines(out.str());
    std::vector<std::string> records;
    for (std::string l; std::getline(lines, l);) records.push_back(l);
    ASSERT_EQ(records.size(), 38u);
    // Residues are numbered from 1 in order of position, not by their number in the source: ALA 10
    // is written as 1 and ILE 13 as 3. The count runs on into chain B, where VAL 1 becomes 6.
    EXPECT_EQ(records[0], "ATOM      1  N   ALA A   1       1.000   2.000   3.000");
    EXPECT_EQ(records[16], "ATOM     17  CD1 ILE A   3       6.200   4.700  -1.100");
    // LEU's side chain is unfilled: its serials are skipped, not renumbered.
    EXPECT_EQ(records[26], "ATOM     27  O   LEU A   5      16.000   0.400   4.200");
    // The serial is the atom's index plus one, so the step from 27 to 32 spans the unfilled atoms
    // 27 to 30.
    EXPECT_EQ(records[27], "ATOM     32  N   VAL A   6      -1.000  -2.000  -3.000");
}

TEST(ProteinPdb, RoundTripKeepsEveryFilledAtom) {
    testing::internal::CaptureStderr();
    const OsselProtein p(kFixture);
    testing::internal::GetCapturedStderr();
    const std::string path = tempPath("ossel_round_trip");
    p.wrpdb(path);
    testing::internal::CaptureStderr();
    const OsselProtein q(path);
    // The written residue numbers are consecutive, so the gap warnings of the fixture must not
    // come back.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Removed before the ASSERT checks, which would leave the test early and the file behind.
    std::remove(path.c_str());
    EXPECT_EQ(q.rnam, p.rnam);
    ASSERT_EQ(q.natm, p.natm);
    for (int i = 0; i < p.natm; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.atoms[i].getname(), p.atoms[i].getname());
        ASSERT_EQ(q.atoms[i].filled(), p.atoms[i].filled());
        if (!p.atoms[i].filled()) continue;
        // Three decimals are written, so a coordinate may move by half a unit in the last place.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(q.atoms[i].getx()[k], p.atoms[i].getx()[k], 5e-4);
    }
}

TEST(ProteinPdb, RecordsWithoutCoordinatesAndCrlfLines) {
    const std::string good = "ATOM      2  CA  GLY A   1       5.100   2.300   3.900  1.00 20.00           C";
    std::istringstream in("ATOM      1  N   GLY A   1       4.000   2.700\r\n"  // no z
                          "ATOM      3  C   GLY A   1       6.200   nan     3.300\r\n"
                          "ATOM  short\r\n" +
                          good + "\r\n");
    OsselProtein p;
    testing::internal::CaptureStderr();
    p.rdpdb(in, "in.pdb");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "in.pdb:1: no x, y and z in columns 31-54; atom record skipped\n"
              "in.pdb:2: no x, y and z in columns 31-54; atom record skipped\n"
              "in.pdb:3: no x, y and z in columns 31-54; atom record skipped\n");
    // A skipped record still takes an entry, which keeps pdbidx in step with the records: the
    // fourth one filled atom 1, CA.
    EXPECT_EQ(p.pdbidx, (std::vector<int>{-1, -1, -1, 1}));
    ASSERT_EQ(p.nres, 1);
    EXPECT_FALSE(p.atoms[0].filled());
    EXPECT_TRUE(p.atoms[1].filled());
    EXPECT_EQ(p.atoms[1].getx()[2], 3.9);
}

TEST(ProteinPdb, InconsistentAtomAndHydrogenNames) {
    std::istringstream in("ATOM      1  N   GLY A   1       4.000   2.700   3.200\n"
                          "ATOM      2  CB  GLY A   1       5.000   2.700   3.200\n"
                          "ATOM      3  OXT GLY A   1       6.000   2.700   3.200\n");
    OsselProtein p;
    testing::internal::CaptureStderr();
    p.rdpdb(in, "in.pdb");
    // GLY has no CB in its template and that earns a warning; OXT is dropped silently. Both are
    // entered as -1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, inconsistent atoms: GLY CB\n");
    EXPECT_EQ(p.pdbidx, (std::vector<int>{0, -1, -1}));
}

TEST(ProteinPdb, FilesThatCannotBeOpened) {
    testing::internal::CaptureStderr();
    const OsselProtein missing("/nonexistent/in.pdb");
    // An unreadable input leaves an empty protein and a warning, with no exception.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, Fail to open file: /nonexistent/in.pdb\n");
    EXPECT_EQ(missing.nres, 0);
    EXPECT_EQ(missing.natm, 0);
    testing::internal::CaptureStderr();
    try {
        missing.wrpdb("/nonexistent/out.pdb");
        FAIL() << "wrote into a missing folder";
    } catch (const FatalError& e) {
        // rfind with position 0 tests for a prefix, leaving open what the message adds after it.
        EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/out.pdb: cannot create the file", 0), 0u) << e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, Fail to open file: /nonexistent/out.pdb\n");
}

TEST(ProteinPdb, ValuesTheColumnsCannotHoldAreRefusedAndLeaveNoFile) {
    OsselProtein p;
    p.addRes("GLY", ' ', 0, 1);
    p.initAtom("N", 1, 2, 3);
    // With three decimals this takes nine characters, and a PDB coordinate field has eight. Atom 1
    // fits, so the refusal comes at the second atom, and even then no partial file may remain.
    p.initAtom("CA", 12345.0, 2, 3);
    const std::string path = tempPath("ossel_too_wide");
    try {
        p.wrpdb(path);
        FAIL() << "wrote a shifted record";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": atom 2 (CA) does not fit the columns of a PDB atom record");
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
