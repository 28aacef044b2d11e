/*
 * Exercises how OsselProtein grows and fills its atoms. addRes appends a residue's template atoms
 * unfilled; initAtom then gives coordinates to atoms of the residue added last, and placeAtom to
 * those of a residue chosen by index. After a refused addRes there is no current residue, so
 * initAtom refuses too. Neighbour lists are built separately by initneib from the finished chain.
 */
#include "potentials/protein.h"

#include "common/FatalError.h"
#include "potentials/restype.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> names(const OsselProtein& p) {
    std::vector<std::string> out;
    for (const OsselAtom& a : p.atoms) out.push_back(a.getname());
    return out;
}

TEST(OsselProtein, ResiduesExpandIntoTheirTemplateAtoms) {
    OsselProtein p;
    ASSERT_TRUE(p.addRes("GLY", ' ', 0, 1));
    // rstart holds one entry more than there are residues: residue i owns the atoms from rstart[i]
    // up to, but not including, rstart[i + 1], and the last entry equals natm.
    EXPECT_EQ(p.rstart, (std::vector<int>{0, 4}));
    EXPECT_EQ(names(p), (std::vector<std::string>{"N", "CA", "C", "O"}));
    EXPECT_EQ(p.rseq, (std::vector<int>{0, 0, 0, 0}));
    ASSERT_TRUE(p.addRes("ALA", ' ', 0, 2));
    EXPECT_EQ(p.rstart, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(p.rseq, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(p.natm, 9);
    EXPECT_EQ(p.atoms[8].gettype(), 4);  // ALA CB
    EXPECT_EQ(p.atoms[8].getaseq(), 8);
    EXPECT_FALSE(p.atoms[8].filled());
    EXPECT_EQ(p.seq0, (std::vector<int>{1, 2}));
    EXPECT_EQ(p.seq0_str, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(p.chainID, (std::vector<int>{' ', ' '}));

    ASSERT_TRUE(p.addRes("HSD"));
    EXPECT_EQ(p.rnam.back(), "HSD");
    EXPECT_EQ(p.resid.back(), 6);
}

TEST(OsselProtein, UnknownResidueChangesNothingButTheRecordList) {
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.addRes("XYZ"));
    // The longer form prints a second line that adds the residue number to the name.
    EXPECT_FALSE(p.addRes("XYZ", ' ', 0, 7));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unrecognized residue name: XYZ\nUnrecognized residue name: XYZ\nERROR: fail to addres XYZ7\n");
    EXPECT_EQ(p.nres, 1);
    EXPECT_EQ(p.natm, 5);
    EXPECT_EQ(p.rnam.size(), 1u);
    EXPECT_EQ(p.seq0.size(), 1u);
    EXPECT_EQ(p.rstart, (std::vector<int>{0, 5}));
    // The two refused calls leave a single -1 between them.
    EXPECT_EQ(p.pdbidx, (std::vector<int>{-1}));
}

TEST(OsselProtein, CoordinatesGoToTheNamedAtomOfTheLastResidue) {
    OsselProtein p;
    EXPECT_FALSE(p.initAtom("CA", 1, 2, 3));  // no residue yet
    p.addRes("ILE", ' ', 0, 1);
    // ILE's template calls this atom CD1, so "CD" is translated for ILE; PRO has a real CD and
    // keeps the name.
    EXPECT_TRUE(p.initAtom("CD", 1, 2, 3));
    EXPECT_EQ(p.atoms[7].getname(), "CD1");
    EXPECT_TRUE(p.atoms[7].filled());
    p.addRes("PRO", ' ', 0, 2);
    EXPECT_TRUE(p.initAtom("CD", 4, 5, 6));
    EXPECT_EQ(p.atoms[p.natm - 1].getname(), "CD");
    EXPECT_TRUE(p.atoms[p.natm - 1].filled());
    p.addRes("CYS", ' ', 0, 3);
    // The sulfur is the last atom of CYS's template, hence the last atom of the protein at this
    // point.
    const int sg = p.natm - 1;
    // The folding program's "SG" is a side-chain centre: never the sulfur.
    for (const char* refused : {"SG", "OXT", "HN", "CG", "ZZ"}) EXPECT_FALSE(p.initAtom(refused, 7, 8, 9)) << refused;
    EXPECT_FALSE(p.atoms[sg].filled());

    // The same name twice: the later coordinates, the index recorded twice.
    EXPECT_TRUE(p.initAtom("CA", 1, 1, 1));
    EXPECT_TRUE(p.initAtom("CA", 2, 3, 4));
    const int ca = p.rstart[2] + 1;
    EXPECT_EQ(p.atoms[ca].getx()[0], 2.0);
    EXPECT_EQ(p.atoms[ca].getx()[2], 4.0);
    // Refused names leave no entry: the call before the first residue and the five names above are
    // absent.
    EXPECT_EQ(p.pdbidx, (std::vector<int>{7, p.rstart[2] - 1, ca, ca}));
}

TEST(OsselProtein, AtomsOfAResidueThatCouldNotBeAddedGoNowhere) {
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    ASSERT_TRUE(p.initAtom("CA", 1, 2, 3));
    testing::internal::CaptureStderr();
    ASSERT_FALSE(p.addRes("UNK", ' ', 0, 2));
    testing::internal::GetCapturedStderr();
    // ALA has both a CA and a CB, so without the refusal these calls would overwrite the residue
    // before the unknown one.
    EXPECT_FALSE(p.initAtom("CA", 9, 9, 9));
    EXPECT_FALSE(p.initAtom("CB", 9, 9, 9));
    EXPECT_EQ(p.atoms[1].getx()[0], 1.0);
    EXPECT_FALSE(p.atoms[4].filled());
    // The next residue that is added takes its atoms again.
    ASSERT_TRUE(p.addRes("GLY", ' ', 0, 3));
    EXPECT_TRUE(p.initAtom("CA", 5, 5, 5));
    // ALA takes atoms 0 to 4, so GLY's CA is atom 6.
    EXPECT_EQ(p.atoms[6].getx()[0], 5.0);
}

TEST(OsselProtein, PlaceAndUnfillKeepTheResidues) {
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    p.addRes("GLY", ' ', 0, 2);
    EXPECT_TRUE(p.placeAtom(0, "CB", 1, 2, 3));
    // Two residues make 2 the first index past the end.
    EXPECT_FALSE(p.placeAtom(2, "CA", 1, 2, 3));
    EXPECT_FALSE(p.placeAtom(-1, "CA", 1, 2, 3));
    EXPECT_TRUE(p.atoms[4].filled());
    p.unfillAtoms();
    EXPECT_FALSE(p.atoms[4].filled());
    EXPECT_TRUE(p.pdbidx.empty());
    EXPECT_EQ(p.natm, 9);
}

TEST(OsselProtein, FindAtom) {
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.findatom(0, "CB"), 4);
    // A residue index out of range gives -1 silently; a name missing from an existing residue also
    // prints a message.
    EXPECT_EQ(p.findatom(1, "CA"), -1);
    EXPECT_EQ(p.findatom(-1, "CA"), -1);
    EXPECT_EQ(p.findatom(0, "ZZ"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fail to find atom: 0, ZZ\n");
}

TEST(OsselProtein, NeighbourListsFollowTheTemplatesAndThePeptideBonds) {
    OsselProtein p;
    p.addRes("ALA", 'A', 0, 1);
    p.addRes("PRO", 'B', 1, 1);  // another chain: the peptide bond is made all the same
    p.addRes("GLY", 'B', 1, 2);
    // ALA N0 CA1 C2 O3 CB4; PRO N5 CA6 C7 O8 CB9 CG10 CD11; GLY N12 CA13 C14 O15
    const std::vector<std::vector<int>> expected = {
        {1}, {0, 2, 4}, {1, 3, 5}, {2}, {1},
        {2, 6, 11}, {5, 7, 9}, {6, 8, 12}, {7}, {6, 10}, {9, 11}, {5, 10},
        {7, 13}, {12, 14}, {13, 15}, {14}};
    // addneib throws on a duplicate, so the second pass also shows that initneib empties the lists
    // before filling them. Atoms 5 and 11 list each other: the bond that closes PRO's ring.
    for (int pass = 0; pass < 2; ++pass) {  // a second call rebuilds the same lists
        p.initneib();
        for (int i = 0; i < p.natm; ++i) EXPECT_EQ(p.atoms[i].getineib(), expected[i]) << "atom " << i;
    }
}

TEST(OsselAtom, NeighboursStayAscendingAndADuplicateIsFatal) {
    OsselAtom a(0, 0, "N");
    // Added out of order, so the ascending result must come from addneib placing each index.
    for (int k : {7, 2, 9, 4}) a.addneib(k);
    EXPECT_EQ(a.getineib(), (std::vector<int>{2, 4, 7, 9}));
    try {
        a.addneib(4);
        FAIL() << "duplicate accepted";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Duplicate neib: 4");
        EXPECT_EQ(e.status(), 1);
    }
}

}  // namespace
