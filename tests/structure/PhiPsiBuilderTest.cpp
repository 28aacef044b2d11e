// Peptides built from phi/psi, measured again with an independent dihedral.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <BALL/KERNEL/PDBAtom.h>
#include <BALL/KERNEL/chain.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>

#include "common/FatalError.h"
#include "structure/BallDataPath.h"
#include "structure/CalphaPositions.h"
#include "structure/PhiPsiBuilder.h"

namespace {

const double kPi = 3.141592653589793;
typedef BALL::TVector2<float> Vector2;
typedef BALL::TVector3<float> Vector3;

// Signed dihedral p1-p2-p3-p4 in degrees (IUPAC), in double precision.
double dihedral(const Vector3& p1, const Vector3& p2, const Vector3& p3, const Vector3& p4) {
    // The file's float coordinates are subtracted first and the differences widened, so the
    // products below run in double.
    const double b1[3] = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const double b2[3] = {p3.x - p2.x, p3.y - p2.y, p3.z - p2.z};
    const double b3[3] = {p4.x - p3.x, p4.y - p3.y, p4.z - p3.z};
    auto cross = [](const double* a, const double* b, double* c) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    // n1 and n2 are the normals of the planes p1-p2-p3 and p2-p3-p4. Their cross product m lies
    // along b2, so its projection on b2 carries the sine with its sign and n1·n2 the cosine. Both
    // hold the same factor |n1||n2|, which atan2 cancels, so the normals need no scaling.
    // Coinciding p2 and p3 make len2 zero and the result NaN, which fails an EXPECT_NEAR.
    double n1[3], n2[3], m[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    cross(n1, n2, m);
    const double len2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / len2;
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    return std::atan2(y, x) * 180.0 / kPi;
}

// Brings a - b into -180..180, so that angles on either side of the ±180 seam compare as close:
// 179 and -179 give 358, then -2. fmod leaves a value strictly between -360 and 360, which is why
// one shift is enough.
double angleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

// Parallel lists: index i is the same residue in each of them, in the order of the protein's
// residue iterator.
struct Backbone {
    std::vector<std::string> names;
    std::vector<Vector3> N, CA, C, O;
};

Backbone backboneOf(BALL::Protein& protein) {
    Backbone b;
    for (BALL::ResidueIterator r = protein.beginResidue(); +r; ++r) {
        b.names.push_back(r->getName());
        std::map<std::string, Vector3> atoms;
        // Keyed by atom name, so a repeated name keeps the position of its last atom.
        for (BALL::AtomIterator a = r->beginAtom(); +a; ++a) atoms[a->getName()] = a->getPosition();
        for (const char* name : {"N", "CA", "C", "O"})
            EXPECT_EQ(atoms.count(name), 1u) << r->getName() << " lacks " << name;
        // For a missing atom, operator[] adds an entry, so the lists stay the same length after
        // the failed expectation above.
        b.N.push_back(atoms["N"]);
        b.CA.push_back(atoms["CA"]);
        b.C.push_back(atoms["C"]);
        b.O.push_back(atoms["O"]);
    }
    return b;
}

// The data path is set once before the first test of the suite, while each test gets its own
// builder, so a protein name set in one does not reach another.
class PhiPsiBuilding : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureBallDataPath(); }
    // Takes ownership of the protein that the builder returns through a raw pointer; the caller's
    // unique_ptr deletes it.
    std::unique_ptr<BALL::Protein> build(const std::string& seq, const std::vector<Vector2>& angles) {
        BALL::Protein* protein = nullptr;
        builder.build(seq, angles, &protein);
        return std::unique_ptr<BALL::Protein>(protein);
    }
    PhiPsiBuilder builder;
};

}  // namespace

TEST_F(PhiPsiBuilding, PeptideHasTheGivenPhiPsiAndOneResiduePerLetter) {
    const std::string seq = "MKVLAGSPEWYTHRNDCFIQ";
    const char* const names[] = {"MET", "LYS", "VAL", "LEU", "ALA", "GLY", "SER",
                                 "PRO", "GLU", "TRP", "TYR", "THR", "HIS", "ARG",
                                 "ASN", "ASP", "CYS", "PHE", "ILE", "GLN"};
    std::vector<Vector2> angles;
    // A fixed seed gives the same arbitrary pairs on each run.
    srand48(17);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        // Helix, strand, left-handed and arbitrary pairs in turn.
        const double table[4][2] = {{-57.0, -47.0}, {-120.0, 130.0}, {60.0, 45.0},
                                    {360.0 * drand48() - 180.0, 360.0 * drand48() - 180.0}};
        const double* pair = table[i % 4];
        angles.push_back(Vector2(pair[0] * kPi / 180.0, pair[1] * kPi / 180.0));
    }
    builder.setProteinName("fold7");
    // 25 letters against 20 angle pairs: the residue count below shows that letters beyond the
    // angles are left out.
    auto protein = build(seq + "EXTRA", angles);
    EXPECT_EQ(protein->getName(), "fold7");
    ASSERT_EQ(protein->countResidues(), seq.size());
    const Backbone b = backboneOf(*protein);
    for (std::size_t i = 0; i < seq.size(); ++i) {
        EXPECT_EQ(b.names[i], names[i]);
        const double phi = angles[i].x * 180.0 / kPi;
        const double psi = angles[i].y * 180.0 / kPi;
        // Phi needs C of the residue before, so residue 0 has none to measure; likewise psi and
        // omega need the residue after and are skipped for the last one.
        if (i > 0) {
            EXPECT_NEAR(angleDifference(dihedral(b.C[i - 1], b.N[i], b.CA[i], b.C[i]), phi), 0.0, 0.1)
                << "phi of residue " << i;
        }
        if (i + 1 < seq.size()) {
            EXPECT_NEAR(angleDifference(dihedral(b.N[i], b.CA[i], b.C[i], b.N[i + 1]), psi), 0.0, 0.1)
                << "psi of residue " << i;
            // omega keeps the descriptor's trans default
            EXPECT_NEAR(std::fabs(dihedral(b.CA[i], b.C[i], b.N[i + 1], b.CA[i + 1])), 180.0, 0.1);
            // Dihedrals do not change when an atom slides along the line of a bond, so the length
            // is checked separately.
            const double bond = (b.N[i + 1] - b.C[i]).getLength();
            EXPECT_NEAR(bond, 1.33, 0.05) << "peptide bond " << i;
        }
    }
}

TEST_F(PhiPsiBuilding, AnglesAreTakenAsRadians) {
    // -π/3 and -π/4 are -60 and -45 degrees. Different values for phi and psi also show a swap of
    // the two.
    auto protein = build("AAAA", std::vector<Vector2>(4, Vector2(-kPi / 3, -kPi / 4)));
    const Backbone b = backboneOf(*protein);
    EXPECT_NEAR(dihedral(b.C[1], b.N[2], b.CA[2], b.C[2]), -60.0, 0.1);
    EXPECT_NEAR(dihedral(b.N[1], b.CA[1], b.C[1], b.N[2]), -45.0, 0.1);
}

TEST_F(PhiPsiBuilding, CalphaPositionsAreCopiedIntoTheList) {
    auto protein = build("GASP", std::vector<Vector2>(4, Vector2(-1.0f, 2.0f)));
    const Backbone b = backboneOf(*protein);
    // 99 marks entries that were not written.
    std::vector<Vector3> structure(4, Vector3(99.0f, 99.0f, 99.0f));
    getCalphaPositions(protein.get(), structure);
    ASSERT_EQ(structure.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(structure[i], b.CA[i]);

    // A list longer than the protein keeps its extra entries; a shorter one is refused.
    std::vector<Vector3> longer(6, Vector3(99.0f, 99.0f, 99.0f));
    getCalphaPositions(protein.get(), longer);
    EXPECT_EQ(longer[3], b.CA[3]);
    EXPECT_EQ(longer[4], Vector3(99.0f, 99.0f, 99.0f));

    std::vector<Vector3> shorter(3);
    EXPECT_THROW(getCalphaPositions(protein.get(), shorter), FatalError);
}

TEST_F(PhiPsiBuilding, ResidueWithoutCalphaEndsTheRun) {
    BALL::Protein protein;
    BALL::Chain* chain = new BALL::Chain("A");
    protein.insert(*chain);
    for (const char* name : {"ALA", "HOH"}) {
        BALL::Residue* residue = new BALL::Residue(name);
        BALL::PDBAtom* atom = new BALL::PDBAtom;
        atom->setName(std::string(name) == "ALA" ? "CA" : "O");
        residue->insert(*atom);
        chain->insert(*residue);
    }
    // Two entries for two residues, so the list's length is not what ends the run; the water at
    // position 1, counted from 0, has only an O.
    std::vector<Vector3> structure(2);
    try {
        getCalphaPositions(&protein, structure);
        FAIL() << "expected a FatalError";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Fatal error: the residue at position 1 does not have a CA atom.");
        EXPECT_EQ(e.status(), 1);
    }
}

TEST_F(PhiPsiBuilding, UnbuildableInputIsRefusedBeforeBall) {
    BALL::Protein* protein = nullptr;
    const std::vector<Vector2> three(3, Vector2(-1.0f, -0.8f));
    // "AG" has fewer letters than the three angle pairs; the others have enough letters but one
    // that stands for no buildable residue.
    for (const char* seq : {"AG", "AGX", "AG*", "BGA", "AG "}) {
        EXPECT_THROW(builder.build(seq, three, &protein), FatalError) << seq;
        // A refusal leaves the caller's pointer null, so there is nothing to delete.
        EXPECT_EQ(protein, nullptr);
    }
    auto lower = build("agp", three);
    EXPECT_EQ(lower->countResidues(), 3u);
    // No letters and no angles still give a protein object, with zero residues.
    auto empty = build("", {});
    EXPECT_EQ(empty->countResidues(), 0u);
}

TEST(BallDataPath, SetsDebiansDataFolderOnlyWhenUnset) {
    const char* before = std::getenv("BALL_DATA_PATH");
    // Copied now, because the changes to the environment below may invalidate the pointer from
    // getenv. Afterwards `before` only tells whether the variable was set.
    const std::string saved = before ? before : "";
    unsetenv("BALL_DATA_PATH");
    ensureBallDataPath();
    EXPECT_STREQ(std::getenv("BALL_DATA_PATH"), "/usr/share/BALL-1.5");
    setenv("BALL_DATA_PATH", "/elsewhere", 1);
    ensureBallDataPath();
    EXPECT_STREQ(std::getenv("BALL_DATA_PATH"), "/elsewhere");
    // Puts the environment back, unset state included, for other tests in the same process.
    if (before) setenv("BALL_DATA_PATH", saved.c_str(), 1);
    else unsetenv("BALL_DATA_PATH");
}
