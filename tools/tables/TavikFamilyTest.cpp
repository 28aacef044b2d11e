// The Tavik family on two real chains (a cytochrome c and a zinc finger):
// the distance tables against window counts taken here, the contact
// energies against shell counts taken here with the written distances, and
// the profile table checked through the terms themselves — the contact
// profile and contact number the terms compute on the same chains must be
// those the tool counted.
#include "Corpus.h"
#include "PairPotential.h"
#include "TableFamily.h"

#include "common/ResidueCodes.h"
#include "scoring/ScoringByTavikProfile.h"
#include "scoring/ScoringByTavikShort.h"
#include "structure/BackboneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

typedef BALL::TVector3<double> V;

// Runs the table tool once on a small corpus in a temporary directory and keeps what the tests
// compare: the written tables, the tool's log, and the same chains read back and assembled. The
// chains come from the very file the tool read, with the same configuration, so counts taken here
// start from the same residues and the coordinates as printed there.
struct Derived {
    std::string dir;
    std::vector<CorpusChain> chains;
    std::string log;

    Derived() {
        // A writable array, because mkdtemp replaces the six X in place; a string literal could
        // not be passed.
        char pattern[] = "/tmp/tessarin-tavik-tables-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream corpus(dir + "/corpus.txt");
        // A made-up secondary structure with helix and other windows.
        for (const char* name : {"d1cih_backbone.pdb", "2drp1.pdb"}) {
            const auto fixture = bbqtest::readFixture(bbqtest::fixture(name));
            const std::string seq = bbqtest::sequenceOf(fixture);
            corpus << "chain " << name << " " << fixture.size() << "\n";
            // The 15-letter pattern repeats along the chain. Residues 1 to 9 of each period are H,
            // so six windows of four and five windows of five per period are wholly helical, and
            // the helix tables as well as the others receive counts.
            for (std::size_t i = 0; i < fixture.size(); ++i) {
                const auto& ca = fixture[i].atoms.at("CA");
                corpus << seq[i] << " " << ("CHHHHHHHHHEEEEC"[i % 15]) << " " << ca[0] << " " << ca[1] << " " << ca[2]
                       << "\n";
            }
        }
        // Closing flushes the stream; the tool opens the file by name next and would otherwise
        // miss the buffered tail.
        corpus.close();
        std::ostringstream out;
        // Keeps the progress output out of the test log. A capture must be ended by
        // GetCapturedStderr before the next one starts.
        testing::internal::CaptureStderr();
        deriveTavikTables(TableOptions{dir + "/corpus.txt", bbqtest::shippedConfig(""), dir}, out);
        chains = readCorpusFile(dir + "/corpus.txt");
        assembleCorpus(chains, bbqtest::shippedConfig(""));
        testing::internal::GetCapturedStderr();
        log = out.str();
    }
    // The object is a function-local static, so the directory lives until the program ends and all
    // the tests can read the tables from it.
    ~Derived() { std::system(("rm -rf " + dir).c_str()); }
};

// Built on the first call and shared afterwards, so the tool runs once whichever test comes first.
Derived& derived() {
    static Derived d;
    return d;
}

// The coordinates are rounded to single precision before the double arithmetic, since a distance
// close to a bin edge can change bin with the last digits. The atom must exist: the pointer is not
// checked.
V position(const ATOM* a) { return V(static_cast<float>(a->x), static_cast<float>(a->y), static_cast<float>(a->z)); }
V ca(const RESIDUE& r) { return position(r.findAtom("CA")); }

// The outer bisector of the Cα trace at residue m: the side-chain direction.
V bisector(const std::vector<RESIDUE>& r, std::size_t m) {
    // Needs a residue on both sides of m, which is why the callers leave out the chain ends. With
    // neighbours in the directions (1,0,0) and (0,1,0) the sum is (1,1,0), and the result points
    // the opposite way, (-0.71,-0.71,0). The unit vectors give both neighbours the same say
    // whatever their distance.
    const V x = ca(r[m - 1]) - ca(r[m]), y = ca(r[m + 1]) - ca(r[m]);
    const V s = -(x / x.getLength() + y / y.getLength());
    return s / s.getLength();
}

// True only if each residue of the window is H. substr cuts a window short at the end of the
// string, so the callers first check that it fits the chain.
bool allHelix(const std::string& ss, std::size_t i, std::size_t count) {
    return ss.substr(i, count).find_first_not_of('H') == std::string::npos;
}

TEST(TavikFamily, DistanceTablesFromTheWindowsOfTheChains) {
    Derived& d = derived();
    // Stops here if a chain was lost or split, since the later comparisons would then fail cell by
    // cell.
    ASSERT_NE(d.log.find("tavik: 2 chains"), std::string::npos) << d.log;
    ScoringByTavikShort term;
    testing::internal::CaptureStderr();
    term.ReadE13Comm(d.dir + "/CA13.comm");
    term.ReadE14Comm(d.dir + "/CA14.comm");
    term.ReadE14hComm(d.dir + "/CA14h.comm");
    term.ReadE14sComm(d.dir + "/CA14s.comm");
    term.ReadE15Comm(d.dir + "/CA15.comm");
    term.ReadE15hComm(d.dir + "/CA15h.comm");
    term.ReadE15sComm(d.dir + "/CA15s.comm");
    testing::internal::GetCapturedStderr();

    // Counts by type pair (N-terminal residue first) and bin, the bins at
    // 1 Å (CA13: below or from 6.03 Å; CA14: the distance signed by the
    // handedness of the four Cα, from -11 Å; CA15: from 1 Å).
    std::vector<std::vector<double>> n13(400, std::vector<double>(2)), n14(400, std::vector<double>(24)),
        n14h = n14, n15(400, std::vector<double>(16)), n15h = n15;
    for (const CorpusChain& c : d.chains) {
        const auto& r = c.residues;
        // Written as i + 2 < size because size - 2 would wrap around for a chain shorter than two.
        // The longer windows are checked inside the loop.
        for (std::size_t i = 0; i + 2 < r.size(); ++i) {
            const int a = kTavikOrder.code(c.sequence[i]);
            // The row is 20 times the first type plus the second, so (a, b) and (b, a) stay apart.
            // A distance of exactly 6.03 belongs to bin 1.
            n13[a * 20 + kTavikOrder.code(c.sequence[i + 2])][(ca(r[i + 2]) - ca(r[i])).getLength() < 6.03 ? 0 : 1] += 1;
            if (i + 3 < r.size()) {
                const V u = ca(r[i + 1]) - ca(r[i]), v = ca(r[i + 2]) - ca(r[i + 1]), w = ca(r[i + 3]) - ca(r[i + 2]);
                // The triple product u · (v × w) of the three successive Cα steps, positive for a
                // right-handed turn. Four coplanar atoms give 0 and take the negative sign below.
                const double triple = u.x * (v.y * w.z - v.z * w.y) - u.y * (v.x * w.z - v.z * w.x) +
                                      u.z * (v.x * w.y - v.y * w.x);
                const double s = (triple > 0 ? 1 : -1) * (ca(r[i + 3]) - ca(r[i])).getLength();
                // Adding 11.5 centres bin k on k - 11: a signed distance of 5.2 gives floor(16.7)
                // = 16, the bin around 5. Values beyond either end go into the outermost bins.
                const int bin = std::min(23, std::max(0, static_cast<int>(std::floor(s + 11.5))));
                (allHelix(c.ss, i, 4) ? n14h : n14)[a * 20 + kTavikOrder.code(c.sequence[i + 3])][bin] += 1;
            }
            if (i + 4 < r.size()) {
                const double dist = (ca(r[i + 4]) - ca(r[i])).getLength();
                // Bin k is centred on k + 1 here: 6.2 Å gives floor(5.7) = 5, the bin around 6.
                const int bin = std::min(15, std::max(0, static_cast<int>(std::floor(dist - 0.5))));
                (allHelix(c.ss, i, 5) ? n15h : n15)[a * 20 + kTavikOrder.code(c.sequence[i + 4])][bin] += 1;
            }
        }
    }
    // The two-bin CA13 table is derived with onsetCount 0, the others with the recipe's defaults.
    // These settings have to agree with the tool's, or the expected energies differ even when the
    // counts match.
    PairPotentialRecipe split;
    split.onsetCount = 0;
    const auto e13 = relativeEnergies(n13, split);
    const auto e14 = relativeEnergies(n14, PairPotentialRecipe()), e14h = relativeEnergies(n14h, PairPotentialRecipe());
    const auto e15 = relativeEnergies(n15, PairPotentialRecipe()), e15h = relativeEnergies(n15h, PairPotentialRecipe());
    const double tolerance = 5e-5 + 1e-12;  // four decimals in the files
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) {
            const int k = a * 20 + b;
            // One distance on each side of the 6.03 Å limit reads each of the two bins.
            ASSERT_NEAR(term.E13(a, b, 5.0), e13[k][0], tolerance);
            ASSERT_NEAR(term.E13(a, b, 7.0), e13[k][1], tolerance);
            // The terms are asked at the bin centres, as far from the edges as possible, so that
            // rounding cannot pick a neighbouring bin.
            for (int bin = 0; bin < 24; ++bin) {
                ASSERT_NEAR(term.E14(a, b, bin - 11.0), e14[k][bin], tolerance) << a << " " << b << " " << bin;
                ASSERT_NEAR(term.E14h(a, b, bin - 11.0), e14h[k][bin], tolerance) << a << " " << b << " " << bin;
                // Exactly 0, with no tolerance: the strand table holds no derived energies.
                // Windows of E residues were counted above with all the other non-helical ones.
                ASSERT_EQ(term.E14s(a, b, bin - 11.0), 0.0);
            }
            for (int bin = 0; bin < 16; ++bin) {
                ASSERT_NEAR(term.E15(a, b, bin + 1.0), e15[k][bin], tolerance) << a << " " << b << " " << bin;
                ASSERT_NEAR(term.E15h(a, b, bin + 1.0), e15h[k][bin], tolerance) << a << " " << b << " " << bin;
                ASSERT_EQ(term.E15s(a, b, bin + 1.0), 0.0);
            }
        }
    // The zero table must say in its first line that it is synthetic, so that nobody takes it for
    // a measured one.
    std::ifstream strand(d.dir + "/CA15s.comm");
    std::string label;
    std::getline(strand, label);
    EXPECT_NE(label.find("synthetic"), std::string::npos) << label;
}

TEST(TavikFamily, ContactEnergiesFromTheShellCountsOfTheWrittenDistances) {
    Derived& d = derived();
    ScoringByTavikProfile term;
    testing::internal::CaptureStderr();
    term.Init(d.dir + "/contact3.comm", d.dir + "/contact_profile.comm");
    testing::internal::GetCapturedStderr();
    const TavikContactTable& t = term.contacts();

    // Pairs six or more apart of interior residues with side-chain centres;
    // the class from the outer bisectors of the Cα trace at both residues.
    std::vector<std::vector<double>> shell(1200, std::vector<double>(2));
    int near = 0, nearInside = 0;
    for (const CorpusChain& c : d.chains) {
        const auto& r = c.residues;
        for (std::size_t i = 1; i + 1 < r.size(); ++i)
            for (std::size_t j = i + 6; j + 1 < r.size(); ++j) {
                // SG is the side-chain centre here; a residue without one takes no part in any
                // pair.
                const ATOM* si = r[i].findAtom("SG");
                const ATOM* sj = r[j].findAtom("SG");
                if (!si || !sj) continue;
                const double cosine = bisector(r, i) * bisector(r, j);
                // Class 0 holds directions within 60 degrees of each other, class 2 those more
                // than 120 degrees apart, class 1 the rest. The product of two unit vectors is the
                // cosine itself.
                const int g = cosine < -0.5 ? 2 : cosine < 0.5 ? 1 : 0;
                const double dist = (position(si) - position(sj)).getLength();
                const int a = kTavikOrder.code(c.sequence[i]), b = kTavikOrder.code(c.sequence[j]);
                const double R = t.R0[a][b][g];
                EXPECT_EQ(R, t.R0[b][a][g]);
                // Despite its name this is the column: 0 inside the shell, 1 outside. For R = 6
                // the shell runs from 4.98 up to, but not including, 7.02 Å.
                const int inside = dist >= 0.83 * R && dist < 1.17 * R ? 0 : 1;
                shell[(a * 20 + b) * 3 + g][inside] += 1;
                // Each pair is visited once, so the mirrored row is filled too and the table stays
                // symmetric. Equal types share one row and would be counted twice.
                if (a != b) shell[(b * 20 + a) * 3 + g][inside] += 1;
                if (dist < 10.0) {
                    ++near;
                    nearInside += dist < 0.83 * R;
                }
            }
    }
    PairPotentialRecipe recipe;
    recipe.onsetCount = 0;
    const auto e = relativeEnergies(shell, recipe);
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int g = 0; g < 3; ++g) ASSERT_NEAR(t.e[a][b][g], e[(a * 20 + b) * 3 + g][0], 5e-5) << a << b << g;
    // Glycine carries no side-chain centre: its contact distances are the
    // all-types ones of each class, its energies 0.
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(t.R0[0][0][g], t.R0[0][19][g]);
        EXPECT_EQ(t.e[0][5][g], 0.0);
        EXPECT_GT(t.R0[0][0][g], 3.0);
        EXPECT_LT(t.R0[0][0][g], 8.0);
    }
    // About one in twenty neighbours sits inside the inner bound.
    ASSERT_GT(near, 200);
    EXPECT_NEAR(static_cast<double>(nearInside) / near, 0.05, 0.04);
}

TEST(TavikFamily, ProfileTermsReadTheCountsTheToolMade) {
    Derived& d = derived();
    ScoringByTavikProfile profile;
    ScoringByTavikCOCN cocn;
    testing::internal::CaptureStderr();
    profile.Init(d.dir + "/contact3.comm", d.dir + "/contact_profile.comm");
    cocn.Init(d.dir + "/contact3.comm", d.dir + "/contact_profile.comm");
    testing::internal::GetCapturedStderr();
    // Contacts counted here as the terms count them: their profile cells per
    // residue type give the table's energies, the profile term returns the
    // sum of its residues' cells and the contact-number term the statistic
    // of the same contacts.
    std::vector<std::vector<double>> cells(20, std::vector<double>(729));
    std::vector<std::vector<int>> cellOf;
    double contacts = 0, residues = 0;
    const TavikContactTable& t = profile.contacts();
    for (CorpusChain& c : d.chains) {
        const auto& r = c.residues;
        // Chain ends keep cell 0 but enter neither the cell counts nor the expected sum.
        std::vector<int> cell(r.size(), 0);
        double chainContacts = 0;
        for (std::size_t i = 1; i + 1 < r.size(); ++i) {
            int count[3] = {0, 0, 0};
            const ATOM* si = r[i].findAtom("SG");
            // A residue without a side-chain centre skips the loop and is still counted, in cell
            // 0. Here j runs over both directions, so each contact is counted once from either
            // end.
            for (std::size_t j = 1; si && j + 1 < r.size(); ++j) {
                const ATOM* sj = r[j].findAtom("SG");
                // The indices are unsigned, so the smaller is taken from the larger to avoid
                // wrapping around.
                if ((i > j ? i - j : j - i) < 6 || !sj) continue;
                const double cosine = bisector(r, i) * bisector(r, j);
                const int g = cosine < -0.5 ? 2 : cosine < 0.5 ? 1 : 0;
                const int a = kTavikOrder.code(c.sequence[i]), b = kTavikOrder.code(c.sequence[j]);
                // Only the outer bound applies: a pair closer than 0.83 R is a contact here,
                // although it lies outside the shell of the energy table.
                if ((position(si) - position(sj)).getLength() < 1.17 * t.R0[a][b][g]) ++count[g];
            }
            chainContacts += count[0] + count[1] + count[2];
            // The counts are base-9 digits: 4, 2 and 1 contacts in classes 0, 1 and 2 give 81 + 18
            // + 4 = 103. A count above 8 would carry into the next digit.
            cell[i] = count[2] * 81 + count[1] * 9 + count[0];
            cells[kTavikOrder.code(c.sequence[i])][cell[i]] += 1;
        }
        std::string ss = c.ss;
        testing::internal::CaptureStderr();
        const double contactNumber = cocn.evaluate(c.sequence, ss, c.residues, 0);
        testing::internal::GetCapturedStderr();
        // The length includes the two chain ends: 250 counted contacts in 100 residues would give
        // |250 - 190| = 60.
        EXPECT_NEAR(contactNumber, std::fabs(chainContacts - 1.9 * static_cast<double>(r.size())), 1e-9);
        cellOf.push_back(cell);
        contacts += chainContacts;
        residues += static_cast<double>(r.size());
    }
    // The energies need the counts of both chains, hence the second loop over the chains with the
    // cells remembered in cellOf. The recipe's settings must match those the tool uses for this
    // table.
    PairPotentialRecipe recipe;
    recipe.onsetCount = 0;
    recipe.sigma = 200;
    const auto v = relativeEnergies(cells, recipe);
    for (std::size_t k = 0; k < d.chains.size(); ++k) {
        CorpusChain& c = d.chains[k];
        double expected = 0;
        for (std::size_t i = 1; i + 1 < c.residues.size(); ++i)
            expected += v[kTavikOrder.code(c.sequence[i])][cellOf[k][i]];
        std::string ss = c.ss;
        testing::internal::CaptureStderr();
        // The tolerance grows with the chain, because the rounding of the written cells adds up
        // over the residues.
        EXPECT_NEAR(profile.evaluate(c.sequence, ss, c.residues, 0), expected, 1e-4 * c.residues.size()) << c.name;
        testing::internal::GetCapturedStderr();
    }
    // Guards against agreement on nearly empty profiles, where almost all residues would sit in
    // cell 0.
    EXPECT_GT(contacts / residues, 1.0);
}

}  // namespace
