// Cα-only PDB reader: which records count (chains, models, TER, atom-name
// spellings), whole-line reading with CRLF, blanks inside number fields, and
// the refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/FatalError.h"
#include "structure/SimPDB.h"

namespace {

// A PDB ATOM record: atom name in columns 13-16, alternate location in 17,
// chain in 22, coordinates in 31-54. The reader looks at columns 14-17.
std::string atom(const std::string& name4, char chain, int resSeq, double x, double y, double z,
                 const char* record = "ATOM  ", char altLoc = ' ') {
    char line[96];
    // resSeq fills both the serial number and the residue number. The widths put x in columns
    // 31-38, y in 39-46 and z in 47-54, and a record ends at column 66, inside the 96 characters
    // of the buffer.
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00",
                  record, resSeq, name4.c_str(), altLoc, "ALA", chain, resSeq, x, y, z);
    return line;
}

// Coordinates come back as one flat list, x, y, z for each residue in turn; the size check holds
// that to three numbers per residue for every text read here.
std::vector<double> read(const std::string& text) {
    std::istringstream in(text);
    SimPDB pdb(in, "case.pdb");
    EXPECT_EQ(pdb.getCAlpha().size(), 3u * pdb.getNumResidue());
    return pdb.getCAlpha();
}

}  // namespace

TEST(SimPDB, ReadsTheFirstChainOfTheFirstModel) {
    const std::string a1 = atom(" CA ", 'A', 1, 1, 2, 3) + "\n";
    const std::string a2 = atom(" CA ", 'A', 2, 4, 5, 6) + "\n";
    struct Case {
        const char* name;
        std::string text;
        std::vector<double> xyz;
    };
    // Records that must not be read carry coordinates absent from the expected list, so one read
    // by mistake shows in the comparison. In the case with blanks inside number fields, columns
    // 31-38 hold "  1 2.5 ", which closes up to 12.5, and columns 47-54 close up to 10.0.
    const Case cases[] = {
        {"TER ends chain A", a1 + atom(" N  ", 'A', 2, 9, 9, 9) + "\n" + a2 + "TER\n" +
                                 atom(" CA ", 'B', 1, 7, 7, 7) + "\n",
         {1, 2, 3, 4, 5, 6}},
        {"ENDMDL ends model 1", "MODEL        1\n" + a1 + "ENDMDL\nMODEL        2\n" + a2 + "ENDMDL\n",
         {1, 2, 3}},
        {"chain B skipped, C, c, a and blank read",
         atom(" CA ", 'B', 1, 9, 9, 9) + "\n" + atom(" CA ", 'C', 2, 1, 1, 1) + "\n" +
             atom(" CA ", 'c', 3, 2, 2, 2) + "\n" + atom(" CA ", 'a', 4, 3, 3, 3) + "\n" +
             atom(" CA ", ' ', 5, 4, 4, 4) + "\n",
         {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}},
        // Columns 14-17 must read "CA  ", " CA " or "  CA": a name shifted
        // right by one or two reads; calcium written "CA  " in 13-16, a CA
        // with an alternate location, a CB and a HETATM CA do not.
        {"spellings of CA",
         atom(" CA ", 'A', 1, 1, 0, 0) + "\n" + atom("  CA", 'A', 2, 2, 0, 0) + "\n" +
             atom("   C", 'A', 3, 3, 0, 0).replace(12, 5, "   CA") + "\n" +
             atom("CA  ", 'A', 4, 9, 9, 9) + "\n" + atom(" CA ", 'A', 5, 9, 9, 9, "ATOM  ", 'A') +
             "\n" + atom(" CB ", 'A', 5, 9, 9, 9) + "\n" +
             atom(" CA ", 'A', 6, 9, 9, 9, "HETATM") + "\n",
         {1, 0, 0, 2, 0, 0, 3, 0, 0}},
        {"no TER, no final newline", a1 + a2.substr(0, a2.size() - 1), {1, 2, 3, 4, 5, 6}},
        {"CRLF line ends", "REMARK x\r\n" + atom(" CA ", 'A', 1, 1, 2, 3) + "\r\nTER\r\n" + a2,
         {1, 2, 3}},
        {"blanks inside number fields",
         "ATOM      1  CA  ALA A   1      1 2.5   -3 .25 1 0.0  \n", {12.5, -3.25, 10.0}},
        {"short records that are no CA", "ATOM\nATOM      1  C\n" + a1, {1, 2, 3}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.text), c.xyz);
    }
}

TEST(SimPDB, ManyResiduesAndLongLines) {
    // More than 2000 positions, and a line longer than 400 characters.
    std::string text = "REMARK " + std::string(1000, 'x') + "\n";
    // Residue numbers up to 2499 fit their four columns. In the last record the y text "-2499.000"
    // is nine characters long, so columns 39-46 hold "-2499.00", still the same value.
    for (int i = 0; i < 2500; ++i) text += atom(" CA ", 'A', i, i, -i, 0.5) + "\n";
    std::istringstream in(text);
    SimPDB pdb(in, "long.pdb");
    // Stops here on a wrong count, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(pdb.getNumResidue(), 2500);
    EXPECT_EQ(pdb.getCAlpha()[3 * 2499], 2499.0);
    EXPECT_EQ(pdb.getCAlpha()[3 * 2499 + 1], -2499.0);
    EXPECT_EQ(pdb.getProteinFileName(), "long.pdb");
}

TEST(SimPDB, NumberHelpers) {
    // Blanks are dropped wherever they stand, so "-1 2.5" becomes -12.5. A field without digits
    // gives zero and no error.
    EXPECT_EQ(SimPDB::toFloat(" -1 2.5 "), -12.5);
    EXPECT_EQ(SimPDB::toFloat("        "), 0.0);
    EXPECT_EQ(SimPDB::toInt("  1 2 "), 12);
    EXPECT_EQ(SimPDB::toInt("abc"), 0);
}

TEST(SimPDB, RefusesAMissingFileAndATruncatedCalphaRecord) {
    try {
        SimPDB pdb(std::string(TESSARIN_TEST_DATA) + "/structure/periph/no_such_file.pdb");
        // FAIL leaves the test at once, so the truncated record is tried only after the missing
        // file was refused.
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Can not find protein file " + std::string(TESSARIN_TEST_DATA) +
                                             "/structure/periph/no_such_file.pdb");
        EXPECT_EQ(e.status(), 1);
    }
    std::istringstream in(atom(" CA ", 'A', 1, 1, 2, 3) + "\n" +
                          atom(" CA ", 'A', 2, 1, 2, 3).substr(0, 50) + "\n");
    try {
        SimPDB pdb(in, "cut.pdb");
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "cut.pdb:2: CA record ends before its coordinates (column 54)");
    }
}

TEST(SimPDB, ReadsACommittedChainFile) {
    SimPDB pdb(std::string(TESSARIN_TEST_DATA) + "/structure/periph/d1lfma__ca.pdb");
    // The count must hold before the first three values are taken, or begin() + 3 could pass the
    // end.
    ASSERT_EQ(pdb.getNumResidue(), 103);
    const std::vector<double> first(pdb.getCAlpha().begin(), pdb.getCAlpha().begin() + 3);
    EXPECT_EQ(first, (std::vector<double>{26.049, -10.943, 6.547}));
}
