// The table-driven Tavik terms (short-range, pair, contact profile, contact
// number) on small traces whose distances and side-chain directions are
// known by construction; expected values are worked out by hand in the
// comments.
#include "TavikTestUtil.h"

#include "scoring/ScoringByTavikPair.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"
#include "scoring/TavikTrace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <memory>
#include <sys/stat.h>

namespace {

using namespace taviktest;

struct ShortSums {
    double e3, e4, e5;
};

ShortSums evaluateShort(ScoringByTavikShort& term, std::string seq, std::vector<RESIDUE> chain,
                        std::string ss = "", int start = 0) {
    const double value = term.evaluate(seq, ss, chain, start);
    EXPECT_EQ(value, term.getEnergy3());
    return {term.getEnergy3(), term.getEnergy4(), term.getEnergy5()};
}

TEST(TavikShort, SumsGrowWithTheChainAsTheWindowsFit) {
    // Zigzag: Cα(i)–Cα(i+2) = 6 (bin 0 of CA13: 100), Cα(i)–Cα(i+3) = sqrt(85)
    // = 9.22 on a planar trace, so signed -9.22 (bin 2 of CA14: 202), and
    // Cα(i)–Cα(i+4) = 12 (bin 11 of CA15: 511).
    NumberedShortTerm f;
    for (int n = 0; n <= 8; ++n) {
        const ShortSums s = evaluateShort(f.term, std::string(static_cast<std::size_t>(n), 'A'),
                                          trace(zigzag(n)), std::string(static_cast<std::size_t>(n), 'C'), n % 3);
        EXPECT_EQ(s.e3, 100.0 * std::max(0, n - 2)) << n;
        EXPECT_EQ(s.e4, 202.0 * std::max(0, n - 3)) << n;
        EXPECT_EQ(s.e5, 511.0 * std::max(0, n - 4)) << n;
    }
}

TEST(TavikShort, ResiduesWithoutATypeAddNothing) {
    NumberedShortTerm f;
    const struct {
        const char* seq;
        ShortSums expected;
    } cases[] = {
        // Windows touching residue 1 drop out: (1,3); (1,4); (1,5).
        {"AXAAAA", {300, 404, 511}},
        {"ABAAOA", {200, 404, 0}},
        // Past the end of the sequence the type is unknown: only (0,2) and nothing longer.
        {"AAA", {100, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const ShortSums s = evaluateShort(f.term, c.seq, trace(zigzag(6)));
        EXPECT_EQ(s.e3, c.expected.e3) << c.seq;
        EXPECT_EQ(s.e4, c.expected.e4) << c.seq;
        EXPECT_EQ(s.e5, c.expected.e5) << c.seq;
    }
}

TEST(TavikShort, HelixAndMirrorImageHaveOppositeHandedness) {
    // Ideal α-helix trace (radius 2.3 Å, rise 1.5 Å, 100° a residue):
    // Cα(i)–Cα(i+3) = sqrt(2.3² + 4.5²) = 5.054. Right-handed it is read at
    // +5.054 (bin 16), the mirror image at -5.054 (bin 6).
    NumberedShortTerm f;
    const std::string seq = "AAAA", coil = "CCCC";
    EXPECT_EQ(evaluateShort(f.term, seq, trace(helix(4, 2.3, 1.5, 100.0, +1)), coil).e4, 216.0);
    EXPECT_EQ(evaluateShort(f.term, seq, trace(helix(4, 2.3, 1.5, 100.0, -1)), coil).e4, 206.0);
    // Four 'H' select the helix table, 'S' and three 'E' the strand table.
    EXPECT_EQ(evaluateShort(f.term, seq, trace(helix(4, 2.3, 1.5, 100.0)), "HHHH").e4, 316.0);
    EXPECT_EQ(evaluateShort(f.term, seq, trace(helix(4, 2.3, 1.5, 100.0)), "HHHC").e4, 216.0);
    EXPECT_EQ(evaluateShort(f.term, seq, trace(helix(4, 2.3, 1.5, 100.0)), "SEEE").e4, 416.0);
    // A full right-handed helix: every Cα(i)–Cα(i+4) window is 6.2 Å (bin 5).
    const ShortSums s = evaluateShort(f.term, "AAAAAAAA", trace(helix(8, 2.3, 1.5, 100.0)), "CHHHHHHC");
    EXPECT_EQ(s.e4, 216 + 316 * 3 + 216);
    EXPECT_EQ(s.e5, 505 + 605 * 2 + 505);
}

TEST(TavikShort, CoincidentAtomsSkipOnlyTheirWindowStart) {
    NumberedShortTerm f;
    std::vector<RESIDUE> chain = trace({{0, 0, 0}, {3, 2, 0}, {0, 0, 0}, {6, 2, 0}, {9, 0, 0}});
    chain[0].name = "GLY";
    chain[2].name = "LYS";
    testing::internal::CaptureStderr();
    const ShortSums s = evaluateShort(f.term, "AAAAA", chain, "CCCCC");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ERROR::LYS[2](0,0,0)GLY[0](0,0,0)\n");
    // i = 0 adds nothing. i = 1: Cα1–Cα3 = 3 (100), Cα1–Cα4 = sqrt(40) signed
    // -6.32 (bin 5: 205). i = 2: Cα2–Cα4 = 9 (101).
    EXPECT_EQ(s.e3, 201.0);
    EXPECT_EQ(s.e4, 205.0);
    EXPECT_EQ(s.e5, 0.0);
}

TEST(TavikShort, InitReadsTheTablesUnderConfig) {
    ScratchDir dir;
    TavikE13Table t13;
    t13.v[1][1][0] = 2.5;
    // Init reads fixed relative paths: run it from a folder holding config/.
    const std::string config = dir.path + "/config";
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    {
        std::ofstream out(config + "/CA13.comm");
        writeTavikBinTable(out, t13, "");
    }
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    ScoringByTavikShort a, b;
    testing::internal::CaptureStderr();
    EXPECT_EQ(a.Init(""), 1);
    EXPECT_EQ(b.Init("ignored"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(cwd), 0);
    unlink((config + "/CA13.comm").c_str());
    rmdir(config.c_str());

    EXPECT_NE(err.find("Reading CA13.comm file ./config/CA13.comm\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA14s.comm file ./config/CA14s.comm\n"), std::string::npos);
    EXPECT_NE(err.find("Reading CA15.comm file ./config/CA15s.comm\n"), std::string::npos);
    EXPECT_NE(err.find("./config/CA14.comm: warning: cannot open"), std::string::npos);
    std::string seq = "AAA", ss = "CCC";
    std::vector<RESIDUE> chain = trace(zigzag(3));
    chain[2].arrAtoms[0].x = 4.0;  // Cα0–Cα2 = 4.47: bin 0
    EXPECT_EQ(a.evaluate(seq, ss, chain, 0), 2.5);
    EXPECT_EQ(b.evaluate(seq, ss, chain, 1), 2.5);
}

// Contact and CA15 tables for the pair and profile fixtures.
struct ContactTables {
    std::unique_ptr<TavikContactTable> contact = std::make_unique<TavikContactTable>();
    std::unique_ptr<TavikE15Table> ca15 = std::make_unique<TavikE15Table>();
    ScratchDir dir;

    std::pair<std::string, std::string> write() {
        static int serial = 0;
        const std::string tag = std::to_string(++serial);
        return {dir.writeWith("contact3-" + tag, [&](std::ostream& o) { writeTavikContactTable(o, *contact, "h"); }),
                dir.writeWith("CA15-" + tag, [&](std::ostream& o) { writeTavikBinTable(o, *ca15, ""); })};
    }
};

const int G = 0, A = 1, S = 2;

// Eleven zigzag residues "GAAAGASAAAS": the one pair is (2, 8); its windows
// are (0, 4) of types G, G and (6, 10) of types S, S, both 12 Å long (bin 11).
// Side-chain centres of 2 and 8 lie on the line y = 100 at distance r.
std::vector<RESIDUE> pairFixture(double r, int orientation = 0) {
    std::vector<P3> points = zigzag(11);
    // Residue 8 raised above its neighbours turns its side chain to +y
    // (class 2 against residue 2's -y); lifted off the plane, to +z (class 1).
    if (orientation == 2) points[8] = P3(24, 5, 0);
    if (orientation == 1) points[8] = P3(24, 2, 3);
    std::vector<RESIDUE> chain = trace(points);
    chain[2].addAtom(makeAtom("SG", 0, 100, 0));
    chain[8].addAtom(makeAtom("SG", r, 100, 0));
    return chain;
}

TEST(TavikPair, ContactShellClassesAndWindowEnergies) {
    struct Case {
        const char* what;
        double r;
        int orientation;
        double window1, window2;  // CA15[G][G][11] and CA15[S][S][11]
        std::string ss;
        double expected;
    };
    // R0[A][A][g] = 50: the shell is [41.5, 58.5), both ends exact in binary.
    // e[A][A][g] = -1, -2, -3 for g = 0, 1, 2.
    const Case cases[] = {
        {"at exactly 0.83 R0: contact", 41.5, 0, 0, 0, "", -1.25},
        {"just below 0.83 R0: steric", 41.49, 0, 0, 0, "", 4.0},
        {"far inside", 0.0, 0, 0, 0, "", 4.0},
        {"just below 1.17 R0: contact", 58.49, 0, 0, 0, "", -1.25},
        {"at exactly 1.17 R0: nothing", 58.5, 0, 0, 0, "", 0.0},
        {"class 1", 50, 1, 0, 0, "", -2.25},
        {"class 2", 50, 2, 0, 0, "", -3.25},
        {"two favourable windows", 50, 0, -2, -3, "", -1 - 6 - 0.25},
        {"one unfavourable window", 50, 0, -2, 1, "", -1.25},
        {"helix window reads the unread helix table", 50, 0, -2, -3, "HHHHHCCCCCC", -1.25},
        {"helix elsewhere", 50, 0, -2, -3, "CHHHHHCCCCC", -1 - 6 - 0.25},
    };
    for (const Case& c : cases) {
        ContactTables t;
        for (int g = 0; g < 3; ++g) {
            t.contact->R0[A][A][g] = 50;
            t.contact->e[A][A][g] = -(g + 1);
        }
        t.ca15->v[G][G][11] = c.window1;
        t.ca15->v[S][S][11] = c.window2;
        const auto files = t.write();
        ScoringByTavikPair term;
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(files.first, files.second), 1);
        testing::internal::GetCapturedStderr();
        std::string seq = "GAAAGASAAAS", ss = c.ss;
        std::vector<RESIDUE> chain = pairFixture(c.r, c.orientation);
        EXPECT_DOUBLE_EQ(term.evaluate(seq, ss, chain, 3), c.expected) << c.what;
        EXPECT_DOUBLE_EQ(term.evaluate(seq, ss, chain, 9), c.expected) << c.what;
    }
}

TEST(TavikPair, RandomChainsScoreWhatEveryPairGives) {
    // Random walks with side-chain centres, random letters, an R0 table that
    // depends on the order of the types and windows of varied energy: the
    // term against every residue pair tested in turn.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> step(-2.2, 2.2), r0(3.0, 9.0), e(-3.0, 3.0);
    ContactTables t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            for (int g = 0; g < 3; ++g) {
                t.contact->R0[a][b][g] = r0(rng);
                t.contact->e[a][b][g] = std::round(e(rng) * 100) / 100;
            }
            for (int k = 0; k < TavikE15Table::Bins; ++k) t.ca15->v[a][b][k] = std::round(e(rng) * 100) / 100;
        }
    const auto files = t.write();
    ScoringByTavikPair term;
    testing::internal::CaptureStderr();
    term.Init(files.first, files.second);
    testing::internal::GetCapturedStderr();
    const TavikContactTable& table = term.contacts();
    const std::string letters = "ACDEFGHIKLMNPQRSTVWYX";
    int contacts = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 40;
        std::vector<RESIDUE> chain;
        std::string seq, ss;
        P3 ca(0, 0, 0);
        for (int k = 0; k < n; ++k) {
            ca += P3(step(rng), step(rng), step(rng));
            chain.push_back(residue("ALA", ca, k % 9 != 4, ca + P3(step(rng), step(rng), step(rng)) * 0.7));
            seq += letters[static_cast<std::size_t>(rng() % letters.size())];
            ss += "HHEECCC"[rng() % 7];
        }
        TavikTrace tr;
        tr.readAtoms(chain);
        ASSERT_TRUE(tr.buildVectors(false));
        const auto favourable = [&](int c) {
            const double local = term.CalculateE15(tavikTypeAt(seq, c - 2), tavikTypeAt(seq, c + 2),
                                                   tr.window(c - 2, 4).getLength(), ss, c - 2);
            return local < 0.0 ? local : 0.0;
        };
        double expected = 0.0;
        for (int a = 2; a <= n - 5; ++a)
            for (int b = a + 6; b <= n - 3; ++b) {
                const int ta = tavikTypeAt(seq, a), tb = tavikTypeAt(seq, b);
                if (!tr.hasSG(a) || !tr.hasSG(b) || ta < 0 || tb < 0) continue;
                const int g = tavikOrientationClass(tr.d(a) * tr.d(b));
                const double R = table.R0[ta][tb][g], r = (tr.S(b) - tr.S(a)).getLength();
                if (r < 0.83 * R) {
                    expected += 4.0;
                } else if (r < 1.17 * R) {
                    expected += table.e[ta][tb][g] - favourable(a) * favourable(b) - 0.25;
                    ++contacts;
                }
            }
        EXPECT_EQ(term.evaluate(seq, ss, chain, 0), expected) << trial;
    }
    EXPECT_GT(contacts, 100);
}

TEST(TavikPair, PairsLeftOut) {
    ContactTables t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int g = 0; g < 3; ++g) t.contact->R0[a][b][g] = 50;
    const auto files = t.write();
    ScoringByTavikPair term;
    testing::internal::CaptureStderr();
    term.Init(files.first, files.second);
    testing::internal::GetCapturedStderr();
    std::string seq = "GAAAGASAAAS", ss;
    std::vector<RESIDUE> chain = pairFixture(50);
    ASSERT_DOUBLE_EQ(term.evaluate(seq, ss, chain, 0), -0.25);

    std::vector<RESIDUE> noSG = chain;
    noSG[8].deleteAtom("SG");
    EXPECT_EQ(term.evaluate(seq, ss, noSG, 0), 0.0);
    std::string untyped = "GAXAGASAAAS";
    EXPECT_EQ(term.evaluate(untyped, ss, chain, 0), 0.0) << "a residue without a type";
    std::vector<RESIDUE> ten(chain.begin(), chain.end() - 1);
    EXPECT_EQ(term.evaluate(seq, ss, ten, 0), 0.0) << "no pair below 11 residues";
}

// Nine zigzag residues "GAGGGGGSG" with side-chain centres on 1, 2, 6 and 7;
// only (1, 7) is six apart, both side chains point to +y (class 0).
std::vector<RESIDUE> profileFixture(double s) {
    std::vector<RESIDUE> chain = trace(zigzag(9));
    chain[1].addAtom(makeAtom("SG", 0, 50, 0));
    chain[2].addAtom(makeAtom("SG", 0, 50, 0));
    chain[6].addAtom(makeAtom("SG", 0, 50, 0));
    chain[7].addAtom(makeAtom("SG", s, 50, 0));
    return chain;
}

struct ProfileTerms {
    ContactTables t;
    std::unique_ptr<TavikProfileTable> profile = std::make_unique<TavikProfileTable>();
    ScoringByTavikProfile term;
    ScoringByTavikCOCN cocn;

    // V[na][nm][np][t] = 10000 na + 1000 nm + 100 np + t / 16.
    ProfileTerms(double r0ForwardClass0, double r0BackClass0) {
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                for (int g = 0; g < 3; ++g) t.contact->R0[a][b][g] = 50;
        t.contact->R0[A][S][0] = r0ForwardClass0;
        t.contact->R0[S][A][0] = r0BackClass0;
        for (int na = 0; na < 9; ++na)
            for (int nm = 0; nm < 9; ++nm)
                for (int np = 0; np < 9; ++np)
                    for (int ty = 0; ty < 20; ++ty)
                        profile->V[na][nm][np][ty] = 10000 * na + 1000 * nm + 100 * np + ty / 16.0;
        const std::string contact = t.write().first;
        const std::string prof =
            t.dir.writeWith("profile", [&](std::ostream& o) { writeTavikProfileTable(o, *profile, ""); });
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(contact, prof), 1);
        EXPECT_EQ(cocn.Init(contact, prof), 1);
        testing::internal::GetCapturedStderr();
    }
    double energy(std::string seq, std::vector<RESIDUE> chain, std::string* err = nullptr) {
        std::string ss;
        testing::internal::CaptureStderr();
        const double e = term.evaluate(seq, ss, chain, 0);
        const std::string text = testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return e;
    }
    double contactNumber(std::string seq, std::vector<RESIDUE> chain) {
        std::string ss;
        testing::internal::CaptureStderr();
        const double cn = cocn.evaluate(seq, ss, chain, 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(cn, cocn.mCN);
        return cn;
    }
};

TEST(TavikProfile, CountsContactsPerResidueAndClass) {
    // Residue 1 (A) sees 7 (S) within 1.17 × 50 = 58.5 Å; seen from 7 the
    // distance R0[S][A][0] = 10 allows only 11.7 Å. Side chains 30 Å apart:
    // residue 1 has one class-0 contact, every other residue none.
    // Energy: V[0][0][1][A] + 5 × V[0][0][0][G] + V[0][0][0][S] = 100.0625 + 0.125.
    // Contact number: |1 − 1.9 × 9| = 16.1.
    ProfileTerms p(50, 10);
    std::string err;
    EXPECT_DOUBLE_EQ(p.energy("GAGGGGGSG", profileFixture(30), &err), 100.1875);
    EXPECT_EQ(err, "energy = 100.188\n");
    EXPECT_DOUBLE_EQ(p.contactNumber("GAGGGGGSG", profileFixture(30)), std::fabs(1 - 1.9 * 9));

    // 58.5 Å is not a contact; both directions within reach count twice.
    const struct {
        const char* what;
        double forward, back, s;
        double energy, contacts;
    } cases[] = {
        {"exactly 1.17 R0", 50, 50, 58.5, 0.0625 + 0.125, 0},
        {"just inside", 50, 50, 58.49, 100.0625 + 100.125, 2},
        {"both directions", 50, 50, 30, 100.0625 + 100.125, 2},
    };
    for (const auto& c : cases) {
        ProfileTerms q(c.forward, c.back);
        EXPECT_DOUBLE_EQ(q.energy("GAGGGGGSG", profileFixture(c.s)), c.energy) << c.what;
        EXPECT_DOUBLE_EQ(q.contactNumber("GAGGGGGSG", profileFixture(c.s)), std::fabs(c.contacts - 1.9 * 9))
            << c.what;
    }
    // A residue without a type makes no contact and scores nothing.
    EXPECT_DOUBLE_EQ(p.energy("GXGGGGGSG", profileFixture(30)), 0.125);
}

TEST(TavikProfile, RandomChainsCountWhatEveryOrderedPairGives) {
    // Random walks with side-chain centres near each Cα (a few missing),
    // random letters (X among them) and an R0 table that differs with the
    // order of the two types: the counts per residue and class, and the
    // energy, against every ordered residue pair tested in turn.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> step(-2.2, 2.2), r0(2.0, 11.0);
    ContactTables t;
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int g = 0; g < 3; ++g) t.contact->R0[a][b][g] = r0(rng);
    auto profile = std::make_unique<TavikProfileTable>();
    for (int na = 0; na < 9; ++na)
        for (int nm = 0; nm < 9; ++nm)
            for (int np = 0; np < 9; ++np)
                for (int ty = 0; ty < 20; ++ty) profile->V[na][nm][np][ty] = (na * 81 + nm * 9 + np) % 37 - 18 + ty / 16.0;
    const std::string contact = t.write().first;
    const std::string prof = t.dir.writeWith("profile", [&](std::ostream& o) { writeTavikProfileTable(o, *profile, ""); });
    ScoringByTavikProfile term;
    testing::internal::CaptureStderr();
    term.Init(contact, prof);
    testing::internal::GetCapturedStderr();

    const std::string letters = "ACDEFGHIKLMNPQRSTVWYX";
    int contacts = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 30 + trial;
        std::vector<RESIDUE> chain;
        std::string seq;
        P3 ca(0, 0, 0);
        for (int k = 0; k < n; ++k) {
            ca += P3(step(rng), step(rng), step(rng));
            chain.push_back(residue("ALA", ca, k % 9 != 4, ca + P3(step(rng), step(rng), step(rng)) * 0.7));
            seq += letters[static_cast<std::size_t>(rng() % letters.size())];
        }
        TavikTrace trace;
        trace.readAtoms(chain);
        ASSERT_TRUE(trace.buildVectors(false));
        std::vector<std::array<int, 3>> count(static_cast<std::size_t>(n), {0, 0, 0});
        for (int i = 1; i <= n - 2; ++i)
            for (int j = 1; j <= n - 2; ++j) {
                const int ti = tavikTypeAt(seq, i), tj = tavikTypeAt(seq, j);
                if (std::abs(i - j) < 6 || !trace.hasSG(i) || !trace.hasSG(j) || ti < 0 || tj < 0) continue;
                const int g = tavikOrientationClass(trace.d(i) * trace.d(j));
                if ((trace.S(i) - trace.S(j)).getLength() < 1.17 * t.contact->R0[ti][tj][g]) ++count[i][g];
            }
        double expected = 0.0;
        for (int i = 1; i <= n - 2; ++i) {
            const int ty = tavikTypeAt(seq, i);
            const auto& c = count[static_cast<std::size_t>(i)];
            if (ty >= 0 && c[0] <= 8 && c[1] <= 8 && c[2] <= 8) expected += profile->V[c[2]][c[1]][c[0]][ty];
        }
        std::string ss;
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.evaluate(seq, ss, chain, 0), expected) << trial;
        testing::internal::GetCapturedStderr();
        for (int i = 0; i < n; ++i)
            for (int g = 0; g < 3; ++g) {
                EXPECT_EQ(term.contactCount(i, g), count[static_cast<std::size_t>(i)][g]) << trial << " " << i;
                contacts += count[static_cast<std::size_t>(i)][g];
            }
    }
    EXPECT_GT(contacts, 500);
}

TEST(TavikProfile, NineContactsInOneClassScoreNothing) {
    // 25 zigzag residues of type G; side-chain centres, all on one spot, on
    // residue 1 and the odd residues 7 … 23, whose side chains all point to
    // +y (class 0). Residue 1 has nine contacts (7 … 23) and scores nothing;
    // 7 and 23 have seven, 9 and 21 six, 11, 13, 15, 17 and 19 five.
    std::vector<RESIDUE> chain = trace(zigzag(25));
    for (int k = 1; k <= 23; k += 2)
        if (k == 1 || k >= 7) chain[static_cast<std::size_t>(k)].addAtom(makeAtom("SG", 0, 50, 0));
    ProfileTerms p(50, 50);
    const std::string seq(25, 'G');
    EXPECT_DOUBLE_EQ(p.energy(seq, chain), 2 * 700 + 2 * 600 + 5 * 500);
    EXPECT_DOUBLE_EQ(p.contactNumber(seq, chain), std::fabs(9 + 2 * 7 + 2 * 6 + 5 * 5 - 1.9 * 25));
}

TEST(TavikProfile, ShortChainsAndDegenerateTraces) {
    ProfileTerms p(50, 50);
    for (int n = 0; n <= 8; ++n) {
        std::vector<RESIDUE> chain = trace(zigzag(n));
        for (RESIDUE& r : chain) r.addAtom(makeAtom("SG", 1, 1, 1));
        const std::string seq(static_cast<std::size_t>(n), 'A');
        std::string err;
        // Every count 0: V[0][0][0][A] = 1/16 for each of residues 1 … n-2.
        EXPECT_DOUBLE_EQ(p.energy(seq, chain, &err), std::max(0, n - 2) / 16.0) << n;
        if (n <= 2) {
            EXPECT_EQ(err, "energy = 0\n") << n;
        }
        EXPECT_DOUBLE_EQ(p.contactNumber(seq, chain), 1.9 * n) << n;
    }

    const std::vector<std::vector<P3>> degenerate = {
        {{0, 0, 0}, {3, 2, 0}, {3, 2, 0}, {6, 0, 0}, {9, 2, 0}},
        {{0, 0, 0}, {4e-7, 0, 0}, {3, 2, 0}},
        {{0, 0, 0}, {3, 2, 0}, {6, 4, 0}, {9, 2, 0}},  // three collinear Cα
    };
    ScoringByTavikCOCN fresh;
    for (const auto& points : degenerate) {
        std::string err;
        EXPECT_EQ(p.energy("AAAAA", trace(points), &err), 0.0);
        EXPECT_EQ(err, "");
        // The contact number stays that of the last completed evaluation.
        EXPECT_DOUBLE_EQ(p.contactNumber("AAAAA", trace(points)), 1.9 * 8);
        std::string seq = "AAAAA", ss;
        std::vector<RESIDUE> chain = trace(points);
        EXPECT_EQ(fresh.evaluate(seq, ss, chain, 0), 0.0);
    }
}

}  // namespace
