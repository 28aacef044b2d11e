// BBQ table reading, key packing, quadrilateral lookup and backbone placement,
// down to the accuracy of a backbone rebuilt from the Cα trace of protein
// families the shipped table never saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BackboneFixture.h"
#include "common/FatalError.h"
#include "structure/bbq.h"

using namespace bbqtest;

namespace {

// One "BBQ.dat" record; atoms at distinct, recognisable local positions.
std::string record(int key, double tag, int count = 1) {
    std::ostringstream out;
    out << key << " C " << tag << " 0.1 0.2 O " << tag << " 1.1 1.2 N " << tag << " 2.1 2.2 CB "
        << tag << " 3.1 3.2 " << count << "\n";
    return out.str();
}

ATOM at(double x, double y, double z, const char* name = "CA") { return makeAtom(name, x, y, z); }

RESIDUE residue(const std::string& name, int seq, const ATOM& ca) {
    RESIDUE r;
    r.name = name;
    r.seq = seq;
    r.addAtom(ca);
    if (name != "GLY") r.addAtom(at(0, 0, 0, "CB"));
    r.addAtom(at(0, 0, 0, "C"));
    r.addAtom(at(0, 0, 0, "O"));
    r.addAtom(at(0, 0, 0, "N"));
    return r;
}

// A point at distances d0, d1, d2 from p0 = (0,0,0), p1 = (a,0,0) and p2 =
// (bx,by,0), on the side of z given by sign: plain trilateration.
ATOM trilaterate(double a, double bx, double by, double d0, double d1, double d2, double sign) {
    const double x = (d0 * d0 - d1 * d1 + a * a) / (2 * a);
    const double y = (d0 * d0 - d2 * d2 + bx * bx + by * by - 2 * bx * x) / (2 * by);
    const double z = sign * std::sqrt(d0 * d0 - x * x - y * y);
    return at(x, y, z);
}

// s0..s3 with Cα steps of 3.8 Å and the given R13, R24 and R14; the sign of
// z for s3 picks the handedness (-1 gives the positive one). False when no
// such quadrilateral exists.
bool quadrilateral(double r13, double r24, double r14, double sign, Quadrilateral& q) {
    q[0] = at(0, 0, 0);
    q[2] = at(r13, 0, 0);
    q[1] = at(r13 / 2, std::sqrt(3.8 * 3.8 - r13 * r13 / 4), 0);
    q[3] = trilaterate(r13, q[1].x, q[1].y, r14, 3.8, r24, sign);
    return std::isfinite(q[1].y) && std::isfinite(q[3].z);
}

// R13 = 5.5, R24 = 5.5, R14 = 6.1.
Quadrilateral quadrilateral(double sign) {
    Quadrilateral q;
    quadrilateral(5.5, 5.5, 6.1, sign, q);
    return q;
}

// R14 of a chain of 3.8 Å steps with the given R13 and R24 at torsion 0
// (cis: sign +1) or 180 degrees (trans: sign -1), from the Cα angles.
double r14Limit(double r13, double r24, double sign) {
    const double b = 3.8;
    const double c1 = 1 - r13 * r13 / (2 * b * b), c2 = 1 - r24 * r24 / (2 * b * b);
    const double s1 = std::sqrt(1 - c1 * c1), s2 = std::sqrt(1 - c2 * c2);
    const double along = b * c1 - b + b * c2, across = b * s1 - sign * b * s2;
    return std::sqrt(along * along + across * across);
}

double handedness(const Quadrilateral& s) {
    auto d = [](const ATOM& a, const ATOM& b) { return at(a.x - b.x, a.y - b.y, a.z - b.z); };
    return BBQ::innerProduct(BBQ::crossProduct(d(s[1], s[0]), d(s[2], s[1])), d(s[3], s[2]));
}

}  // namespace

TEST(BbqKey, PacksAndUnpacksTheEdgeValues) {
    struct Case {
        int x, y, z, key;
    } cases[] = {{20, 20, 20, 0},       {83, 83, 20, 4095},   {20, 20, -20, 524288},
                 {20, 20, 120, 409600}, {27, 27, 30, 41415},  {27, 27, -30, 565703}};
    for (const Case& c : cases) {
        EXPECT_EQ(BBQ::key(c.x, c.y, c.z), c.key) << c.x << "," << c.y << "," << c.z;
        int x, y, z;
        ASSERT_TRUE(BBQ::decodeKey(c.key, x, y, z)) << c.key;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
    }
    // Keys outside the table: negative, too large, and the gap d = 101..127
    // between the positive and the negative z range.
    int x, y, z;
    for (int bad : {-1, 700000, 701000, 101 * 4096, 127 * 4096 + 4095})
        EXPECT_FALSE(BBQ::decodeKey(bad, x, y, z)) << bad;
}

TEST(BbqKey, EveryValidBinTripleRoundTrips) {
    // Brute force over the whole bin space the format allows.
    int valid = 0;
    for (int zz = -62; zz <= 120; ++zz) {
        if (zz > -20 && zz < 20) continue;
        for (int yy = 20; yy <= 83; ++yy)
            for (int xx = 20; xx <= 83; ++xx) {
                const int k = BBQ::key(xx, yy, zz);
                if (k >= BBQ::maxKey) continue;  // the far end of z = -62
                int x, y, z;
                ASSERT_TRUE(BBQ::decodeKey(k, x, y, z)) << k;
                ASSERT_TRUE(x == xx && y == yy && z == zz) << k;
                ++valid;
            }
    }
    EXPECT_GT(valid, 140 * 64 * 64);
}

TEST(BbqBin, TruncatesTowardZeroInStepsOfTwoTenths) {
    EXPECT_EQ(BBQ::bin(5.5), 27);
    EXPECT_EQ(BBQ::bin(6.1), 30);
    EXPECT_EQ(BBQ::bin(-6.1), -30);
    EXPECT_EQ(BBQ::bin(0.19), 0);
    EXPECT_EQ(BBQ::bin(-0.19), 0);
}

TEST(BbqDist, IsEuclideanWhateverTheNames) {
    EXPECT_DOUBLE_EQ(BBQ::dist(at(0, 0, 0, "N"), at(3, 4, 0, "")), 5.0);
    EXPECT_DOUBLE_EQ(BBQ::dist(at(1, 1, 1), at(1, 1, 1, "O")), 0.0);
}

TEST(BbqLookup, FindsTheExactBinsAmongNearOnesAndTheMirrorImage) {
    const Quadrilateral right = quadrilateral(-1);
    const Quadrilateral left = quadrilateral(+1);
    ASSERT_GT(handedness(right), 0);
    ASSERT_LT(handedness(left), 0);

    std::istringstream in(record(BBQ::key(28, 27, 30), 1) + record(BBQ::key(27, 27, 31), 2) +
                          record(BBQ::key(27, 27, 30), 3) + record(BBQ::key(27, 28, 30), 4) +
                          record(BBQ::key(27, 27, -30), 5));
    BBQ bbq(in, "near.dat");
    ASSERT_EQ(bbq.size(), 5);
    EXPECT_EQ(bbq.calc_index(right), BBQ::key(27, 27, 30));
    EXPECT_EQ(bbq.calc_index(left), BBQ::key(27, 27, -30));

    // Bins absent from the table resolve to the nearest record.
    std::istringstream sparse(record(BBQ::key(27, 27, 33), 1) + record(BBQ::key(27, 27, -30), 2));
    BBQ far(sparse, "sparse.dat");
    EXPECT_EQ(far.calc_index(right), BBQ::key(27, 27, 33));
}

TEST(BbqRead, RecordsMayBreakAnywhereAndEndInCrLf) {
    std::istringstream in("41411 C 1 2 3\r\nO 4 5 6 N\r\n7 8 9\r\n CB 10 11 12 17\r\n" +
                          record(BBQ::key(27, 27, -30), 9));
    BBQ bbq(in, "split.dat");
    ASSERT_EQ(bbq.size(), 2);
    const std::optional<RESIDUE> e = bbq.entry(41411);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->seq, 41411);
    EXPECT_EQ(e->freq, 17);
    const std::vector<std::string> order = {"CA", "C", "O", "CB", "N"};
    EXPECT_EQ(atomNames(*e), order);
    EXPECT_EQ(e->getAtom("CA").x, 0);
    EXPECT_EQ(e->getAtom("C").z, 3);
    EXPECT_EQ(e->getAtom("O").x, 4);
    EXPECT_EQ(e->getAtom("N").y, 8);
    EXPECT_EQ(e->getAtom("CB").z, 12);
    EXPECT_EQ(e->getAtom("N").res_idx, -1);
}

TEST(BbqRead, ALaterRecordOfTheSameKeyWins) {
    std::istringstream in(record(41411, 1) + record(41411, 2));
    BBQ bbq(in, "twice.dat");
    EXPECT_EQ(bbq.size(), 2);
    EXPECT_EQ(bbq.entry(41411)->getAtom("C").x, 2);
}

TEST(BbqRead, SkipsKeysOutsideTheTableWithAWarning) {
    std::istringstream in(record(-4, 1) + record(41411, 2) + record(101 * 4096, 3) + record(700000, 4));
    testing::internal::CaptureStderr();
    BBQ bbq(in, "range.dat");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bbq.size(), 1);
    EXPECT_TRUE(bbq.entry(41411));
    EXPECT_NE(err.find("range.dat:1: key -4"), std::string::npos) << err;
    EXPECT_NE(err.find("range.dat:3: key 413696"), std::string::npos) << err;
    EXPECT_NE(err.find("range.dat:4: key 700000"), std::string::npos) << err;
}

TEST(BbqRead, HoldsAtMostSixThousandRecords) {
    std::string text;
    int written = 0;
    for (int z = 20; z <= 120 && written < BBQ::maxPts + 5; ++z)
        for (int x = 20; x <= 83 && written < BBQ::maxPts + 5; ++x, ++written)
            text += record(BBQ::key(x, 27, z), written);
    std::istringstream in(text);
    testing::internal::CaptureStderr();
    BBQ bbq(in, "big.dat");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bbq.size(), BBQ::maxPts);
    EXPECT_NE(err.find("big.dat: 5 records beyond the 6000"), std::string::npos) << err;
}

TEST(BbqRead, DamagedTablesEndTheRunNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"41411 C 1 2 3 O 4 5 6 N 7 8 9 CB 10 11\n", "bad.dat:1: record of key 41411 ends before"},
        {"41411 C 1 2 3 O 4 5 6 N 7 8 9 CB 10 11 12 5\nxyz\n", "bad.dat:2: expected an integer key"},
        {"41411 C 1 2 3 O 4 x 6 N 7 8 9 CB 10 11 12 5\n", "bad.dat:1: \"x\" is not a coordinate"},
        {"41411 C 1 2 3 O 4 5 6 N 7 8 9 CB 10 11 12\n\n2.5\n", "bad.dat:3: \"2.5\" is not a count"},
        {"41411 C 1 2 3 O 4 5 6 N 7 8 nan CB 10 11 12 5\n", "\"nan\" is not a coordinate"},
        {"41411 C 1 2 3 O 4 5 6 N 7 8 5abc CB 10 11 12 5\n", "\"5abc\" is not a coordinate"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            BBQ bbq(in, "bad.dat");
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.status(), 1);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BbqRead, AnEmptyOrMissingTableIsReportedAndRefusesToGenerate) {
    std::istringstream empty("");
    testing::internal::CaptureStderr();
    BBQ fromStream(empty, "empty.dat");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("empty.dat: the BBQ table holds no records"),
              std::string::npos);

    const std::string missing = fixture("no-such-BBQ.dat");
    testing::internal::CaptureStderr();
    BBQ fromPath(missing);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(missing + ": cannot open the BBQ table"),
              std::string::npos);

    for (BBQ* bbq : {&fromStream, &fromPath}) {
        EXPECT_EQ(bbq->size(), 0);
        std::vector<RESIDUE> chain = {residue("ALA", 0, at(0, 0, 0)), residue("ALA", 1, at(3.8, 0, 0)),
                                      residue("ALA", 2, at(5, 3, 0))};
        try {
            bbq->generate(chain);
            ADD_FAILURE() << "generate on an empty table must end the run";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.status(), 1);
            EXPECT_NE(std::string(e.what()).find("holds no records"), std::string::npos);
        }
    }
}

TEST(BbqSegment, EndsUseVirtualCalphas) {
    std::vector<RESIDUE> chain;
    const ATOM ca[4] = {at(0, 0, 0), at(3.8, 0, 0), at(5, 3.6, 0), at(8, 4, 2)};
    for (int i = 0; i < 4; ++i) chain.push_back(residue("ALA", i, ca[i]));
    auto same = [](const ATOM& a, double x, double y, double z) {
        return std::fabs(a.x - x) < 1e-12 && std::fabs(a.y - y) < 1e-12 && std::fabs(a.z - z) < 1e-12;
    };
    Quadrilateral s;
    ASSERT_TRUE(BBQ::getSeg(s, 0, chain));  // V = CA0 + CA1 - CA2
    EXPECT_TRUE(same(s[0], -1.2, -3.6, 0));
    EXPECT_TRUE(same(s[1], 0, 0, 0) && same(s[2], 3.8, 0, 0) && same(s[3], 5, 3.6, 0));
    ASSERT_TRUE(BBQ::getSeg(s, 1, chain));
    EXPECT_TRUE(same(s[0], 0, 0, 0) && same(s[3], 8, 4, 2));
    ASSERT_TRUE(BBQ::getSeg(s, 2, chain));  // U = CA3 + CA2 - CA1
    EXPECT_TRUE(same(s[0], 3.8, 0, 0) && same(s[2], 8, 4, 2));
    EXPECT_TRUE(same(s[3], 9.2, 7.6, 2));
    ASSERT_TRUE(BBQ::getSeg(s, 3, chain));  // W = CA1 + CA2 - CA3, twice
    EXPECT_TRUE(same(s[0], 5, 3.6, 0) && same(s[1], 8, 4, 2));
    EXPECT_TRUE(same(s[2], 0.8, -0.4, -2) && same(s[3], 0.8, -0.4, -2));

    chain.resize(2);
    EXPECT_FALSE(BBQ::getSeg(s, 0, chain));
    EXPECT_FALSE(BBQ::getSeg(s, 1, chain));
}

class ShippedBbq : public testing::Test {
protected:
    static void SetUpTestSuite() { table = new BBQ(shippedConfig("BBQ.dat")); }
    static void TearDownTestSuite() {
        delete table;
        table = nullptr;
    }
    static BBQ* table;
};
BBQ* ShippedBbq::table = nullptr;

TEST_F(ShippedBbq, EveryRecordPlacesAPeptideWithSoundBonds) {
    // For each record, a chain of four Cα whose quadrilateral falls in its
    // bins: the record completes residue 1 and places the N of residue 2, so
    // the bonds CA 1 - C 1, C 1 = O 1, C 1 - N 2 and N 2 - CA 2 are its own.
    std::ifstream in(shippedConfig("BBQ.dat"));
    std::vector<int> keys;
    std::string token;
    for (int field = 0; in >> token; field = (field + 1) % 18)
        if (field == 0) keys.push_back(std::stoi(token));
    ASSERT_EQ(static_cast<int>(keys.size()), table->size());

    int unbuildable = 0;
    for (int key : keys) {
        int x, y, z;
        ASSERT_TRUE(BBQ::decodeKey(key, x, y, z)) << key;
        // The bin's centre, or else another point of the bin a chain of 3.8 Å
        // steps reaches (near-planar quadrilaterals sit at the bin's edge).
        Quadrilateral q;
        bool built = false;
        for (double f : {0.5, 0.25, 0.75, 0.05, 0.95})
            for (double g : {0.5, 0.25, 0.75, 0.05, 0.95})
                for (double h : {0.5, 0.25, 0.75, 0.05, 0.95})
                    built = built || quadrilateral((y + f) * BBQ::binWidth, (x + g) * BBQ::binWidth,
                                                   (std::abs(z) + h) * BBQ::binWidth, z < 0 ? 1 : -1, q);
        if (!built) {
            // No chain of 3.8 Å steps has these bins: the record's own bonds.
            ++unbuildable;
            const std::optional<RESIDUE> e = table->entry(key);
            for (const backbonegeometry::BondFault& f :
                 backbonegeometry::bondFaults({backboneOf(*e, {"CA", "C", "O"}), backboneOf(*e, {"N"})}))
                ADD_FAILURE() << "record " << key << ": " << f;
            continue;
        }
        ASSERT_EQ(table->calc_index(q), key);
        std::vector<RESIDUE> chain;
        for (int i = 0; i < 4; ++i) chain.push_back(residue("ALA", i, q[i]));
        table->generate(chain);
        for (const backbonegeometry::BondFault& f : backbonegeometry::bondFaults(
                 {backboneOf(chain[1], {"CA", "C", "O"}), backboneOf(chain[2], {"N", "CA"})}))
            ADD_FAILURE() << "record " << key << ": " << f;
    }
    EXPECT_LT(unbuildable, static_cast<int>(keys.size()) / 100);
}

TEST_F(ShippedBbq, EveryQuadrilateralOfAClashFreeTraceGetsSoundBonds) {
    // Bin by bin, every quadrilateral a chain of 3.8 Å steps can form with
    // its Cα two and three apart at least 4 Å apart (the clash distance), at
    // the corners and the centre of the bin: a bin without a record of its
    // own takes the nearest record, which must hold there too. Residue 1's
    // bonds and the N-CA bond of residue 2 come from the record.
    const double w = BBQ::binWidth;
    const double edges[2] = {0.001, 0.999};
    int bins = 0, faults = 0;
    for (int y = 20; y < 38; ++y)
        for (int x = 20; x < 38; ++x)
            for (int z = 20; z < 58; ++z)
                for (double side : {1.0, -1.0}) {
                    bool reached = false;
                    for (int corner = 0; corner <= 8; ++corner) {
                        auto at = [&](int bin, int axis) {
                            return (bin + (corner == 8 ? 0.5 : edges[(corner >> axis) & 1])) * w;
                        };
                        const double r13 = at(y, 0), r24 = at(x, 1);
                        // the nearest R14 of the bin the chain can have
                        const double r14 = std::min(std::max(at(z, 2), r14Limit(r13, r24, 1) + 1e-9),
                                                    r14Limit(r13, r24, -1) - 1e-9);
                        Quadrilateral q;
                        if (BBQ::bin(r14) != z || !quadrilateral(r13, r24, r14, side, q)) continue;
                        reached = true;
                        std::vector<RESIDUE> chain;
                        for (int i = 0; i < 4; ++i) chain.push_back(residue("ALA", i, q[i]));
                        table->generate(chain);
                        for (const backbonegeometry::BondFault& f : backbonegeometry::bondFaults(
                                 {backboneOf(chain[1], {"CA", "C", "O"}), backboneOf(chain[2], {"N", "CA"})}))
                            if (++faults <= 10)
                                ADD_FAILURE() << "R13 " << r13 << ", R24 " << r24 << ", R14 " << -side * r14
                                              << " (record " << table->calc_index(q) << "): " << f;
                    }
                    bins += reached;
                }
    EXPECT_EQ(faults, 0);
    // Every R13 and R24 from 4 to 7.6 Å; R14 from 4 Å to the trans limit.
    EXPECT_GT(bins, 11000);
}

TEST_F(ShippedBbq, ChainEndsGetSoundBondsAtEveryClashFreeAngle) {
    // Three Cα: every residue is an end, placed from virtual Cα (planar
    // quadrilaterals at the trans limit, outside the bins' interior).
    int faults = 0;
    for (int step = 0; step < 360; ++step) {  // a straight chain has no frame
        const double r13 = 4.0 + step * 0.01;
        std::vector<RESIDUE> chain = {residue("ALA", 0, at(0, 0, 0)),
                                      residue("ALA", 1, at(r13 / 2, std::sqrt(3.8 * 3.8 - r13 * r13 / 4), 0)),
                                      residue("ALA", 2, at(r13, 0, 0))};
        table->generate(chain);
        std::vector<backbonegeometry::ResidueAtoms> backbone;
        for (const RESIDUE& r : chain) backbone.push_back(backboneOf(r, {"N", "CA", "C", "O"}));
        ASSERT_EQ(backbone[2].size(), 4u) << "R13 " << r13;
        for (const backbonegeometry::BondFault& f : backbonegeometry::bondFaults(backbone))
            if (++faults <= 10) ADD_FAILURE() << "R13 " << r13 << ": " << f;
    }
    EXPECT_EQ(faults, 0);
}

TEST_F(ShippedBbq, AlaGlyAlaGetsTheBackboneAtomsOfEachPosition) {
    ASSERT_GT(table->size(), 1000);
    // Cα 1..3 of the cytochrome fixture, far from the origin.
    const std::vector<FixtureResidue> cyt = readFixture(fixture("d1cih_backbone.pdb"));
    std::vector<RESIDUE> chain;
    const char* names[3] = {"ALA", "GLY", "ALA"};
    for (int i = 0; i < 3; ++i) {
        const Point& p = cyt[i + 1].atoms.at("CA");
        chain.push_back(residue(names[i], i, at(p[0], p[1], p[2])));
    }
    table->generate(chain);

    const std::vector<std::string> first = {"CA", "CB", "C", "O"};
    const std::vector<std::string> glycine = {"CA", "C", "O", "N"};
    const std::vector<std::string> last = {"CA", "CB", "C", "O", "N"};
    EXPECT_EQ(atomNames(chain[0]), first);
    EXPECT_EQ(atomNames(chain[1]), glycine);
    EXPECT_EQ(atomNames(chain[2]), last);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i].getAtom("CA").x, cyt[i + 1].atoms.at("CA")[0]);  // Cα never move
        for (const ATOM& a : chain[i].arrAtoms) EXPECT_EQ(a.res_idx, i) << a.name;
    }
    // Each N sits on its own residue: peptide bond to the previous C, N-Cα
    // bond to its own Cα (a shift error would put it 2.4 Å or more away).
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(distance(chain[i].getAtom("N"), chain[i - 1].getAtom("C")), 1.33, 0.1) << i;
        EXPECT_NEAR(distance(chain[i].getAtom("N"), chain[i].getAtom("CA")), 1.46, 0.1) << i;
    }
    EXPECT_NEAR(distance(chain[0].getAtom("C"), chain[0].getAtom("CA")), 1.52, 0.1);
    EXPECT_NEAR(distance(chain[2].getAtom("CB"), chain[2].getAtom("CA")), 1.53, 0.1);
}

TEST_F(ShippedBbq, MovingTheTraceRigidlyMovesTheBackboneAlike) {
    const std::vector<FixtureResidue> cyt = readFixture(fixture("d1cih_backbone.pdb"));
    std::vector<RESIDUE> a, b;
    // Rotation by 90 degrees about z, then a shift.
    for (int i = 0; i < 12; ++i) {
        const Point& p = cyt[i].atoms.at("CA");
        a.push_back(residue("ALA", i, at(p[0], p[1], p[2])));
        b.push_back(residue("ALA", i, at(-p[1] + 10, p[0] - 4, p[2] + 7)));
    }
    table->generate(a);
    table->generate(b);
    for (int i = 0; i < 12; ++i)
        for (const char* name : {"N", "C", "O", "CB"}) {
            const int k = a[i].getAtomIndex(name);
            ASSERT_EQ(k >= 0, b[i].getAtomIndex(name) >= 0);
            if (k < 0) continue;
            const ATOM p = a[i].getAtom(name), q = b[i].getAtom(name);
            EXPECT_NEAR(q.x, -p.y + 10, 1e-9);
            EXPECT_NEAR(q.y, p.x - 4, 1e-9);
            EXPECT_NEAR(q.z, p.z + 7, 1e-9);
        }
}

TEST_F(ShippedBbq, DegenerateTracesLeaveAtomsOutInsteadOfFailing) {
    // Coinciding Cα, a straight line, and chains too short for a quadrilateral.
    std::vector<std::vector<ATOM>> traces = {
        {at(1, 1, 1), at(1, 1, 1), at(1, 1, 1), at(1, 1, 1)},
        {at(0, 0, 0), at(3.8, 0, 0), at(7.6, 0, 0), at(11.4, 0, 0)},
        {at(0, 0, 0), at(3.8, 0, 0)},
        {at(0, 0, 0)},
        {}};
    for (const std::vector<ATOM>& trace : traces) {
        std::vector<RESIDUE> chain;
        for (size_t i = 0; i < trace.size(); ++i) chain.push_back(residue("ALA", i, trace[i]));
        ASSERT_NO_THROW(table->generate(chain));
        for (const RESIDUE& r : chain) {
            for (const ATOM& a : r.arrAtoms) {
                EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) << a.name;
            }
            EXPECT_LT(r.getAtomIndex("C"), 0);
            EXPECT_LT(r.getAtomIndex("O"), 0);
            EXPECT_LT(r.getAtomIndex("N"), 0);
            EXPECT_GE(r.getAtomIndex("CA"), 0);
        }
    }
}

TEST_F(ShippedBbq, RebuildsUnseenFamiliesCloseToTheirOriginals) {
    // The table comes from lactate dehydrogenases and trypsins; these are a
    // cytochrome family and a zinc finger.
    struct Chain {
        const char* file;
        double bound;  // N, C, O RMSD in Å
    } chains[] = {{"d1cih_backbone.pdb", 0.6}, {"d1yeb_backbone.pdb", 0.55}, {"2drp1.pdb", 0.85}};
    double sum[3] = {0, 0, 0};
    int count[3] = {0, 0, 0};
    double interiorSum = 0;
    int interiorCount = 0;
    for (const Chain& c : chains) {
        const std::vector<FixtureResidue> original = readFixture(fixture(c.file));
        std::vector<RESIDUE> chain;
        for (size_t i = 0; i < original.size(); ++i) {
            const Point& p = original[i].atoms.at("CA");
            chain.push_back(residue(original[i].name, i, at(p[0], p[1], p[2])));
        }
        table->generate(chain);
        double chainSum = 0;
        int chainCount = 0;
        for (size_t i = 0; i < chain.size(); ++i) {
            const char* names[3] = {"N", "C", "O"};
            for (int t = 0; t < 3; ++t) {
                if (i == 0 && t == 0) continue;  // BBQ gives the first residue no N
                ASSERT_GE(chain[i].getAtomIndex(names[t]), 0) << c.file << " " << i << names[t];
                const double d = distance(chain[i].getAtom(names[t]), original[i].atoms.at(names[t]));
                sum[t] += d * d;
                ++count[t];
                chainSum += d * d;
                ++chainCount;
                if (i >= 2 && i + 2 < chain.size()) {
                    interiorSum += d * d;
                    ++interiorCount;
                }
            }
        }
        const double rmsd = std::sqrt(chainSum / chainCount);
        std::printf("%s: N, C, O RMSD %.3f A over %d atoms\n", c.file, rmsd, chainCount);
        EXPECT_LT(rmsd, c.bound) << c.file;
    }
    const double n = std::sqrt(sum[0] / count[0]), cc = std::sqrt(sum[1] / count[1]),
                 o = std::sqrt(sum[2] / count[2]);
    const double all = std::sqrt((sum[0] + sum[1] + sum[2]) / (count[0] + count[1] + count[2]));
    std::printf("all: N %.3f, C %.3f, O %.3f, together %.3f A; residues 2..n-3 %.3f A\n", n, cc, o, all,
                std::sqrt(interiorSum / interiorCount));
    EXPECT_LT(n, 0.3);
    EXPECT_LT(cc, 0.4);
    EXPECT_LT(o, 1.0);
    EXPECT_LT(all, 0.65);
}

TEST(BbqLookupDirectory, ListsMatchingEntries) {
    std::vector<std::string> files;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(BBQ::lookup(files, std::string(TESSARIN_TEST_DATA) + "/structure/bbq", "backbone"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(files.size(), 2u);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(BBQ::lookup(files, fixture("no-such-dir"), "x"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("couldn't open directory"), std::string::npos);
}
