/*
 * Checks that a residue's atom list and its map from atom name to list position stay in step while
 * atoms are added, copied and deleted. Lookups by name go through the residue, and several tests
 * also reach into the list directly to see what it really holds.
 */
#include "common/Residue.h"

#include <gtest/gtest.h>

namespace {

TEST(Residue, DuplicateNameKeepsTheFirstAtom) {
    RESIDUE r;
    r.addAtom(makeAtom("CA", 1, 2, 3));
    r.addAtom(makeAtom("CA", 9, 9, 9));
    ASSERT_EQ(r.arrAtoms.size(), 1u);
    EXPECT_EQ(r.getAtom("CA").x, 1.0);
}

TEST(Residue, AddAtomStampsTheResidueSeq) {
    RESIDUE r;
    // Set before the add, so that there is a value to stamp: the atom's own 42 gives way to 7,
    // while its idx of 5 is kept.
    r.seq = 7;
    ATOM a = makeAtom("N", 0, 0, 0);
    a.res_idx = 42;
    a.idx = 5;
    r.addAtom(a);
    EXPECT_EQ(r.getAtom("N").res_idx, 7);
    EXPECT_EQ(r.getAtom("N").idx, 5);
}

TEST(Residue, MissingAtomIsADefaultAtom) {
    RESIDUE r;
    // Runs the same checks on an empty residue and on one holding a different atom.
    for (const RESIDUE& res : {r, [] { RESIDUE x; x.addAtom(makeAtom("CA", 1, 1, 1)); return x; }()}) {
        ATOM a = res.getAtom("CB");
        EXPECT_TRUE(a.name.empty());
        EXPECT_FALSE(a.present());
        EXPECT_EQ(a.x, 0.0);
        EXPECT_EQ(a.y, 0.0);
        EXPECT_EQ(a.z, 0.0);
        EXPECT_EQ(a.res_idx, -1);
        EXPECT_EQ(a.idx, -1);
        EXPECT_EQ(res.getAtomIndex("CB"), -1);
        EXPECT_EQ(res.findAtom("CB"), nullptr);
    }
}

TEST(Residue, CopiesAreIndependent) {
    RESIDUE a;
    a.name = "ALA";
    a.addAtom(makeAtom("CA", 1, 0, 0));
    RESIDUE b(a);
    b.addAtom(makeAtom("CB", 2, 0, 0));
    // Written straight into the list, then repeated the other way round below, so that storage
    // shared in either direction would show.
    b.arrAtoms[0].x = 5;
    EXPECT_EQ(a.arrAtoms.size(), 1u);
    EXPECT_EQ(a.getAtom("CA").x, 1.0);
    a.arrAtoms[0].y = 3;
    EXPECT_EQ(b.getAtom("CA").y, 0.0);
    RESIDUE c;
    c = a;
    c.deleteAtom("CA");
    EXPECT_EQ(a.getAtomIndex("CA"), 0);
}

TEST(Residue, DeleteAtomKeepsTheMapConsistent) {
    RESIDUE r;
    r.addAtom(makeAtom("N", 1, 0, 0));
    r.addAtom(makeAtom("CA", 2, 0, 0));
    r.addAtom(makeAtom("C", 3, 0, 0));
    r.deleteAtom("N");
    // Removing the first atom moves the others down: CA goes from position 1 to 0 and C from 2 to
    // 1, and the map has to follow.
    EXPECT_EQ(r.getAtomIndex("CA"), 0);
    EXPECT_EQ(r.getAtomIndex("C"), 1);
    EXPECT_EQ(r.getAtom("CA").x, 2.0);
    EXPECT_EQ(r.getAtom("C").x, 3.0);
    r.deleteAtom("XX");  // absent: nothing changes
    EXPECT_EQ(r.arrAtoms.size(), 2u);
    for (const auto& [name, pos] : r.atom_map) EXPECT_EQ(r.arrAtoms[pos].name, name);
}

}  // namespace
