// Cα secondary-structure assignment: the measures against known geometry, the
// helix and strand rules on residues given their measures directly, the
// messages, and agreement with DSSP on real chains.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/FatalError.h"
#include "structure/PSEA.h"
#include "structure/SimPDB.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const double kDeg = M_PI / 180.0;

// Ideal alpha helix: radius 2.3 Å, rise 1.5 Å and 100 degrees per residue.
std::vector<double> idealHelix(int n) {
    // Flat list of x, y, z triples, 3n numbers in all, the layout that PseaChain::assign() takes.
    std::vector<double> xyz;
    for (int i = 0; i < n; ++i) {
        xyz.push_back(2.3 * std::cos(100.0 * kDeg * i));
        xyz.push_back(2.3 * std::sin(100.0 * kDeg * i));
        xyz.push_back(1.5 * i);
    }
    return xyz;
}

// Builds a point with only its coordinates set. They are narrowed to float, so the geometry tests
// compare angles with a tolerance instead of exactly.
ResAtom at(double x, double y, double z) {
    ResAtom a;
    a.x = static_cast<float>(x);
    a.y = static_cast<float>(y);
    a.z = static_cast<float>(z);
    return a;
}

// Returns residue i counted from zero. The header is a sentinel without a residue of its own, so
// counting starts at its successor; i must be smaller than the chain length, because the list ends
// in a null pointer.
Residu* nth(PseaChain& chain, int i) {
    Residu* r = chain.header()->next;
    while (i-- > 0) r = r->next;
    return r;
}

}  // namespace

TEST(PSEAGeometry, AnglesAndDihedralsOfKnownPoints) {
    const ResAtom right[3] = {at(1, 0, 0), at(0, 0, 0), at(0, 2, 0)};
    EXPECT_NEAR(atom_angle(right), 90.0, 1e-5);
    const ResAtom obtuse[3] = {at(1, 0, 0), at(0, 0, 0), at(-1, 1, 0)};
    EXPECT_NEAR(atom_angle(obtuse), 135.0, 1e-5);
    const ResAtom straight[3] = {at(1, 0, 0), at(0, 0, 0), at(-3, 0, 0)};
    EXPECT_NEAR(atom_angle(straight), 180.0, 1e-5);
    const ResAtom collapsed[3] = {at(1, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    // The first two points coincide, so one arm of the angle has no length. The value 500 marks a
    // measure that cannot be computed; it lies outside the range of real angles in degrees.
    EXPECT_EQ(atom_angle(collapsed), 500.0);

    // Looking down 1 -> 2, the far bond turned clockwise from the near one
    // gives a positive dihedral.
    for (double deg : {60.0, -60.0, 179.0, -120.0, 5.0}) {
        // The axis from the second to the third point runs along z. The first point sits at
        // azimuth 0 and the last at azimuth deg, so the dihedral is deg itself.
        const ResAtom d[4] = {at(1, 0, 0), at(0, 0, 0), at(0, 0, 1.5),
                              at(std::cos(deg * kDeg), std::sin(deg * kDeg), 1.5)};
        EXPECT_NEAR(atom_dihed(d), deg, 1e-4) << deg;
    }
    const ResAtom flat[4] = {at(1, 0, 0), at(0, 0, 0), at(0, 0, 1), at(0, 0, 2)};
    // The last three points lie on one line and span no plane, so the dihedral is undefined and
    // the marker is returned.
    EXPECT_EQ(atom_dihed(flat), 500.0);
}

TEST(PSEAAssignment, IdealHelixExample) {
    PseaChain chain(12, std::vector<std::string>(12, "ALA"));
    // Both captures must begin before assign(), which prints the codes to stdout and its remarks
    // to stderr while it runs.
    CaptureStdout();
    CaptureStderr();
    const std::string codes = chain.assign(idealHelix(12));
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(), "CHHHHHHHHHHC\n");
    EXPECT_EQ(codes, "CHHHHHHHHHHC");
    EXPECT_EQ(nb_res_tot, 12);
    // The whole text is compared, so the order and repetition of the lines count too. In the
    // messages "debut de chaine" means start of chain and "fin de chaine" means end of chain.
    EXPECT_EQ(err,
              "alpha_tau  :: residu ALA    1 debut de chaine\n"
              "distca_1_3 :: residu ALA    1 debut de chaine\n"
              "distca_1_3 :: residu ALA   10 fin de chaine\n"
              "alpha_tau  :: residu ALA   12 fin de chaine\n"
              "distca_1_3 :: residu ALA   11 fin de chaine\n"
              "alpha_tau  :: residu ALA   12 fin de chaine\n"
              "distca_1_2 :: residu ALA   12 fin de chaine\n"
              "distca_1_3 :: residu ALA   12 fin de chaine\n");
    // The measures of an interior residue, and the unknowns at the ends.
    const Residu* r = nth(chain, 5);
    EXPECT_NEAR(r->tau, 91.0, 1.5);
    EXPECT_NEAR(r->alpha, 50.0, 2.0);
    // Neighbours on this helix are 2 * 2.3 * sin(50 degrees) = 3.52 Å apart across the axis and
    // 1.5 Å along it, which gives 3.83 Å.
    EXPECT_NEAR(r->dis12, 3.83, 0.01);
    const Residu* first = nth(chain, 0);
    const Residu* second_last = nth(chain, 10);
    EXPECT_EQ(first->tau, 500.0f);
    EXPECT_EQ(first->alpha, 500.0f);
    EXPECT_NE(second_last->tau, 500.0f);
    // Tau needs one residue on each side, alpha one before and two after. The eleventh of twelve
    // residues therefore has a tau but no alpha, and the last one has neither.
    EXPECT_EQ(second_last->alpha, 500.0f);
    EXPECT_EQ(nth(chain, 11)->tau, 500.0f);
    EXPECT_EQ(nth(chain, 9)->dis15, 500.0f);
    // In a chain of twelve the tenth residue has dis14 but not dis15. That fits spans that begin
    // one residue earlier: 9 to 12 exists, 9 to 13 does not.
    EXPECT_NE(nth(chain, 9)->dis14, 500.0f);

    // A second call measures again from the new coordinates.
    CaptureStdout();
    CaptureStderr();
    std::vector<double> stretched = idealHelix(12);
    // Scales each z coordinate by three, so the rise becomes 4.5 Å and neighbours end up 5.7 Å
    // apart, too stretched to be marked as helix.
    for (std::size_t i = 2; i < stretched.size(); i += 3) stretched[i] *= 3.0;
    EXPECT_EQ(chain.assign(stretched), "CCCCCCCCCCCC");
    GetCapturedStderr();
    GetCapturedStdout();
}

TEST(PSEAAssignment, GapsMissingCalphaAndShortChains) {
    // Numbers 1 2 3 5 6 7 8 9: the gap after 3 breaks every measure across it.
    PseaChain chain(8, std::vector<std::string>(8, "GLY"));
    const int numbers[] = {1, 2, 3, 5, 6, 7, 8, 9};
    int i = 0;
    // Chain breaks are recognised by the residue numbers. The coordinates remain one continuous
    // helix, so the breaks reported below come from the numbering alone.
    for (Residu* r = chain.header()->next; r; r = r->next) r->num = numbers[i++];
    CaptureStdout();
    CaptureStderr();
    chain.assign(idealHelix(8));
    const std::string err = GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_NE(err.find("alpha_tau  :: residu GLY    3 fin de chaine\n"), std::string::npos);
    EXPECT_NE(err.find("alpha_tau  :: residu GLY    5 debut de chaine\n"), std::string::npos);
    EXPECT_NE(err.find("distca_1_3 :: residu GLY    3 fin de chaine\n"), std::string::npos);
    EXPECT_NE(err.find("distca_1_2 :: residu GLY    3 fin de chaine\n"), std::string::npos);
    EXPECT_EQ(nth(chain, 2)->tau, 500.0f);
    EXPECT_EQ(nth(chain, 2)->dis12, 500.0f);
    EXPECT_EQ(nth(chain, 3)->tau, 500.0f);
    EXPECT_EQ(nth(chain, 1)->alpha, 500.0f);  // its second successor is not number 4

    // Residue 3 has no Cα: its first atom is a CB.
    PseaChain noCa(6, std::vector<std::string>(6, "SER"));
    nth(noCa, 2)->first_atom->name = "CB";
    CaptureStdout();
    CaptureStderr();
    noCa.assign(idealHelix(6));
    const std::string missing = GetCapturedStderr();
    GetCapturedStdout();
    // The phrase "pas de CA" means no CA. "Following" and "preceding" describe the first residue
    // named: number 3, which follows number 2 or precedes number 4, is the one that lacks the
    // atom.
    for (const char* line : {"alpha_tau  :: residu SER    3 pas de CA\n",
                             "distca_1_2 :: residu SER    3 pas de CA\n",
                             "distca_1_2 :: residu SER    3 following residu SER    2 pas de CA\n",
                             "distca_1_3 :: residu SER    3 preceding residu SER    4 pas de CA\n",
                             "distca_1_3 :: residu SER    3 following residu SER    2 pas de CA\n"})
        EXPECT_NE(missing.find(line), std::string::npos) << line << missing;
    // The ca field is -1 for a residue without a Cα, while its intact neighbour holds 1.
    EXPECT_EQ(nth(noCa, 2)->ca, -1);
    EXPECT_EQ(nth(noCa, 1)->ca, 1);

    // Fewer than four residues: coil only.
    PseaChain shortChain(3);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(shortChain.assign(idealHelix(3)), "CCC");
    EXPECT_EQ(GetCapturedStdout(), "CCC\n");
    GetCapturedStderr();
}

namespace {

// Residue measures by letter, chosen against the windows:
//   h  helix-like (alpha 50, tau 91)           g  helix-like with dis13 6.5
//   k  helix cap: not helix-like, dis14 5.0, tau 90
//   e  extended (alpha -170, tau 125, dis13 6.6, dis14 10)
//   x  strand extension: not extended, tau 130
//   b  strand cap: not extended, dis13 6.8
//   c  coil: nothing computable
//   p  sheet partner: tau 125 only (not extended)
void setMeasures(Residu* r, char kind) {
    // Starts from a residue with nothing computable, so each letter sets only the measures its
    // rule needs. The blank value of dis13 is 0, unlike the 500 used for the others.
    r->alpha = r->tau = r->dis14 = r->dis15 = 500.0f;
    r->dis13 = 0.0f;
    switch (kind) {
        case 'h': r->alpha = 50; r->tau = 91; r->dis13 = 5.4f; r->dis14 = 5.0f; r->dis15 = 6.1f; break;
        case 'g': r->alpha = 50; r->tau = 91; r->dis13 = 6.5f; r->dis14 = 5.0f; r->dis15 = 6.1f; break;
        case 'k': r->tau = 90; r->dis14 = 5.0f; break;
        case 'e': r->alpha = -170; r->tau = 125; r->dis13 = 6.6f; r->dis14 = 10.0f; r->dis15 = 13.0f; break;
        case 'x': r->tau = 130; break;
        case 'b': r->dis13 = 6.8f; break;
        case 'p': r->tau = 125; break;
        default: break;
    }
}

// Runs both passes over residues with the given measures. Cα positions are
// far apart unless partners puts 'p' residues beside the first three 'e's.
std::string assignFromMeasures(const std::string& kinds, int partnerSides = 0) {
    PseaChain chain(static_cast<int>(kinds.size()));
    int i = 0, firstE = -1, partner = 0;
    for (Residu* r = chain.header()->next; r; r = r->next, ++i) {
        setMeasures(r, kinds[i]);
        // The passes are called directly here, without assign(), so the coil default they start
        // from has to be set by hand.
        r->cons = 'C';
        ResAtom* ca = r->first_atom;
        // Neighbouring residues are 100 Å apart by default, which keeps them from counting as
        // sheet partners by accident.
        ca->x = 1000.0f + 100.0f * i;
        ca->y = ca->z = 0.0f;
        // Remembers only the first 'e'; the next lines use it to place up to three extended
        // residues at x = 0, 3.8 and 7.6.
        if (kinds[i] == 'e' && firstE < 0) firstE = i;
        if (firstE >= 0 && i - firstE < 3 && kinds[i] == 'e') {
            ca->x = 3.8f * (i - firstE);  // the tested residues, in a line
            ca->y = 0.0f;
        }
        // Partners 0 to 2 go to y = 4.8 and partners 3 to 5 to y = -4.8, each opposite one of the
        // three extended residues. One side gives three pairs, two sides give six, and any further
        // 'p' stays far away.
        if (kinds[i] == 'p' && partner < 3 * partnerSides) {
            ca->x = 3.8f * (partner % 3);
            ca->y = partner < 3 ? 4.8f : -4.8f;
            ++partner;
        }
    }
    anal_cons234(chain.header());
    return residueCodes(chain.header());
}

}  // namespace

TEST(PSEAAssignment, HelixAndStrandRules) {
    struct Case {
        const char* kinds;
        int partnerSides;
        const char* codes;
        const char* why;
    };
    // Kinds and codes line up column by column, one character per residue. In "ckhhhhkcc" the run
    // begins at index 2 and counts four residues, one more after the run and one for the cap, so
    // indexes 2 to 7 are marked; the cap at index 1 then joins in front.
    const Case cases[] = {
        {"cchhhcccc", 0, "CCCCCCCCC", "three helix-like residues count n = 4: too few"},
        {"cchhhhcccc", 0, "CCHHHHHCCC", "four count n = 5: the run and the residue after it"},
        {"ckhhhhkcc", 0, "CHHHHHHHC", "a cap after the run adds one; a cap before joins"},
        {"chhhhhckc", 0, "CHHHHHHHC", "a cap after the marked residues joins"},
        {"ceeecc", 0, "CCCCCC", "three extended residues without sheet partners"},
        {"ceeeccpppppp", 2, "CEEECCCCCCCC", "three extended residues with six partner pairs"},
        {"ceeeccpppppp", 1, "CCCCCCCCCCCC", "three partner pairs are not more than four"},
        {"ceeeecc", 0, "CEEEECC", "four extended residues need no partners"},
        {"beeexcc", 0, "EEEEECC", "an extension residue and a cap before"},
        {"chhhheeeee", 0, "CHHHHEEEEE", "the strand cap overrides a helix mark"},
        {"ceeeggggggc", 0, "CCCCHHHHHHH", "a helix residue ends the strand walk adding nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assignFromMeasures(c.kinds, c.partnerSides), c.codes) << c.kinds << ": " << c.why;
    }
}

TEST(PSEAList, RecordsNeighboursAndErrors) {
    Residu header;
    Residu* r = new_residu();
    header.next = r;
    r->num = 1;
    PSEAAtom c;
    c.name = "C";
    c.x = 1.0f;
    PSEAAtom o;
    o.name = "O";
    o.x = 3.0f;
    EXPECT_EQ(put_atom_in_res(&c, r)->name, "C");
    put_atom_in_res(&o, r);
    set_residue_geocenter(r);
    // The centre of the atoms at x = 1 and x = 3 is 2, and both lie 1 away from it.
    EXPECT_EQ(r->x, 2.0f);
    EXPECT_EQ(get_dist_max_from_geocenter(r), 1.0f);

    Residu* s = new_residu();
    r->next = s;
    s->prev = r;
    PSEAAtom n;
    n.name = "N";
    n.x = 2.5f;
    put_atom_in_res(&n, s);
    // Measured from the C of this residue at x = 1 to the N of the next one at x = 2.5, so the two
    // residues had to be linked first.
    EXPECT_EQ(get_distNC(r), 1.5f);
    EXPECT_EQ(get_distNC(s), 0.0f);  // no next residue
    // The header holds no atoms, and -1 reports that there is no distance to give.
    EXPECT_EQ(get_dist_max_from_geocenter(&header), -1.0f);
    // The header is a local variable and outlives the call; r and s belong to the emptied list and
    // are not used again.
    libere(&header);
    EXPECT_EQ(header.next, nullptr);

    // Ten residues within 5 Å of one: the tenth neighbour is refused.
    PseaChain crowd(11);
    for (Residu* q = crowd.header()->next; q; q = q->next) set_residue_geocenter(q);
    try {
        set_residue_neighbours(nth(crowd, 0), crowd.header()->next);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), " *error* set_residue_neighbours:: trop de voisins");
        EXPECT_EQ(e.status(), 4);
    }
    PseaChain few(5);
    for (Residu* q = few.header()->next; q; q = q->next) set_residue_geocenter(q);
    // Five residues give four neighbours, so the residue itself is not counted.
    EXPECT_EQ(set_residue_neighbours(nth(few, 0), few.header()->next), 4);

    // setCoord needs a residue with an atom for every coordinate.
    std::vector<double> xyz(3 * 6, 0.0);
    // Six coordinates are offered to a chain of five residues, so the last has no atom to go to.
    EXPECT_THROW(setCoord(few.header(), xyz.data(), 6), FatalError);
}

TEST(PSEAAssignment, AgreesWithDsspOnRealChains) {
    // Cα cuts of theseus-examples chains and mkdssp's codes for them, made by
    // tests/data/structure/periph/make_psea_fixtures.py. DSSP's H is helix, E
    // strand, everything else coil.
    const std::string dir = std::string(TESSARIN_TEST_DATA) + "/structure/periph/";
    std::ifstream reference(dir + "dssp_reference.txt");
    ASSERT_TRUE(reference) << dir;
    int total = 0, agree = 0, helix = 0, helixFound = 0, strand = 0, strandFound = 0, chains = 0;
    std::string name, dssp;
    while (reference >> name >> dssp) {
        SCOPED_TRACE(name);
        ++chains;
        SimPDB pdb(dir + name + "_ca.pdb");
        // Must hold before the comparison loop, which indexes dssp with positions taken from
        // codes.
        ASSERT_EQ(pdb.getNumResidue(), static_cast<int>(dssp.size()));
        PseaChain chain(pdb.getNumResidue());
        // Captured only to keep the messages out of the test output. Both streams are released
        // before this test prints its own summary, which would otherwise be swallowed.
        CaptureStdout();
        CaptureStderr();
        const std::string codes = chain.assign(pdb.getCAlpha());
        GetCapturedStderr();
        GetCapturedStdout();
        int chainAgree = 0;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // DSSP distinguishes more states than this assignment does; whatever is not H or E
            // counts as coil.
            const char d = dssp[i] == 'H' ? 'H' : dssp[i] == 'E' ? 'E' : 'C';
            chainAgree += codes[i] == d;
            if (d == 'H') {
                ++helix;
                helixFound += codes[i] == 'H';
            }
            if (d == 'E') {
                ++strand;
                strandFound += codes[i] == 'E';
            }
        }
        const double q3 = static_cast<double>(chainAgree) / codes.size();
        std::cout << name << ": " << chainAgree << "/" << codes.size() << " residues agree (" << q3 << ")\n";
        EXPECT_GT(q3, 0.72);
        total += static_cast<int>(codes.size());
        agree += chainAgree;
    }
    // Catches a reference file that is empty or cut short, which would otherwise make the totals
    // below meaningless or divide zero by zero.
    ASSERT_EQ(chains, 3);
    std::cout << "all: " << agree << "/" << total << " agree; DSSP helix found " << helixFound << "/"
              << helix << ", strand found " << strandFound << "/" << strand << "\n";
    EXPECT_GT(static_cast<double>(agree) / total, 0.8);
    // Helix and strand figures are divided by the DSSP counts, so they show how much was found.
    // Residues marked in excess do not lower them, but they do lower the overall agreement.
    EXPECT_GT(static_cast<double>(helixFound) / helix, 0.9);
    EXPECT_GT(static_cast<double>(strandFound) / strand, 0.75);
}
