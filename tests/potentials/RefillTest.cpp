#include "potentials/protein.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

// The template file the example data ships (scripts/derive_templates.py).
std::string dataDir() { return std::string(TESSARIN_TEST_DATA) + "/../../examples/data/"; }

class Refill : public testing::Test {
protected:
    void SetUp() override { setenv("DATADIR", dataDir().c_str(), 1); }
    void TearDown() override { unsetenv("DATADIR"); }

    // The template file read as a protein: complete residues whose internal
    // coordinates are the templates' own.
    static OsselProtein templateProtein() {
        OsselProtein p(dataDir() + "template.pdb");
        EXPECT_EQ(p.nres, 22);
        return p;
    }
};

std::string fatalMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.status(), 1);
        return e.what();
    }
    return "(no fatal error)";
}

TEST_F(Refill, NothingMissingPlacesNothing) {
    OsselProtein p = templateProtein();
    unsetenv("DATADIR");  // the templates are never needed
    const std::vector<OsselAtom> before = p.atoms;
    EXPECT_TRUE(p.refill());
    for (int i = 0; i < p.natm; ++i) EXPECT_EQ(p.atoms[i].getx()[0], before[i].getx()[0]);
    EXPECT_EQ(p.aatpl, nullptr);
}

// Every side chain, LYS NZ among them, and the cysteine's N rebuilt where
// the template file has them: side-chain atoms from their own residue's
// template, the N across the peptide bond from the alanine-cysteine pair. The
// atoms a second bond angle places (CB, ILE CG2, THR CG2, LEU CD2, ...) lie
// on both sides of their references in real residues.
TEST_F(Refill, MissingAtomsReturnWhereTheTemplateHasThem) {
    OsselProtein p = templateProtein();
    const OsselProtein original = templateProtein();
    const int cysN = p.findatom(1, "N");
    for (int i = 0; i < p.natm; ++i)
        if (i - p.rstart[p.rseq[i]] >= 4 || i == cysN) p.atoms[i].setfilled(false);
    ASSERT_TRUE(p.refill());
    int placed = 0;
    for (int i = 0; i < p.natm; ++i) {
        ASSERT_TRUE(p.atoms[i].filled()) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.atoms[i].getx()[k], original.atoms[i].getx()[k], 1e-6)
                << p.rnam[p.rseq[i]] << " " << p.atoms[i].getname();
        placed += i - p.rstart[p.rseq[i]] >= 4 || i == cysN;
    }
    EXPECT_EQ(placed, p.natm - 4 * p.nres + 1);

    // The cysteine's N from the alanine's C, CA and O; the lysine's NZ from CE, CD, CG.
    const int* n = p.atoms[cysN].getint();
    EXPECT_EQ(n[0], p.findatom(0, "C"));
    EXPECT_EQ(n[1], p.findatom(0, "CA"));
    EXPECT_EQ(n[2], p.findatom(0, "O"));
    EXPECT_NE(n[3], 0);
    const int lys = 8;
    ASSERT_EQ(p.rnam[lys], "LYS");
    const int* nz = p.atoms[p.findatom(lys, "NZ")].getint();
    EXPECT_EQ(nz[0], p.findatom(lys, "CE"));
    EXPECT_EQ(nz[1], p.findatom(lys, "CD"));
    EXPECT_EQ(nz[2], p.findatom(lys, "CG"));
    EXPECT_EQ(nz[3], 0);
}

TEST_F(Refill, ChiAtomsFollowTheTorsionReferences) {
    OsselProtein p = templateProtein();
    p.initneib();
    for (int i = 0; i < p.natm; ++i) p.initAtomint(i);
    auto chi = [&p](int r) {
        int idx[4];
        std::vector<std::string> out;
        for (int k = 0, n = p.getReschi(r, idx); k < n; ++k) out.push_back(p.atoms[idx[k]].getname());
        return out;
    };
    typedef std::vector<std::string> Names;
    EXPECT_EQ(chi(8), (Names{"CG", "CD", "CE", "NZ"}));  // LYS
    EXPECT_EQ(chi(4), (Names{"CG", "CD1"}));             // PHE: at most 2
    EXPECT_EQ(chi(20), (Names{"CG", "ND1", "CE1", "NE2"}));  // HSD: not read as HIS here
    EXPECT_EQ(chi(6), (Names{"CG", "ND1"}));             // HIS
    EXPECT_EQ(chi(0), Names{});                          // ALA
    EXPECT_EQ(chi(5), Names{});                          // GLY
    // PRO's CD closes the ring through CG.
    const int pro = 12, cd = p.findatom(pro, "CD");
    EXPECT_EQ(p.atoms[cd].getint()[0], p.findatom(pro, "CG"));
    // The chain's first N has no earlier neighbour, its CA only the N.
    EXPECT_EQ(p.atoms[0].getint()[0], -1);
    EXPECT_EQ(p.atoms[1].getint()[0], 0);
    EXPECT_EQ(p.atoms[1].getint()[1], -1);
}

TEST_F(Refill, AnUnplaceableAtomStopsTheRefill) {
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    p.initAtom("N", 0, 0, 0);
    p.initAtom("CA", 1.5, 0, 0);
    p.initAtom("C", 3.0, 0, 0);  // N, CA, C on one line: O has no torsion plane
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.refill());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "XYZATM -- Undefined Dihedral, Angle at Atom\n");
    EXPECT_FALSE(p.atoms[3].filled());
    EXPECT_FALSE(p.atoms[4].filled());  // never reached

    // An inserted atom that nothing bonds cannot be placed anywhere.
    OsselProtein q;
    q.addRes("GLY", ' ', 0, 1);
    for (const char* a : {"N", "CA", "C", "O"}) q.initAtom(a, a[0], a[1], 0.5);
    q.insertAtoms(4, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(q.refill());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fail to place atom: 4  (no bonded neighbour)\n");
}

TEST_F(Refill, MissingTemplatesAreFatal) {
    unsetenv("DATADIR");
    OsselProtein p;
    p.addRes("ALA", ' ', 0, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fatalMessage([&] { p.refill(); }), "Fail to find residue in template: ALA");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning, Fail to open file: template.pdb (DATADIR is not set)\n");

    setenv("DATADIR", "/nonexistent/", 1);
    OsselProtein q;
    q.addRes("ALA", ' ', 0, 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fatalMessage([&] { q.refill(); }), "Fail to find residue in template: ALA");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, Fail to open file: /nonexistent/template.pdb\n");
}

TEST(Protpl, ReadsResiduesByTheirKeyColumns) {
    std::istringstream in(
        "REMARK ignored\n"
        "ATOM      1  N   ALA A   1       1.000   2.000   3.000\n"
        "ATOM      2  CA  ALA A   1       2.000   2.000   3.000\n"
        "ATOM      3  N   ALA A   1A      3.000   2.000   3.000\n"  // insertion code: a new residue
        "ATOM      4 HD21 ASN A   2     4.0 5.0 6.0\n"               // name from column 13, free spacing
        "ATOM      5  CB  ASN A   2\n"                               // too short: skipped
        "ATOM      6  CG  ASN A   2       x       y       z\n"       // no numbers: skipped
        "ATOM  CB   ASN\n"                                           // no blank after ATOM... too short
        "HETATM    7  O   HOH A   3       0.000   0.000   0.000\n");
    testing::internal::CaptureStderr();
    const Protpl t(in, "t.pdb");
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.nres, 3);
    EXPECT_EQ(t.natm, 4);
    EXPECT_EQ(t.rstart, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(t.rnam, (std::vector<std::string>{"ALA", "ALA", "ASN"}));
    EXPECT_EQ(t.anam, (std::vector<std::string>{"N", "CA", "N", "HD21"}));
    EXPECT_EQ(t.x[9], 4.0);
    EXPECT_EQ(t.x[11], 6.0);
    EXPECT_NE(warnings.find("t.pdb:6: warning"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("t.pdb:7: warning"), std::string::npos) << warnings;
    EXPECT_EQ(t.findatom_tpl("ALA", "CA"), 1);  // the first residue of a name
    EXPECT_EQ(fatalMessage([&] { t.findatom_tpl("ALA", "CB"); }), "Fail to find atom in template: ALA CB");
    EXPECT_EQ(fatalMessage([&] { t.findatom_tpl("GLY", "N"); }), "Fail to find residue in template: GLY");
}

TEST(Protpl, LimitsOfResiduesAndAtoms) {
    std::ostringstream residues, atoms;
    char line[96];
    for (int r = 1; r <= 26; ++r) {
        std::snprintf(line, sizeof line, "ATOM  %5d  CA  GLY A%4d       1.000   2.000   3.000\n", r, r);
        residues << line;
    }
    for (int a = 1; a <= 501; ++a) {
        std::snprintf(line, sizeof line, "ATOM  %5d  CA  GLY A   1       1.000   2.000   3.000\n", a);
        atoms << line;
    }
    std::istringstream in1(residues.str()), in2(atoms.str());
    EXPECT_EQ(fatalMessage([&] { Protpl t(in1, "r.pdb"); }), "Increase mres in protpl!");
    EXPECT_EQ(fatalMessage([&] { Protpl t(in2, "a.pdb"); }), "Increase matm in protpl!");
}

TEST(Protpl, InternalCoordinatesOfTemplateAtoms) {
    // CB on either side of the N, CA, C plane: the same lengths and angles,
    // opposite sides; placed from them, each CB returns where it was.
    for (double side : {1.0, -1.0}) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "ATOM      1  N   ALA A   1       0.000   0.000   0.000\n"
                      "ATOM      2  CA  ALA A   1       1.500   0.000   0.000\n"
                      "ATOM      3  C   ALA A   1       1.500   2.000   0.000\n"
                      "ATOM      4  CB  ALA A   1       2.000  -0.500 %7.3f\n",
                      side);
        std::istringstream in(text);
        const Protpl t(in, "t.pdb");
        int chiral = 0;
        double ag[3] = {-1, -1, -1};
        const int bondOnly[4] = {3, 1, -1, 2};
        t.calint_tpl(bondOnly, chiral, ag);
        EXPECT_NEAR(ag[0], std::sqrt(1.5), 1e-12);
        EXPECT_EQ(ag[1], -1.0);  // stops at the first absent reference
        const int all[4] = {3, 1, 0, 2};
        t.calint_tpl(all, chiral, ag);
        EXPECT_NEAR(ag[1], std::acos(-0.5 / std::sqrt(1.5)) * 180.0 / M_PI, 1e-10);  // CB-CA-N
        EXPECT_NEAR(std::fabs(ag[2]), 116.565051, 1e-6);                             // |CB-CA-N-C|
        chiral = 1;
        t.calint_tpl(all, chiral, ag);
        EXPECT_EQ(chiral, side > 0 ? -1 : 1);
        EXPECT_NEAR(ag[2], std::acos(-1.0 / std::sqrt(1.5) / 2.0) * 180.0 / M_PI, 1e-10);  // CB-CA-C
        double cb[3];
        ASSERT_TRUE(xyzatm(cb, &t.x[3], &t.x[0], &t.x[6], ag, chiral));
        EXPECT_NEAR(cb[0], 2.0, 1e-12);
        EXPECT_NEAR(cb[1], -0.5, 1e-12);
        EXPECT_NEAR(cb[2], side, 1e-12);
    }
}

TEST_F(Refill, GlycineGetsTheTemplateAlaninesBetaCarbon) {
    OsselProtein p = templateProtein();
    const int gly = 5, ala = 0;
    ASSERT_EQ(p.rnam[gly], "GLY");
    const int natm = p.natm;
    ASSERT_TRUE(p.addCB_GLY(gly));
    EXPECT_EQ(p.natm, natm + 1);
    EXPECT_EQ(p.rstart[gly + 1] - p.rstart[gly], 5);
    const int cb = p.rstart[gly] + 4;
    EXPECT_EQ(p.atoms[cb].getname(), "CB");
    EXPECT_EQ(p.atoms[cb].gettype(), -1);
    EXPECT_EQ(p.rnam[gly], "GLY");
    const int n = p.rstart[gly], ca = n + 1, c = n + 2;
    const int an = p.rstart[ala], aca = an + 1, ac = an + 2, acb = an + 4;
    EXPECT_NEAR(p.distance2(cb, ca), p.distance2(acb, aca), 1e-9);
    EXPECT_NEAR(p.angle(cb, ca, n), p.angle(acb, aca, an), 1e-9);
    EXPECT_NEAR(p.angle(cb, ca, c), p.angle(acb, aca, ac), 1e-9);
    EXPECT_GT(p.torsion(cb, ca, n, c) * p.torsion(acb, aca, an, ac), 0.0);  // the same hand
    EXPECT_TRUE(p.iscomplete());  // the glycine template has no CB to look for

    EXPECT_EQ(fatalMessage([&] { p.addCB_GLY(3); }), "not GLY: 3 GLU");
}

TEST(OsselProteinEdit, InsertAndEraseKeepTheResidueTables) {
    OsselProtein p;
    for (const char* r : {"GLY", "ALA", "SER"}) p.addRes(r, ' ', 0, 1);
    // GLY 0-3, ALA 4-8, SER 9-14
    p.insertAtoms(4, 2);  // at the start of residue 1: the atoms join residue 0
    EXPECT_EQ(p.rstart, (std::vector<int>{0, 6, 11, 17}));
    EXPECT_EQ(p.natm, 17);
    EXPECT_EQ(p.rseq[4], 0);
    EXPECT_EQ(p.rseq[5], 0);
    EXPECT_EQ(p.rseq[6], 1);
    EXPECT_EQ(p.atoms[4].getname(), "");
    EXPECT_EQ(p.atoms[6].getname(), "N");
    p.eraseAtoms(4, 2);
    EXPECT_EQ(p.rstart, (std::vector<int>{0, 4, 9, 15}));
    EXPECT_EQ(p.atoms[4].getname(), "N");
    EXPECT_EQ(p.rseq.size(), 15u);

    const struct {
        std::function<void()> f;
        const char* message;
    } refused[] = {
        {[&] { p.insertAtoms(0, 1); }, "Error insert: 0 1"},
        {[&] { p.insertAtoms(3, 0); }, "Error insert: 3 0"},
        {[&] { p.insertAtoms(16, 1); }, "Error insert: 16 1"},
        {[&] { p.eraseAtoms(0, 1); }, "Error erase: 0 1"},
        {[&] { p.eraseAtoms(8, 2); }, "Error erase: 8 2"},  // ALA CB and SER N: two residues
        {[&] { p.eraseAtoms(14, 2); }, "Error erase: 14 2"},
    };
    for (const auto& r : refused) EXPECT_EQ(fatalMessage(r.f), r.message);
    EXPECT_EQ(p.natm, 15);
}

TEST(OsselProteinEdit, CompletenessIgnoresTheChainEnds) {
    auto chain = [] {
        OsselProtein p;
        int number = 10;
        for (const char* r : {"GLY", "SER", "SER"}) p.addRes(r, ' ', 0, number++);
        return p;
    };
    OsselProtein whole = chain();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(whole.iscomplete());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    OsselProtein middle = chain();
    middle.eraseAtoms(middle.rstart[2] - 1, 1);  // OG of residue 1
    testing::internal::CaptureStderr();
    EXPECT_FALSE(middle.iscomplete());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lost atoms: SER 11 OG\n");

    OsselProtein last = chain();
    last.eraseAtoms(last.natm - 2, 2);  // CB and OG of the last residue
    testing::internal::CaptureStderr();
    EXPECT_TRUE(last.iscomplete());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lost atoms: SER 12 CB\nLost atoms: SER 12 OG\n");
}

}  // namespace
