// Full-backbone assembly: the side-chain centre table, the three atom
// constructions against known geometry, the atom sets of assembled chains,
// and basins of a real helix and strand rebuilt from their Cα traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "BackboneFixture.h"
#include "common/FatalError.h"
#include "structure/BackboneAssembler.h"

using namespace bbqtest;
typedef BALL::Vector3 Vector3;

namespace {

const double kPi = 3.14159265358979323846;

double angleDeg(const Vector3& a, const Vector3& vertex, const Vector3& b) {
    const Vector3 u = a - vertex, v = b - vertex;
    return std::acos((u * v) / (u.getLength() * v.getLength())) * 180.0 / kPi;
}

// An assembler with the shipped tables, loaded once for the whole suite.
class ShippedAssembler : public testing::Test {
protected:
    static void SetUpTestSuite() {
        assembler = new BackboneAssembler();
        testing::internal::CaptureStderr();
        assembler->LoadBBQ(shippedConfig("BBQ.dat"));
        assembler->LoadRamaTypology(shippedConfig("RamaTypology.par"));
        assembler->ReadSideChainComm(shippedConfig("sidechain.comm"));
        testing::internal::GetCapturedStderr();
    }
    static void TearDownTestSuite() {
        delete assembler;
        assembler = nullptr;
    }
    // Cα first..first+n-1 of the cytochrome fixture, shifted by offset.
    static std::vector<Vector3> cytochromeTrace(int first, int n, const Vector3& offset = Vector3()) {
        const std::vector<FixtureResidue> cyt = readFixture(fixture("d1cih_backbone.pdb"));
        std::vector<Vector3> trace;
        for (int i = first; i < first + n; ++i) trace.push_back(vec(cyt[i].atoms.at("CA")) + offset);
        return trace;
    }
    static std::vector<RESIDUE> assemble(const std::string& seq, const std::vector<Vector3>& trace) {
        std::vector<RESIDUE> protein;
        assembler->GetConformation(seq, trace, protein);
        return protein;
    }
    static BackboneAssembler* assembler;
};
BackboneAssembler* ShippedAssembler::assembler = nullptr;

typedef std::vector<std::string> Names;

}  // namespace

namespace {

// Entries "NAME\n1 2 3 4 5 6\n" for the side-chain residue types, but those skipped.
std::string sideChainEntries(const Names& skipped) {
    std::string text;
    for (const char* type : {"ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "HIS", "ILE", "LEU", "LYS", "MET",
                             "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"})
        if (std::find(skipped.begin(), skipped.end(), type) == skipped.end())
            text += std::string(type) + "\n1 2 3 4 5 6\n";
    return text;
}

}  // namespace

TEST(SideChainComm, ReadsPairsOfLinesAndKeepsTheFirstEntryOfAName) {
    std::istringstream in(
        "ALA\n0.1 -0.7 1.3 0.2 -1.1 0.9\nALA\n9 9 9 9 9 9\r\nARG\r\n1 2 3 4 5 6 7\r\nMSE\n0 0 1 0 0 2\n" +
        sideChainEntries({"ALA", "ARG", "TRP"}) + "TRP\n1  2   3 4 5 6");
    mapSideChainCenter centers;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadSideChainComm(in, "sc.comm", centers));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(centers.size(), 20u);
    EXPECT_FLOAT_EQ(centers["ALA"].first.y, -0.7f);
    EXPECT_FLOAT_EQ(centers["ALA"].second.z, 0.9f);
    EXPECT_FLOAT_EQ(centers["ARG"].second.z, 6.0f);  // a seventh number is ignored
    EXPECT_FLOAT_EQ(centers["TRP"].second.x, 4.0f);  // last line without a line end
    EXPECT_FLOAT_EQ(centers["MSE"].second.z, 2.0f);  // names beyond the standard ones
    // Blank lines after the last entry end the table.
    std::istringstream blankEnd(sideChainEntries({}) + "\n\n");
    mapSideChainCenter all;
    EXPECT_TRUE(ReadSideChainComm(blankEnd, "sc.comm", all));
    EXPECT_EQ(all.size(), 19u);
}

// A table that is not whole adds nothing, as a missing file, and one line
// names the file and the fault; a number that is not finite ends the run.
TEST(SideChainComm, ADamagedTableAddsNothingAndSaysSo) {
    const std::string upToMet = sideChainEntries({"MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"});
    const struct {
        std::string text, fault;
    } cases[] = {
        {"", ": warning: holds no side-chain centre"},
        {upToMet + "MET\n0.1 0.2", ":24: warning: expected six numbers for \"MET\", found 2"},
        {upToMet + "MET\n", ":23: warning: the file ends after the name \"MET\""},
        {"ALA\n1 2 x@# 4 5 6\n" + sideChainEntries({"ALA"}), ":2: warning: \"x@#\" is not a number"},
        {"ALA\n1 2 5abc 4 5 6\n" + sideChainEntries({"ALA"}), ":2: warning: \"5abc\" is not a number"},
        {std::string("ALA\n1 2 5.3") + '\0' + "91 4 5 6\n" + sideChainEntries({"ALA"}),
         ":2: warning: \"5.3\\x0091\" is not a number"},
        {std::string("\x9c\x01\xff\n\x80\x00 \x7f\n", 9), ":2: warning: expected six numbers for \"\\x9c\\x01\\xff\", found 2"},
        {sideChainEntries({"MET", "PHE"}),
         ": warning: lacks the centres of MET, PHE (holds 17 of the 19 residue types with a side chain)"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        mapSideChainCenter centers;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(ReadSideChainComm(in, "sc.comm", centers));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "sc.comm" + c.fault + "; no side-chain centres\n");
        EXPECT_TRUE(centers.empty()) << c.fault;
    }

    // A number a float cannot hold ends the run.
    for (const std::string value : {"nan", "-inf", "1e308"}) {
        std::istringstream bad("ALA\n0.1 -0.7 1.3 0.2 -1.1 0.9\nGLU\n1 2 " + value + " 4 5 6\n");
        mapSideChainCenter centers;
        try {
            ReadSideChainComm(bad, "sc.comm", centers);
            ADD_FAILURE() << "no error for " << value;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "sc.comm:4: \"" + value + "\" is " +
                                                 (value == "1e308" ? "out of the range of a float" : "not a finite number"));
            EXPECT_EQ(e.status(), 1);
        }
    }

    mapSideChainCenter none;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadSideChainComm("/nonexistent/sidechain.comm", none));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Reading SideChain commFile file /nonexistent/sidechain.comm\n"
                   "/nonexistent/sidechain.comm: warning: cannot open the side-chain centre table; no side-chain centres\n");
    EXPECT_TRUE(none.empty());
}

TEST(BackboneAssemblerGeometry, AmideHydrogenOnTheOuterBisector) {
    // C0-N1-CA1 at 120 degrees in the xy plane.
    const Vector3 n1(1, 2, 3);
    const Vector3 c0 = n1 + Vector3(-1.33f, 0, 0);
    const Vector3 ca1 = n1 + Vector3(1.46f * 0.5f, 1.46f * std::sqrt(3.0f) / 2, 0);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(BackboneAssembler::ConstructNH(c0, n1, ca1, x, y, z));
    const Vector3 h(x, y, z);
    EXPECT_NEAR((h - n1).getLength(), 1.0, 1e-5);
    EXPECT_NEAR(angleDeg(h, n1, c0), 120.0, 1e-3);
    EXPECT_NEAR(angleDeg(h, n1, ca1), 120.0, 1e-3);
    EXPECT_NEAR(z, 3.0, 1e-6);

    x = y = z = 7;
    EXPECT_FALSE(BackboneAssembler::ConstructNH(n1, n1, ca1, x, y, z));  // C0 on N1
    EXPECT_FALSE(BackboneAssembler::ConstructNH(n1 - Vector3(1, 0, 0), n1, n1 + Vector3(1, 0, 0), x, y, z));
    EXPECT_EQ(x, 7);
}

TEST(BackboneAssemblerGeometry, TerminalNitrogenMatchesRealResidues) {
    // Every non-glycine of a real chain: the constructed N lies on the
    // true side (the mirror image would be about 2.4 Å away).
    const std::vector<FixtureResidue> cyt = readFixture(fixture("d1cih_backbone.pdb"));
    int tested = 0;
    double worst = 0, squares = 0;
    for (const FixtureResidue& r : cyt) {
        if (!r.has("CB") || !r.has("N") || !r.has("C")) continue;
        const Vector3 c = vec(r.atoms.at("C")), cb = vec(r.atoms.at("CB")), ca = vec(r.atoms.at("CA"));
        double x, y, z;
        ASSERT_TRUE(BackboneAssembler::ConstructTerminalN(c, cb, ca, x, y, z));
        const Vector3 n(x, y, z);
        EXPECT_NEAR((n - ca).getLength(), 1.48, 1e-4);
        EXPECT_NEAR(angleDeg(n, ca, cb), 109.47, 0.01);
        EXPECT_NEAR(angleDeg(n, ca, c), 109.47, 0.01);
        const double d = (n - vec(r.atoms.at("N"))).getLength();
        worst = std::max(worst, d);
        squares += d * d;
        ++tested;
    }
    EXPECT_GT(tested, 90);
    EXPECT_LT(std::sqrt(squares / tested), 0.25);  // ideal 109.47 degrees against real angles
    EXPECT_LT(worst, 0.5);

    double x = 5, y = 5, z = 5;
    const Vector3 o(0, 0, 0);
    EXPECT_FALSE(BackboneAssembler::ConstructTerminalN(Vector3(1, 0, 0), Vector3(-1, 0, 0), o, x, y, z));
    EXPECT_FALSE(BackboneAssembler::ConstructTerminalN(Vector3(1, 0, 0), o, o, x, y, z));
    EXPECT_EQ(x, 5);
}

TEST(BackboneAssemblerGeometry, SideChainCentreInTheLocalFrame) {
    BackboneAssembler assembler;
    assembler.sideChainCenters()["LEU"] = {Vector3(1, 2, 3), Vector3(4, 5, 6)};
    assembler.sideChainCenters()[""] = {Vector3(1, 0, 0), Vector3(1, 0, 0)};
    assembler.sideChainCenters()["GLY"] = {Vector3(1, 0, 0), Vector3(1, 0, 0)};
    // CAp = CA + 3.8 (-sin h, -cos h, 0), CAn = CA + 3.8 (sin h, -cos h, 0),
    // h half the Cα angle: X = (1,0,0), Y = (0,0,-1), Z = (0,1,0).
    const Vector3 ca(10, 20, 30);
    auto corner = [&](double degrees, Vector3& p, Vector3& n) {
        const float h = static_cast<float>(degrees * kPi / 360.0);
        p = ca + Vector3(-std::sin(h), -std::cos(h), 0) * 3.8f;
        n = ca + Vector3(std::sin(h), -std::cos(h), 0) * 3.8f;
    };
    Vector3 p, n, sg;
    corner(106, p, n);  // open: the first point
    ASSERT_TRUE(assembler.ConstructSG(p, ca, n, sg, "LEU"));
    EXPECT_NEAR(sg.x, 11, 1e-4);
    EXPECT_NEAR(sg.y, 23, 1e-4);
    EXPECT_NEAR(sg.z, 28, 1e-4);
    corner(104, p, n);  // closed: the second
    ASSERT_TRUE(assembler.ConstructSG(p, ca, n, sg, "LEU"));
    EXPECT_NEAR(sg.x, 14, 1e-4);
    EXPECT_NEAR(sg.y, 26, 1e-4);
    EXPECT_NEAR(sg.z, 25, 1e-4);
    EXPECT_TRUE(assembler.ConstructSG(p, ca, n, sg, ""));  // the table may name the empty name

    const Vector3 before = sg;
    EXPECT_FALSE(assembler.ConstructSG(p, ca, n, sg, "GLY"));
    EXPECT_FALSE(assembler.ConstructSG(p, ca, n, sg, "PHE"));
    EXPECT_FALSE(assembler.ConstructSG(ca - Vector3(3.8f, 0, 0), ca, ca + Vector3(3.8f, 0, 0), sg, "LEU"));
    EXPECT_EQ(sg, before);
}

TEST_F(ShippedAssembler, AlaGlyAlaHoldsTheAtomsOfEachPosition) {
    const std::vector<RESIDUE> p = assemble("AGA", cytochromeTrace(1, 3));
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(atomNames(p[0]), (Names{"CA", "CB", "C", "O", "N"}));
    EXPECT_EQ(atomNames(p[1]), (Names{"CA", "", "C", "O", "N", "HN"}));
    EXPECT_EQ(atomNames(p[2]), (Names{"CA", "CB", "C", "O", "N"}));
    EXPECT_EQ(p[1].name, "GLY");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p[i].seq, i);
        for (const ATOM& a : p[i].arrAtoms) {
            EXPECT_EQ(a.res_idx, i);
            EXPECT_EQ(a.idx, -1);
        }
    }
    // Only the interior residue has torsions and a basin.
    EXPECT_NE(p[1].ramaBasin, 0);
    EXPECT_FALSE(p[1].phi == 0 && p[1].psi == 0);
    for (int i : {0, 2}) {
        EXPECT_EQ(p[i].phi, 0);
        EXPECT_EQ(p[i].psi, 0);
        EXPECT_EQ(p[i].ramaBasin, 0);
    }
    // The terminal N bonds to its own Cα; HN is 1 Å from N1.
    EXPECT_NEAR(distance(p[0].getAtom("N"), p[0].getAtom("CA")), 1.48, 1e-5);
    EXPECT_NEAR(distance(p[1].getAtom("HN"), p[1].getAtom("N")), 1.0, 1e-5);
}

TEST_F(ShippedAssembler, ResidueOneAtTheOriginIsCompletedLikeAnyOther) {
    // A trace built from scratch puts Cα 1 exactly at the origin.
    std::vector<Vector3> trace = cytochromeTrace(20, 6);
    const Vector3 shift = trace[1];
    for (Vector3& v : trace) v -= shift;
    ASSERT_EQ(trace[1], Vector3(0, 0, 0));
    const std::vector<RESIDUE> p = assemble("KLMKLM", trace);
    EXPECT_EQ(atomNames(p[1]), (Names{"CA", "CB", "C", "O", "N", "HN", "SG"}));
    EXPECT_FALSE(p[1].phi == 0 && p[1].psi == 0);
    EXPECT_NE(p[1].ramaBasin, 0);
    EXPECT_EQ(p[1].getAtom("CA").x, 0.0);
}

TEST_F(ShippedAssembler, TheNamesDecideWhichAtomsAResidueGets) {
    const std::vector<Vector3> trace = cytochromeTrace(30, 4);
    struct Case {
        const char* seq;
        int residue;
        Names atoms;
        const char* name;
    } cases[] = {
        {"GAAA", 0, {"CA", "", "C", "O"}, "GLY"},                         // first glycine: no N, no CB
        {"APAA", 1, {"CA", "CB", "C", "O", "N", "SG"}, "PRO"},            // proline: no HN
        {"ABAA", 1, {"CA", "CB", "C", "O", "N", "HN"}, ""},               // B..X name no residue
        {"AXAA", 1, {"CA", "CB", "C", "O", "N", "HN"}, ""},
        {"AZAA", 1, {"CA", "CB", "C", "O", "N", "HN"}, ""},               // beyond the table
        {"AaAA", 1, {"CA", "CB", "C", "O", "N", "HN"}, ""},               // lower case
        {"AWAA", 1, {"CA", "CB", "C", "O", "N", "HN", "SG"}, "TRP"},
        {"AAAG", 3, {"CA", "", "C", "O", "N"}, "GLY"},                    // last residue
    };
    for (const Case& c : cases) {
        const std::vector<RESIDUE> p = assemble(c.seq, trace);
        EXPECT_EQ(atomNames(p[c.residue]), c.atoms) << c.seq;
        EXPECT_EQ(p[c.residue].name, c.name) << c.seq;
    }
}

TEST_F(ShippedAssembler, DegenerateTracesLeaveAtomsOutAndBadCallsEndTheRun) {
    const std::vector<Vector3> same(5, Vector3(2, 2, 2));
    std::vector<RESIDUE> p;
    ASSERT_NO_THROW(assembler->GetConformation("AAAAA", same, p));
    ASSERT_EQ(p.size(), 5u);
    for (const RESIDUE& r : p) {
        EXPECT_EQ(atomNames(r), (Names{"CA"}));  // nothing could be placed
        EXPECT_EQ(r.ramaBasin, 0);
    }

    std::vector<RESIDUE> q;
    EXPECT_THROW(assembler->GetConformation("AAAA", cytochromeTrace(0, 3), q), FatalError);
    BackboneAssembler bare;
    EXPECT_THROW(bare.GetConformation("AAA", cytochromeTrace(0, 3), q), FatalError);
}

TEST_F(ShippedAssembler, ARealHelixAndStrandGetTheirBasins) {
    const std::vector<FixtureResidue> cyt = readFixture(fixture("d1cih_backbone.pdb"));
    const std::vector<RESIDUE> helix = assemble(sequenceOf(cyt), caTrace(cyt));
    // DSSP helix on positions 92-105; its inner residues.
    for (int i = 93; i <= 104; ++i)
        EXPECT_EQ(helix[i].ramaBasin, 4) << i << ": " << helix[i].phi << ", " << helix[i].psi;

    const std::vector<FixtureResidue> tryp = readFixture(fixture("1A0J_A_strand.pdb"));
    const std::vector<RESIDUE> strand = assemble(sequenceOf(tryp), caTrace(tryp));
    // DSSP strand on positions 2-11; its inner residues but 7, a beta bulge
    // whose own torsions are about (-114, -29).
    for (int i : {3, 4, 5, 6, 8, 9, 10})
        EXPECT_TRUE(strand[i].ramaBasin == 1 || strand[i].ramaBasin == 2)
            << i << ": " << strand[i].phi << ", " << strand[i].psi << " -> " << strand[i].ramaBasin;
}

TEST_F(ShippedAssembler, SideChainCentresLieNearTheRealCentroids) {
    // A zinc finger the tables never saw, all heavy atoms.
    const std::vector<FixtureResidue> zf = readFixture(fixture("2drp1.pdb"));
    const std::vector<RESIDUE> p = assemble(sequenceOf(zf), caTrace(zf));
    double sum = 0;
    int n = 0;
    for (size_t i = 1; i + 1 < zf.size(); ++i) {
        if (zf[i].name == "GLY") continue;
        double c[3] = {0, 0, 0};
        int atoms = 0;
        for (const auto& a : zf[i].atoms) {
            if (a.first == "N" || a.first == "CA" || a.first == "C" || a.first == "O" || a.first == "OXT")
                continue;
            for (int k = 0; k < 3; ++k) c[k] += a.second[k];
            ++atoms;
        }
        if (atoms == 0) continue;  // the fixture lacks this side chain
        const int sg = p[i].getAtomIndex("SG");
        ASSERT_GE(sg, 0) << i;
        const double d = distance(p[i].arrAtoms[sg], Point{c[0] / atoms, c[1] / atoms, c[2] / atoms});
        sum += d;
        ++n;
    }
    std::printf("side-chain centres: mean distance %.2f A over %d residues\n", sum / n, n);
    EXPECT_GT(n, 20);
    EXPECT_LT(sum / n, 1.6);
}

TEST_F(ShippedAssembler, RealChainsOfUnseenFamiliesRebuildWithSoundBonds) {
    // Two cytochromes c, a zinc finger and the example's chemokine: families
    // the table never saw. Every bond is checked, the first residue's N from
    // the terminal construction included.
    const std::string chains[] = {fixture("d1cih_backbone.pdb"), fixture("d1yeb_backbone.pdb"),
                                  fixture("2drp1.pdb"),
                                  std::string(TESSARIN_TEST_DATA) + "/../../examples/native/2sdf.pdb"};
    for (const std::string& file : chains) {
        const std::vector<FixtureResidue> original = readFixture(file);
        const std::vector<RESIDUE> p = assemble(sequenceOf(original), caTrace(original));
        std::vector<backbonegeometry::ResidueAtoms> rebuilt;
        for (const RESIDUE& r : p) rebuilt.push_back(backboneOf(r, {"N", "CA", "C", "O"}));
        for (std::size_t i = 0; i < rebuilt.size(); ++i) EXPECT_EQ(rebuilt[i].size(), 4u) << file << " " << i;
        for (const backbonegeometry::BondFault& f : backbonegeometry::bondFaults(rebuilt))
            ADD_FAILURE() << file << ": " << f;

        // The four Cα around a residue leave its peptide plane's orientation
        // open; where the table's choice differs from the chain's, the O lies
        // 2.5-3.5 Å from its true place and may come near an O three
        // residues on. Any other close contact is a fault.
        auto turned = [&](int i, const std::string& atom) {
            return atom == "O" && backbonegeometry::distance(rebuilt[i].at("O"), original[i].atoms.at("O")) > 1.5;
        };
        for (const backbonegeometry::Contact& c : backbonegeometry::contacts(rebuilt)) {
            EXPECT_TRUE(turned(c.i, c.a) || turned(c.j, c.b)) << file << ": " << c;
            EXPECT_GE(backbonegeometry::distance(original[c.i].atoms.at(c.a), original[c.j].atoms.at(c.b)), 2.0);
        }
    }
}
