// The pairwise contact-class potential (settings, tables allocated when
// loaded, codes shared over the tables, the ESP triple list, the
// strand-pair lookup and its contact rules) and the pairing analysis of the
// pairwise DOPE term that fills its tables.
#include "potentials/dope/ScoringByDopePW.h"

#include "BackboneFixtures.h"
#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using dopetest::flat;
using dopetest::record;

struct Potential {
    dopetest::ScratchDir dir;
    DopePW pw;
    std::string log;

    Potential(const std::string& settings) {
        std::ostringstream err;
        pw.Init(dir.write("pw.cfg", settings), err);
        log = err.str();
    }
};

TEST(DopePW, SettingsTablesAndTripleList) {
    dopetest::ScratchDir d;
    const std::string ap = d.write("ap.par", flat("VAL", "CA", "ALA", "N", -2.0) + flat("ALA", "CB", "ALA", "CA", 1.0));
    const std::string p = d.write("p.par", flat("GLY", "O", "VAL", "CA", -1.0));
    std::string rows = "5 1 2\n7 0 3 9\n9 9\n";
    for (int k = 3; k < 20; ++k) rows += "0 0 0\n";
    const std::string esp = d.write("esp.txt", rows);
    Potential s("PW_0EEap_ncont_Energy parameter file = " + ap + "\nPW_0EEp_ncont_Energy parameter file = " + p +
                "\nPW_0EEp_ncont_Energy coefficient = 0.5\nPW_2A_ncont_Energy steric_only = yes\n"
                "ESP file = " +
                esp + "\nDistance cutoff = 12\nAdd backbone atoms = no\nMinimum chain distance = 3\n");
    const DopePW& pw = s.pw;
    EXPECT_EQ(s.log.substr(0, s.log.find('\n')), "DopePW::ReadConfigFile(" + s.dir.path() + "/pw.cfg)");
    // Only the named tables take memory; codes in order of first appearance over them.
    for (int t = 0; t < DopePW::kTables; ++t)
        EXPECT_EQ(pw.IsLoaded(t), t == DopePW::PW_0EEap_ncont || t == DopePW::PW_0EEp_ncont) << t;
    EXPECT_EQ(pw.GetResidueCode("VAL"), 0);
    EXPECT_EQ(pw.GetResidueCode("ALA"), 1);
    EXPECT_EQ(pw.GetResidueCode("GLY"), 2);
    EXPECT_EQ(pw.GetAtomCode("CA"), 0);
    EXPECT_EQ(pw.GetAtomCode("O"), 3);
    EXPECT_EQ(pw.coefficient[DopePW::PW_0EEp_ncont], 0.5);
    EXPECT_TRUE(pw.steric_only[DopePW::PW_2A_ncont]);
    EXPECT_EQ(pw.dist_cutoff, 12.0);
    EXPECT_FALSE(pw.add_backbone);
    EXPECT_EQ(pw.min_chain_dist, 3);
    // Keys the file leaves unset keep the values the sibling terms use.
    EXPECT_EQ(pw.Penalty_coeff, 0.0);
    EXPECT_EQ(pw.Burial_sphere_rad, 7.0);
    EXPECT_EQ(pw.dist_cutoff_ncont, 30.0);
    EXPECT_EQ(pw.secseq, std::string(449, 'E'));
    // Rows in file order from A on, three tokens a row whatever the lines.
    EXPECT_EQ(pw.ESP_energy.at('A', 0), 5);
    EXPECT_EQ(pw.ESP_energy.at('A', 2), 2);
    EXPECT_EQ(pw.ESP_energy.at('R', 2), 3);
    EXPECT_EQ(pw.ESP_energy.at('N', 1), 9);
    EXPECT_EQ(s.log.find("warning"), std::string::npos) << s.log;

    // Nothing loaded: no table memory, a constructed potential with its defaults.
    DopePW fresh;
    EXPECT_LT(fresh.MemoryBytes(), 20000u);
    EXPECT_EQ(fresh.n_bins, 30);
    EXPECT_EQ(fresh.max_atom_code, 7);
    EXPECT_EQ(fresh.max_chain_dist, 10000);
}

// Twelve residues analysed by hand: segments 0-5 and 6-11, all pairs
// antiparallel; the antiparallel table holds ALA CA-CA falling from -1 (bin 0)
// by 0.1 a bin and ALA N-N +2, the parallel table ALA CA-CA -3.
Potential& rulesPotential() {
    static dopetest::ScratchDir d;
    static Potential p(
        "PW_0EEap_ncont_Energy parameter file = " +
        d.write("ap.par", record("ALA", "CA", "ALA", "CA", [](int b) { return -1.0 - 0.1 * b; }) +
                              flat("ALA", "N", "ALA", "N", 2.0)) +
        "\nPW_0EEp_ncont_Energy parameter file = " + d.write("p.par", flat("ALA", "CA", "ALA", "CA", -3.0)) +
        "\nPW_0EEap_ncont_Energy coefficient = 0.5\nPW_0EEp_ncont_Energy coefficient = 0.25\n");
    DopePW& pw = p.pw;
    pw.resizeAnalysis(12);
    for (int k = 0; k < 12; ++k) pw.continuity_vec[k] = k < 6 ? 0 : 1;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) pw.pap_vec.set(i, j, 2);
    return p;
}

double lookup(const DopePW& pw, const char* atom, int s0, int s1, double d, std::string* said = nullptr) {
    std::ostringstream log;
    const double e = pw.DOPEenergy("ALA", s0, atom, "ALA", s1, atom, d, 1, 1, 12, log);
    if (said) *said = log.str();
    return e;
}

TEST(DopePW, StrandPairLookup) {
    DopePW& pw = rulesPotential().pw;
    // Below one and a half bins: the clash value, even in one segment.
    EXPECT_EQ(lookup(pw, "CA", 1, 2, 0.7), 10.0);
    EXPECT_EQ(pw.DOPEenergy("ALA", 1, "CA", "ALA", 8, "CA", 0.74, 0, 0, 12), 10.0);
    EXPECT_EQ(lookup(pw, "CA", 1, 2, 3.0), 0.0);                                   // one segment
    EXPECT_EQ(pw.DOPEenergy("ALA", 1, "CA", "ALA", 8, "CA", 3.0, 1, 0, 12), 0.0);  // not both strand
    EXPECT_EQ(lookup(pw, "CA", 1, 8, 15.0), 0.0);
    EXPECT_EQ(pw.DOPEenergy("ARG", 1, "CA", "ALA", 8, "CA", 3.0, 1, 1, 12), 0.0);  // a name no table gave
    EXPECT_EQ(lookup(pw, "CA", 1, 12, 3.0), 0.0);                                  // past the analysed chain
    // Repulsion counts up to 6 Å.
    EXPECT_EQ(lookup(pw, "N", 1, 8, 6.0), 2.0);
    EXPECT_EQ(lookup(pw, "N", 1, 8, 6.01), 0.0);
    // Antiparallel attraction: four apart it needs no contact (bin 5 at 2.75 Å: -1.5, scaled by 0.5).
    EXPECT_NEAR(lookup(pw, "CA", 4, 8, 2.75), -0.75, 1e-12);
    EXPECT_EQ(lookup(pw, "CA", 2, 8, 2.75), 0.0);
    pw.ON_hbond_vec.set(2, 8, 1);
    EXPECT_NEAR(lookup(pw, "CA", 2, 8, 2.75), -0.75, 1e-12);
    pw.ON_hbond_vec.set(2, 8, 0);
    pw.NO_hbond_vec.set(3, 7, 1);  // (s0 + 1, s1 - 1) and (s0 - 1, s1 + 1)
    EXPECT_EQ(lookup(pw, "CA", 2, 8, 2.75), 0.0);
    pw.ON_hbond_vec.set(1, 9, 1);
    EXPECT_NEAR(lookup(pw, "CA", 2, 8, 2.75), -0.75, 1e-12);
    // From 14.75 Å the last bin fades toward 0: x = 29.3.
    EXPECT_NEAR(lookup(pw, "CA", 1, 9, 14.9), 0.7 * -3.9 * 0.5, 1e-12);

    // Parallel: two apart never attracts; a contact keeps the attraction, scaled by 0.25.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            pw.pap_vec.set(i, j, 1);
            pw.ON_hbond_vec.set(i, j, 0);
            pw.NO_hbond_vec.set(i, j, 0);
        }
    EXPECT_EQ(lookup(pw, "CA", 4, 7, 3.0), 0.0);
    pw.ON_hbond_vec.set(3, 7, 1);  // ON(s0 - 1, s1)
    EXPECT_EQ(lookup(pw, "CA", 4, 7, 3.0), -0.75);
    EXPECT_EQ(lookup(pw, "CA", 5, 6, 3.0), 0.0);  // chain neighbours
    EXPECT_EQ(lookup(pw, "CA", 0, 7, 3.0), 0.0);  // at the chain start
    // Three apart both marked "A": dropped.
    pw.secseq[4] = pw.secseq[7] = 'A';
    EXPECT_EQ(lookup(pw, "CA", 4, 7, 3.0), 0.0);
    pw.secseq[4] = 'E';
    EXPECT_EQ(lookup(pw, "CA", 4, 7, 3.0), -0.75);
    // An O-N contact seen from one side only keeps it too.
    pw.ON_hbond_vec.set(3, 7, 0);
    pw.NO_hbond_vec.set(4, 9, 1);
    EXPECT_EQ(lookup(pw, "CA", 4, 9, 3.0), -0.75);

    // Unpaired strand residues: 0 and a note.
    pw.pap_vec.set(4, 9, 0);
    std::string said;
    EXPECT_EQ(lookup(pw, "CA", 4, 9, 3.0, &said), 0.0);
    EXPECT_EQ(said, "Not found pap. ");
}

TEST(ScoringByDopePW, PairingAnalysis) {
    using backbonefixtures::twoStrands;
    ScoringByDopePW term;
    std::vector<RESIDUE> hairpin = twoStrands(true);
    term.CalculateBurial("", "EEEEECCEEE", hairpin);  // coil past the end of the string
    const DopePW& pw = term.dopePW;
    EXPECT_EQ(pw.continuity_vec, std::vector<int>({0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3}));
    EXPECT_EQ(pw.pap_vec.at(0, 11), 2);
    EXPECT_EQ(pw.pap_vec.at(0, 4), 1);
    EXPECT_EQ(pw.pap_vec.at(3, 3), 0);  // a residue and itself are not min_CB_CB_dist apart
    // Across the hairpin's bonded pairs O and N lie 3.17 Å apart.
    EXPECT_EQ(pw.ON_hbond_vec.at(0, 11), 1);
    EXPECT_EQ(pw.NO_hbond_vec.at(11, 0), 1);
    EXPECT_EQ(pw.ON_hbond_vec.at(11, 0), 1);
    EXPECT_EQ(pw.ON_hbond_vec.at(1, 10), 0);
    // Cβ across the sheet plane: orientation class 0.
    EXPECT_EQ(pw.dope_vec.at(0, 11), 0);

    // Cβ vectors pointing at each other (class 2); a glycine partner; an O-N
    // distance of exactly 3.2 Å; perpendicular C-N vectors.
    auto res = [](const char* name, double x, double cbx, double cy) {
        return dopetest::residue(
            name, 0, {{"CA", x, 0, 0}, {"CB", x + cbx, 0, 0}, {"N", x, -1, 0}, {"C", x, cy, 0}, {"O", x + 1, 3, 0}});
    };
    std::vector<RESIDUE> prot = {res("ALA", 0, 1.5, 1), res("VAL", 5, -1.5, 1), res("GLY", 9, 0, 1),
                                 res("LEU", 20, 1.5, -1)};
    prot[3].deleteAtom("N");
    prot[3].addAtom(makeAtom("N", 1.0, 6.2, 0));  // 3.2 Å from residue 0's O
    term.CalculateBurial("", "", prot);
    EXPECT_EQ(pw.dope_vec.at(0, 1), 2);
    EXPECT_EQ(pw.dope_vec.at(0, 2), 0);
    EXPECT_EQ(pw.ON_hbond_vec.at(0, 3), 0);
    EXPECT_EQ(pw.pap_vec.at(0, 1), 1);
    EXPECT_EQ(term.mBurialPenalty, 0.0);
}

}  // namespace
