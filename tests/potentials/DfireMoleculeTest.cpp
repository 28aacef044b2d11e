/*
 * Checks how a molecule's four energy sums are built from atom pairs, and how its coordinates are
 * copied by symmetry or replaced from trajectory frames. Small residues are placed by hand, scored
 * through one shared helper, and compared with table entries picked by hand or with a separate
 * pair-by-pair sum that shares only the tables. The scoring calls depend on their order: bonds and
 * coordinate copies come first, then the directions, then the sums. The sums are, in order:
 * distances, looks where one atom of the pair has a direction, looks where both have one, and the
 * angle between two directions.
 */
#include "potentials/molecule.h"

#include "common/FatalError.h"
#include "DfireTestUtil.h"
#include "potentials/restype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

namespace {

using dfiretest::kKinds;
using dfiretest::makeTables;

// An atom not listed for a residue stays unplaced in the molecule, which is how the tests make
// missing partners and missing directions.
struct PlacedAtom {
    std::string name;
    double x, y, z;
};
struct FixtureResidue {
    std::string name;
    char chain;
    std::vector<PlacedAtom> atoms;
};

// Atoms go to the residue added last, so each residue is added before its atoms. A residue with an
// empty atom list still takes its place in the molecule and its chain, with nothing placed.
void build(OsselMolecule& m, const std::vector<FixtureResidue>& residues) {
    for (std::size_t k = 0; k < residues.size(); ++k) {
        m.addRes(residues[k].name, residues[k].chain, 0, int(k) + 1);
        for (const PlacedAtom& a : residues[k].atoms) m.initAtom(a.name, a.x, a.y, a.z);
    }
}

// The scoring road of the potential: bonds, copies, vectors, both sums.
void scoreBoth(OsselMolecule& m, const dDFIRETables& t, double* E, int start = 0) {
    m.initneib();
    // One operator means the molecule alone, with no symmetry copies; copy 0 with no cell shift is
    // then the molecule itself.
    m.nsym = 1;
    m.initcrd();
    m.initcrd(0, 0, 0, 0);
    m.buildvec(t);
    // The directions were built for copy 0, which equals the original coordinates, so the same
    // vectors serve both sides of a pair.
    m.xvec0 = m.xvec1;
    for (int k = 0; k < 4; ++k) E[k] = 0;
    m.score1(E, start, t);
    // The second scoring call fills three sums, so it is handed E + 1 and its results land in E[1]
    // to E[3].
    m.score2(E + 1, start, t);
}

// Independent sums over unordered atom pairs of different residues.
struct RefAtom {
    int residue;
    char chain;
    // A negative polar value marks an atom that can have no direction; otherwise it selects the
    // row of the direction tables.
    int kind, polar;
    Xvec x;
    bool hasVector;
    Xvec v;
};

// Six bins of width 1/3 that include their upper edge: cosine 0 gives ceil(2) = 2, 0.2 gives
// ceil(2.6) = 3. The clamp catches the ends: -1 gives -1 and becomes bin 0, and a cosine rounded
// slightly above 1 would give 6 and becomes 5.
int cosineBin(double c) { return std::max(0, std::min(5, int(std::ceil(3 * c + 2)))); }

// Expects at least one atom, since the first one names the first chain, and expects atoms in
// molecule order, so that the lower index is the first partner inside that chain.
void referenceSums(const std::vector<RefAtom>& atoms, const dDFIRETables& t, double* E) {
    for (int k = 0; k < 4; ++k) E[k] = 0;
    const char first = atoms.front().chain;
    for (std::size_t a = 0; a < atoms.size(); ++a)
        for (std::size_t b = a + 1; b < atoms.size(); ++b) {
            const RefAtom& A = atoms[a];
            const RefAtom& B = atoms[b];
            if (A.residue == B.residue || (A.chain != first && B.chain != first)) continue;
            // The first partner is the atom of the first chain, the lower one inside it.
            const RefAtom& I = A.chain == first ? A : B;
            // This order matters only for the distance lookup. The direction terms below work from
            // A and B, as each of them is looked up from the atom that looks.
            const RefAtom& J = A.chain == first ? B : A;
            const Xvec d = J.x - I.x;
            const double r = d.length();
            // Bins are half a unit wide: a distance of 4.8 falls in bin 9, and 14.7 and 14.8 both
            // fall in bin 29. The distance sum therefore stops halfway through the last bin, while
            // the direction sums use it whole.
            const int bin = int(2 * r);
            if (r < 14.75) E[0] += t.distance(I.kind, J.kind, bin);
            if (r >= 15 || (!A.hasVector && !B.hasVector)) continue;
            // Each polar atom looks toward its partner.
            const Xvec uAB = d.length() > 0 ? (B.x - A.x) / r : Xvec();
            // The row belongs to the atom that looks and the kind to the atom looked at. For B the
            // unit vector is reversed, so that cosine 1 means looking at the partner from either
            // side. Coincident atoms have a zero vector, which gives cosine 0 and bin 2.
            const double eA = A.hasVector ? t.av(A.polar, B.kind, bin)[cosineBin(uAB * A.v)] : 0;
            const double eB = B.hasVector ? t.av(B.polar, A.kind, bin)[cosineBin(-uAB * B.v)] : 0;
            if (A.hasVector && B.hasVector) {
                E[2] += eA + eB;
                E[3] += t.vv(A.polar, B.polar, bin)[cosineBin(A.v * B.v)];
            } else {
                E[1] += eA + eB;
            }
        }
}

// Each neighbour adds a unit vector, so a longer bond does not pull the direction its way: with
// two neighbours the result bisects the angle between them. A neighbour must not lie on the atom
// itself, as its length is a divisor.
Xvec unitSum(const Xvec& at, const std::vector<Xvec>& neighbours) {
    Xvec v;
    for (const Xvec& n : neighbours) v += (n - at) / (n - at).length();
    v.normalize();
    return v;
}

TEST(DfireMolecule, SumsMatchAnIndependentPairSum) {
    // ALA (all five atoms), SER (no CA), GLY (no CA, no O): the GLY N is bonded
    // to an unplaced CA and so has no direction; the SER OG's CB is placed.
    const std::vector<FixtureResidue> residues = {
        {"ALA", 'A', {{"N", 0, 0, 0}, {"CA", 1.4, 0.3, 0.2}, {"C", 2.1, 1.5, -0.4}, {"O", 1.6, 2.6, -0.2}, {"CB", 1.9, -1.0, 0.9}}},
        {"SER", 'A', {{"N", 3.3, 1.2, -1.1}, {"C", 5.6, 2.0, -1.9}, {"O", 5.9, 3.1, -1.4}, {"CB", 4.6, 0.1, -3.0}, {"OG", 5.3, -0.9, -3.6}}},
        {"GLY", 'A', {{"N", 6.4, 1.1, -2.5}, {"C", 8.8, 0.7, -2.9}}},
        {"SER", 'A', {{"N", 10.1, 4.0, 3.0}, {"CA", 11.2, 4.3, 3.3}, {"O", 12.9, 6.1, 2.2}, {"CB", 11.5, 3.1, 4.4}, {"OG", 12.4, 2.2, 4.9}}},
    };
    OsselMolecule m;
        build(m, residues);
    const dDFIRETables t = makeTables();
    double E[4];
    scoreBoth(m, t, E);

    std::map<std::pair<int, std::string>, Xvec> pos;
    for (int r = 0; r < 4; ++r)
        for (const PlacedAtom& a : residues[r].atoms) pos[{r, a.name}] = Xvec(a.x, a.y, a.z);
    // The reference atoms are rebuilt from the fixture and not read from the molecule, so an error
    // in the molecule's bonds or directions cannot appear on both sides of the comparison.
    std::vector<RefAtom> ref;
    for (int r = 0; r < 4; ++r)
        for (const PlacedAtom& a : residues[r].atoms) {
            RefAtom x{r, 'A', kKinds.at(a.name).first, kKinds.at(a.name).second, pos[{r, a.name}], false, Xvec()};
            std::vector<std::pair<int, std::string>> bonded;
            // A backbone N looks toward both its own CA and the C of the residue before it.
            if (a.name == "N") bonded = {{r, "CA"}, {r - 1, "C"}};
            if (a.name == "O") bonded = {{r, "C"}};
            if (a.name == "OG") bonded = {{r, "CB"}};
            // The first residue has no C before it. Asking for one would leave the count short and
            // take the direction from an N that has it.
            if (r == 0 && a.name == "N") bonded = {{r, "CA"}};
            if (x.polar >= 0) {
                std::vector<Xvec> n;
                for (const auto& key : bonded)
                    if (pos.count(key)) n.push_back(pos[key]);
                // One unplaced neighbour is enough to lose the direction. Besides the GLY N, this
                // applies to the N of the first SER, which has no CA, and to the O of the last
                // SER, which has no C.
                x.hasVector = n.size() == bonded.size();
                if (x.hasVector) x.v = unitSum(x.x, n);
            }
            ref.push_back(x);
        }
    double expected[4];
    referenceSums(ref, t, expected);
    // The tolerance grows with the sum, as rounding does: an expected 500 allows a difference of
    // about 0.0005.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(E[k], expected[k], 1e-6 * (1 + std::fabs(expected[k]))) << "sum " << k;
    for (double e : expected) EXPECT_GT(e, 0);  // every sum has pairs
}

TEST(DfireMolecule, DistanceLimitsOfTheTwoSums) {
    const dDFIRETables t = makeTables();
    // The middle distance separates the two limits: at 14.8 the distance sum is already 0 while
    // the direction sum still counts. At 14.7 both count, and at 15.1 neither does.
    for (double r : {14.7, 14.8, 15.1}) {
        // Two oxygens (polar, but their carbons are not placed: no direction).
        OsselMolecule m;
        build(m, {{"GLY", ' ', {{"CA", 0, 0, 0}}}, {"GLY", ' ', {{"CA", r, 0, 0}}}});
        double E[4];
        scoreBoth(m, t, E);
        EXPECT_EQ(E[0], r < 14.75 ? t.distance(1, 1, int(2 * r)) : 0.0) << r;

        OsselMolecule n;
        // The N's own CA gives it a direction but is no partner, being in the same residue, so
        // E[1] holds the single look at the other CA.
        build(n, {{"GLY", ' ', {{"N", 0, 0, 0}, {"CA", -1.5, 0, 0}}}, {"GLY", ' ', {{"CA", r, 0, 0}}}});
        scoreBoth(n, t, E);
        // N looks along -x at a partner along +x: cosine -1, bin 0.
        EXPECT_EQ(E[1], r < 15 ? t.av(0, 1, int(2 * r))[0] : 0.0) << r;
    }
}

TEST(DfireMolecule, PairsThatNeverCount) {
    const dDFIRETables t = makeTables();
    const struct {
        const char* what;
        std::vector<FixtureResidue> residues;
    } cases[] = {
        {"one residue", {{"ALA", ' ', {{"N", 0, 0, 0}, {"CA", 1.5, 0, 0}, {"CB", 2, 1, 0}, {"O", 3, 1, 1}}}}},
        {"only unplaced partners", {{"ALA", ' ', {{"CA", 0, 0, 0}}}, {"GLY", ' ', {}}}},
        {"the second chain with itself", {{"GLY", 'A', {}}, {"GLY", 'B', {{"CA", 0, 0, 0}}}, {"GLY", 'B', {{"CA", 4, 0, 0}}}}},
        {"no residue", {}},
    };
    for (const auto& c : cases) {
        OsselMolecule m;
        build(m, c.residues);
        double E[4];
        scoreBoth(m, t, E);
        for (double e : E) EXPECT_EQ(e, 0.0) << c.what;
    }
}

TEST(DfireMolecule, EachPairCountsOnceAcrossChains) {
    const dDFIRETables t = makeTables();
    // Chain A's CA against chain B's two CAs; B's own pair is not summed.
    OsselMolecule m;
        build(m, {{"GLY", 'A', {{"CA", 0, 0, 0}}}, {"GLY", 'B', {{"CA", 5, 0, 0}}}, {"GLY", 'B', {{"CA", 0, 7, 0}}}});
    double E[4];
    scoreBoth(m, t, E);
    // Distances 5 and 7 give bins 10 and 14. The two CAs of chain B are about 8.6 apart, so
    // counting them would add an entry of bin 17.
    EXPECT_EQ(E[0], t.distance(1, 1, 10) + t.distance(1, 1, 14));
}

TEST(DfireMolecule, DirectionVectorsAndCosineSigns) {
    const dDFIRETables t = makeTables();
    // An O's direction points from the O to its C; kinds: CA 1, C 2, O 3.
    const struct {
        const char* what;
        std::vector<FixtureResidue> residues;
        // Expected sums in the order the scoring fills them. In the first case the C lies 4.8 from
        // the CA (bin 9) and the O lies 6 from it (bin 12), and only the O has a look to add.
        double E[4];
    } cases[] = {
        {"a first partner looking at its partner: cosine 1",
         {{"GLY", ' ', {{"C", 1.2, 0, 0}, {"O", 0, 0, 0}}}, {"GLY", ' ', {{"CA", 6, 0, 0}}}},
         {t.distance(2, 1, 9) + t.distance(3, 1, 12), t.av(1, 1, 12)[5], 0, 0}},
        {"looking away: cosine -1",
         {{"GLY", ' ', {{"C", -1.2, 0, 0}, {"O", 0, 0, 0}}}, {"GLY", ' ', {{"CA", 6, 0, 0}}}},
         {t.distance(2, 1, 14) + t.distance(3, 1, 12), t.av(1, 1, 12)[0], 0, 0}},
        {"a second partner looking back at the first",
         {{"GLY", ' ', {{"CA", 0, 0, 0}}}, {"GLY", ' ', {{"C", 4.8, 0, 0}, {"O", 6, 0, 0}}}},
         {t.distance(1, 2, 9) + t.distance(1, 3, 12), t.av(1, 1, 12)[5], 0, 0}},
        {"coincident atoms: bin 0 and cosine 0",
         {{"GLY", ' ', {{"C", 1.2, 0, 0}, {"O", 0, 0, 0}}}, {"GLY", ' ', {{"CA", 0, 0, 0}}}},
         {t.distance(2, 1, 2) + t.distance(3, 1, 0), t.av(1, 1, 0)[2], 0, 0}},
        // Both O look along -x and see each other along y (cosine 0) and the
        // other's C at cosine 1.2 / 6.12 (bin 3); their directions are parallel.
        {"two polar atoms with parallel directions",
         {{"GLY", ' ', {{"C", -1.2, 0, 0}, {"O", 0, 0, 0}}}, {"GLY", ' ', {{"C", -1.2, 6, 0}, {"O", 0, 6, 0}}}},
         {t.distance(2, 2, 12) + t.distance(2, 3, 12) + t.distance(3, 2, 12) + t.distance(3, 3, 12),
          2 * t.av(1, 2, 12)[3], 2 * t.av(1, 3, 12)[2], t.vv(1, 1, 12)[5]}},
    };
    for (const auto& c : cases) {
        OsselMolecule m;
        build(m, c.residues);
        double E[4];
        scoreBoth(m, t, E);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(E[k], c.E[k], 1e-9) << c.what << ", sum " << k;
    }
}

TEST(DfireMolecule, CosineBins) {
    const std::pair<double, int> cases[] = {{-1, 0},  {-2.0 / 3, 0}, {-0.5, 1}, {-1.0 / 3, 1}, {-0.2, 2}, {0, 2},
                                            {0.2, 3}, {1.0 / 3, 3},  {0.5, 4},  {2.0 / 3, 4},  {0.7, 5},  {1, 5}};
    // Values on an edge belong to the lower bin: 2/3 gives bin 4, and 0.7 is already in bin 5.
    for (const auto& c : cases) EXPECT_EQ(OsselMolecule::angle2bin(c.first), c.second) << c.first;
    testing::internal::CaptureStderr();
    EXPECT_EQ(OsselMolecule::angle2bin(1.1), 5);
    EXPECT_EQ(OsselMolecule::angle2bin(-1.000001), 0);  // within the tolerance
    // The captured text holds one warning, so the tiny overshoot below -1 was clamped silently,
    // while 1.1 was clamped and reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning, error angle: 1.100000\n");
}

TEST(DfireMolecule, ScoringFromAResidueAboveZeroNeedsAnEarlierFullScoring) {
    const dDFIRETables t = makeTables();
    OsselMolecule m;
        build(m, {{"GLY", ' ', {{"CA", 0, 0, 0}}}, {"GLY", ' ', {{"CA", 5, 0, 0}}}});
    double E[4];
    try {
        // Starting at residue 1 relies on stored results for the earlier residues. A fresh
        // molecule has none, so the call must throw before it reads them.
        scoreBoth(m, t, E, 1);
        FAIL() << "read a matrix that was never sized";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "ERROR: ScoreMatrix 0 vs. 0; 0 vs. 0");
    }
}

TEST(DfireMolecule, CoordinateCopiesAndSymmetryCopies) {
    OsselMolecule m;
        build(m, {{"GLY", ' ', {{"CA", 1, 2, 3}, {"O", -4, 5, 6}}}});
    m.initcrd();
    EXPECT_EQ(m.x0.size(), 4u);
    EXPECT_TRUE(m.bmiss[0]);  // N
    EXPECT_FALSE(m.bmiss[1]);
    // The -4 comes from the O. The CA alone would give a minimum of 1, and the unplaced atoms at
    // the origin a minimum of 0.
    EXPECT_EQ(m.xmin[0], -4);  // unplaced atoms at the origin count in the box
    EXPECT_EQ(m.xmax[2], 6);
    // A false result means that the copy is near enough to interact; true means that it can be
    // skipped.
    EXPECT_FALSE(m.initcrd(0, 0, 0, 0));
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.xn[i][k], m.x0[i][k]);

    std::istringstream cell("REMARK 290   SMTRY1   1  1.000000  0.000000  0.000000        0.00000\n"
                            "REMARK 290   SMTRY2   1  0.000000  1.000000  0.000000        0.00000\n"
                            "REMARK 290   SMTRY3   1  0.000000  0.000000  1.000000        0.00000\n"
                            "REMARK 290   SMTRY1   2 -1.000000  0.000000  0.000000        0.00000\n"
                            "REMARK 290   SMTRY2   2  0.000000 -1.000000  0.000000        0.00000\n"
                            "REMARK 290   SMTRY3   2  0.000000  0.000000  1.000000       12.50000\n"
                            "CRYST1   50.000   50.000   50.000  90.00  90.00  90.00 P 1 21 1      2\n"
                            "ATOM      1  N   GLY A   1       0.000   0.000   0.000\n");
    testing::internal::CaptureStdout();
    m.initReplica(cell, "cell.pdb");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m.nsym, 2);
    const double cvec[3][3] = {{50, 0, 0}, {0, 50, 0}, {0, 0, 50}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.cvec[r][k], cvec[r][k], 1e-9);
    std::string next;
    std::getline(cell, next);
    EXPECT_EQ(next.substr(0, 6), "ATOM  ");  // the atom records are left to read
    // Operator 1: (1, 2, 3) -> (-1, -2, 15.5), close enough to interact; one
    // cell along c further it is not.
    EXPECT_FALSE(m.initcrd(1, 0, 0, 0));
    EXPECT_NEAR(m.xn[1][0], -1, 1e-9);
    EXPECT_NEAR(m.xn[1][1], -2, 1e-9);
    EXPECT_NEAR(m.xn[1][2], 15.5, 1e-9);
    EXPECT_TRUE(m.initcrd(1, 0, 0, 1));
    // The coordinates are written even when the copy is reported as too far: 15.5 plus one cell
    // edge of 50.
    EXPECT_NEAR(m.xn[1][2], 65.5, 1e-9);

    std::istringstream none("HEADER\n");
    testing::internal::CaptureStdout();
    m.initReplica(none, "none.pdb");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning, No CRYST dat foundWarning, No SYMTRY");
}

// Writes each value as four bytes, lowest first, whatever the byte order of the machine. The
// unsigned copy keeps the shifts well defined for negative values; 1000 becomes the bytes e8 03 00
// 00.
std::string trajectory(const std::vector<std::int32_t>& values) {
    std::string out;
    for (std::int32_t v : values) {
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) out += static_cast<char>((u >> (8 * b)) & 0xff);
    }
    return out;
}

TEST(DfireMolecule, TrajectoryFrames) {
    auto molecule = [](OsselMolecule& m) {
        testing::internal::CaptureStderr();
        m.addRes("GLY", 'A', 0, 1);
        m.initAtom("N", 0, 0, 0);
        m.initAtom("HN", 0, 0, 0);  // a record no atom takes
        m.initAtom("CA", 0, 0, 0);
        // The HN leaves no entry in the index list, so the unused record is appended by hand. Its
        // -1 tells the reader to pass over that record's triple.
        m.pdbidx.push_back(-1);
        testing::internal::GetCapturedStderr();  // pdbidx {0, 1, -1}: three records, two used
    };
    OsselMolecule m;
    molecule(m);
    ASSERT_EQ(m.pdbidx, (std::vector<int>{0, 1, -1}));
    // One triple per record.
    std::istringstream perRecord(trajectory({3, 1000, 2000, 3000, 4000, 5000, 6000, 7, 8, 9}));
    // The leading 3 equals the number of records, so the third triple (7, 8, 9) is read and
    // dropped. Coordinates are stored in thousandths: 4000 becomes 4.0.
    EXPECT_TRUE(m.rdtrj(perRecord));
    EXPECT_EQ(m.atoms[0].getx()[2], 3.0);
    EXPECT_EQ(m.atoms[1].getx()[0], 4.0);
    EXPECT_FALSE(m.rdtrj(perRecord));  // end of the file

    // Packed for the used records (as many triples as atoms).
    OsselMolecule p;
    molecule(p);
    std::istringstream packed(trajectory({4, 1500, 0, 0, 2500, 0, 0, 9, 9, 9, 9, 9, 9}));
    EXPECT_TRUE(p.rdtrj(packed));
    EXPECT_EQ(p.atoms[0].getx()[0], 1.5);
    EXPECT_EQ(p.atoms[1].getx()[0], 2.5);
    // The leading 4 equals the GLY's four atoms. The first two triples go to the used records in
    // turn, and the two left over are consumed without placing the C.
    EXPECT_FALSE(p.atoms[2].filled());

    OsselMolecule q;
    molecule(q);
    std::istringstream other(trajectory({2, 1, 2, 3, 4, 5, 6}));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(q.rdtrj(other));
    // A count of 2 matches neither the 4 atoms nor the 3 records. The frame is refused with a
    // message and the coordinates stay as they were.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "different number of atoms: 4 2 3\n");
    EXPECT_EQ(q.atoms[0].getx()[0], 0.0);

    std::istringstream truncated(trajectory({3, 1, 2}));
    // Three triples need nine numbers and only two follow. A frame cut short throws, unlike a
    // clean end of the file, which returns false.
    EXPECT_THROW(q.rdtrj(truncated), FatalError);
}

}  // namespace
