// DopeBack: the atom coding, the interaction classes, where each basin
// table record goes, the pair lookup, the settings, and the term's sum
// against ten passes (one per class) worked in the test from PairEnergy.
#include "potentials/dope/ScoringByDOPEBack.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

namespace {

using dopetest::residue;

// One basin table record: six header fields, then bins 0..n-1 from value(b).
template <class Value>
std::string backRecord(const std::string& r1, const std::string& a1, int b1, const std::string& r2,
                       const std::string& a2, int b2, Value value, int nBins = 30) {
    std::ostringstream out;
    out.precision(17);
    out << r1 << " " << a1 << " " << b1 << " " << r2 << " " << a2 << " " << b2;
    for (int b = 0; b < nBins; ++b) out << " " << value(b);
    out << "\n";
    return out.str();
}
std::string flatBack(const std::string& r1, const std::string& a1, int b1, const std::string& r2,
                     const std::string& a2, int b2, double v, int nBins = 30) {
    return backRecord(r1, a1, b1, r2, a2, b2, [v](int) { return v; }, nBins);
}

// A potential initialised from settings text and the four files' texts
// (an empty text: no file named).
struct Back {
    dopetest::ScratchDir dir;
    DopeBack potential;
    std::string log;

    Back(const std::string& settings, const std::string files[4]) {
        static const char* keys[] = {"Sheet-Sheet", "Sheet-Helix", "Helix-Helix", "Other"};
        std::string cfg = settings;
        for (int k = 0; k < 4; ++k)
            if (!files[k].empty())
                cfg += std::string(keys[k]) + " parameter file=" + dir.write("g" + std::to_string(k), files[k]) + "\n";
        const std::string path = dir.write("back.cfg", cfg);
        std::ostringstream out;
        potential.Init(path, out);
        log = out.str();
    }
};

TEST(DopeBack, AtomCoding) {
    DopeBackAtomCoding defaults;
    DopeBackAtomCoding all;
    all.add_hydrogens = all.add_centroids = true;
    all.add_only_CB = false;
    DopeBackAtomCoding noBackbone = all;
    noBackbone.add_backbone = false;
    DopeBackAtomCoding noSide = all;
    noSide.add_side_chains = false;
    const int ALA = 0, ARG = 1, GLY = 7, LEU = 10, PRO = 14, TRP = 17, TYR = 18, VAL = 19;
    struct Case {
        const DopeBackAtomCoding* coding;
        int aa;
        const char* atom;
        int code;
    } cases[] = {
        {&defaults, ALA, "N", 0}, {&defaults, ALA, "CA", 1}, {&defaults, ALA, "C", 2}, {&defaults, ALA, "O", 3},
        {&defaults, ALA, "CB", 6}, {&defaults, GLY, "CB", -1}, {&defaults, ALA, "HN", -1}, {&defaults, ALA, "CM", -1},
        {&defaults, LEU, "CG", -1},  // Cβ only by default
        {&defaults, ALA, "SG", -1},  // the assembler's side-chain centre
        {&all, ALA, "HN", 5}, {&all, ALA, "H", 5}, {&all, PRO, "HN", -1}, {&all, ALA, "CM", 4}, {&all, ALA, "MC", 4},
        {&all, GLY, "CM", -1}, {&all, ARG, "NH2", 11}, {&all, ARG, "NH", 11}, {&all, LEU, "CD", 8},
        {&all, TRP, "CH2", 15}, {&all, TYR, "OH", 11}, {&all, VAL, "CG", 7}, {&all, ALA, "CG", -1},
        {&all, GLY, "CG", -1}, {&all, -1, "CG", -1}, {&all, -1, "CB", 6}, {&all, LEU, "XX", -1},
        {&noBackbone, ALA, "CA", -1}, {&noBackbone, ALA, "CB", 6}, {&noSide, ALA, "CB", -1}, {&noSide, ALA, "HN", 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.coding->code(c.aa, c.atom), c.code) << c.aa << " " << c.atom;
}

TEST(DopeBack, InteractionClassesOfEveryBasinPair) {
    // The class table: basins -> class, and which of the two comes first.
    auto type = [](int b) { return b == 1 ? 'a' : b == 2 ? 'b' : b == 4 ? 'h' : (b == 3 || b == 5 || b == 6) ? 'o' : '-'; };
    struct Rule {
        char first, second;
        int cls;
    } rules[] = {{'a', 'a', 0}, {'a', 'b', 1}, {'b', 'b', 2}, {'a', 'h', 3}, {'b', 'h', 4},
                 {'h', 'h', 5}, {'a', 'o', 6}, {'b', 'o', 7}, {'h', 'o', 8}, {'o', 'o', 9}};
    for (int b0 = -1; b0 <= 7; ++b0)
        for (int b1 = -1; b1 <= 7; ++b1) {
            int cls = -1;
            bool swapped = false;
            for (const Rule& r : rules) {
                if (type(b0) == r.first && type(b1) == r.second) {
                    cls = r.cls;
                } else if (type(b0) == r.second && type(b1) == r.first) {
                    cls = r.cls;
                    swapped = true;
                }
            }
            bool got;
            EXPECT_EQ(DopeBack::InteractionClass(b0, b1, got), cls) << b0 << " " << b1;
            if (cls >= 0) {
                EXPECT_EQ(got, swapped) << b0 << " " << b1;
            }
        }
    const int groups[10] = {0, 0, 0, 1, 1, 2, 3, 3, 3, 3};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(DopeBack::Group(c), groups[c]);
}

TEST(DopeBack, RecordsGoToTheirClassAndOrientation) {
    // Basin codes minus one in PairEnergyFromTable: sheet 0 and 1, helix 3, other 2.
    const std::string files[4] = {
        flatBack("ALA", "CA", 1, "LEU", "CB", 1, 1.0) + flatBack("ALA", "CA", 1, "LEU", "CB", 2, 2.0) +
            flatBack("ALA", "CA", 2, "LEU", "CB", 2, 3.0) +
            flatBack("ALA", "CA", 4, "LEU", "CB", 4, 99.0) +  // stops the file
            flatBack("ALA", "CB", 1, "LEU", "CB", 1, 98.0),
        flatBack("ALA", "CA", 1, "LEU", "CB", 4, 4.0) + flatBack("ALA", "CA", 2, "LEU", "CB", 4, 5.0),
        flatBack("ALA", "CA", 4, "LEU", "CB", 4, 6.0),
        flatBack("ALA", "CA", 1, "LEU", "CB", 3, 7.0) + flatBack("ALA", "CA", 2, "LEU", "CB", 3, 8.0) +
            flatBack("ALA", "CA", 3, "LEU", "CB", 4, 9.0) +   // the helix residue (LEU) first
            flatBack("ALA", "CA", 1, "LEU", "CB", 1, 97.0) +  // second basin does not go with the first: skipped
            flatBack("ALA", "CA", 3, "LEU", "CB", 3, 10.0) +
            flatBack("ALA", "CA", 3, "LEU", "CB", 3, 11.0) +  // a later record replaces the earlier
            flatBack("XAA", "CA", 3, "LEU", "CB", 3, 96.0) +  // no residue code
            flatBack("ALA", "CG", 3, "LEU", "CB", 3, 95.0) +  // no atom code with Cβ only
            flatBack("ALA", "CA", -1, "LEU", "CB", 3, 94.0),  // no basin
    };
    Back b("", files);
    const DopeBack& p = b.potential;
    const int ALA = 0, LEU = 10, CA = 1, CB = 6;
    auto v = [&](int rb1, int rb2, bool leuFirst = false) {
        return leuFirst ? p.PairEnergyFromTable(LEU, rb2 - 1, CB, ALA, rb1 - 1, CA, 5)
                        : p.PairEnergyFromTable(ALA, rb1 - 1, CA, LEU, rb2 - 1, CB, 5);
    };
    EXPECT_EQ(v(1, 1), 1.0);
    EXPECT_EQ(v(1, 2), 2.0);
    EXPECT_EQ(v(1, 2, true), 2.0);  // asked the other way round: the basin-1 residue first
    EXPECT_EQ(v(2, 2), 3.0);
    EXPECT_EQ(v(1, 4), 4.0);
    EXPECT_EQ(v(2, 4, true), 5.0);
    EXPECT_EQ(v(4, 4), 6.0);
    EXPECT_EQ(v(1, 3), 7.0);
    EXPECT_EQ(v(1, 5), 7.0);  // 3, 5 and 6 are the other basins
    EXPECT_EQ(v(2, 6), 8.0);
    EXPECT_EQ(v(3, 4), 9.0);
    EXPECT_EQ(v(6, 4, true), 9.0);
    EXPECT_EQ(v(3, 3), 11.0);
    EXPECT_EQ(v(5, 6), 11.0);
    EXPECT_EQ(p.PairEnergyFromTable(ALA, 0, CB, LEU, 0, CB, 5), 0.0);  // after the stop
    EXPECT_EQ(p.PairEnergyFromTable(LEU, 0, CB, ALA, 0, CA, 5), 0.0);  // a same-basin cell is not mirrored
    EXPECT_EQ(p.PairEnergyFromTable(ALA, 0, CA, LEU, 0, CB, 30), 0.0);
    EXPECT_EQ(p.PairEnergyFromTable(ALA, -1, CA, LEU, 0, CB, 0), 0.0);
    EXPECT_EQ(p.table().cellCount(), 10);  // one array per cell the files filled

    EXPECT_NE(b.log.find("Dope-Back Reading configuration file " + b.dir.path() + "/back.cfg\n"), std::string::npos);
    EXPECT_NE(b.log.find("Dope-Back Loading file " + b.dir.path() + "/g0\nIncorrectly Formatted Sheet-Sheet Input File\n"),
              std::string::npos);
    EXPECT_NE(b.log.find(b.dir.path() + "/g3: warning: 1 record(s) naming a residue outside the twenty amino acids skipped\n"),
              std::string::npos);
    EXPECT_NE(b.log.find(b.dir.path() + "/g3: warning: 1 record(s) whose second basin does not go with the first skipped\n"),
              std::string::npos);
}

TEST(DopeBack, StopsMessagesAndBinCounts) {
    struct Case {
        int group;
        std::string file;
        std::string message;
    } cases[] = {
        {1, flatBack("ALA", "CA", 4, "ALA", "CA", 1, 1.0), "Incorrectly Formatted Sheet-Helix Input File\n"},
        {2, flatBack("ALA", "CA", 1, "ALA", "CA", 1, 1.0), "Incorrectly Formatted Helix-Helix Input File\n"},
        {3, flatBack("ALA", "CA", 4, "ALA", "CA", 3, 1.0), "Incorrectly Formatted Input File\n"},
        {3, flatBack("ALA", "CA", 5, "ALA", "CA", 3, 1.0), "Incorrectly Formatted Input File\n"},
    };
    for (const Case& c : cases) {
        std::string files[4];
        files[c.group] = c.file;
        Back b("", files);
        EXPECT_NE(b.log.find(c.message), std::string::npos) << b.log;
    }
    std::string files[4];

    // Twenty bins: records are 26 fields, the table ends at 10.25 Å.
    files[0] = backRecord("ALA", "CA", 1, "ALA", "CA", 1, [](int b) { return b + 1.0; }, 20);
    Back twenty("Number of bins=20\n", files);
    EXPECT_EQ(twenty.potential.n_bins, 20);
    EXPECT_EQ(twenty.potential.PairEnergy("ALA", 1, "CA", "ALA", 1, "CA", 5, 9.75, 0), 20.0);
    EXPECT_EQ(twenty.potential.PairEnergy("ALA", 1, "CA", "ALA", 1, "CA", 5, 10.25, 0), 0.0);

    // A bin count far beyond what the file holds allocates nothing for it.
    Back huge("Number of bins=2000000000\n", files);
    EXPECT_NE(huge.log.find("g0:1: warning: truncated record: expected 6 header fields and 2000000000 values, found 6 "
                            "fields and 20 values; its pair energies are 0\n"),
              std::string::npos);

    // No bins: no table is read, every energy is 0.
    Back none("Number of bins=0\n", files);
    EXPECT_NE(none.log.find("back.cfg: warning: Number of bins is 0; no basin table is read"), std::string::npos);
    EXPECT_EQ(none.potential.PairEnergy("ALA", 1, "CA", "ALA", 1, "CA", 5, 3.0, 0), 0.0);
    EXPECT_EQ(none.log.find("Loading"), std::string::npos);

    // A group whose factor is 0 leaves its file unread.
    Back off("Sheet-Sheet coefficient=0\n", files);
    EXPECT_EQ(off.log.find("Dope-Back Loading file " + off.dir.path() + "/g0"), std::string::npos);
    EXPECT_EQ(off.potential.PairEnergy("ALA", 1, "CA", "ALA", 1, "CA", 5, 3.0, 0), 0.0);
}

// A basin file that falls short of its records is the file missing: its
// classes read 0 (what it stored before the damage is taken back), the
// other files load as they do, and one warning names file and line.
// A basin file left at its empty default says so and why; a name the
// settings gave is not qualified.
TEST(DopeBack, FailedLoadSaysWhereItsNameCameFrom) {
    dopetest::ScratchDir dir;
    DopeBack absent;
    std::ostringstream absentLog;
    absent.Init(dir.path() + "/absent.cfg", absentLog);
    EXPECT_NE(absentLog.str().find("Dope-Back Loading file \"\" (the default, since " + dir.path() +
                                   "/absent.cfg was not read) failed!\n"),
              std::string::npos)
        << absentLog.str();
    DopeBack named;
    std::ostringstream namedLog;
    named.Init(dir.write("b.cfg", "Sheet-Sheet parameter file=" + dir.path() + "/none.par\n"), namedLog);
    EXPECT_NE(namedLog.str().find("Dope-Back Loading file " + dir.path() + "/none.par failed!\n"), std::string::npos)
        << namedLog.str();
    EXPECT_NE(namedLog.str().find("Dope-Back Loading file \"\" (the default, since " + dir.path() +
                                  "/b.cfg sets no Other parameter file) failed!\n"),
              std::string::npos)
        << namedLog.str();
}

TEST(DopeBack, DamagedBasinFileReadsAsMissing) {
    const std::string sheet = flatBack("ALA", "CA", 1, "ALA", "CA", 1, 1.5) + flatBack("ALA", "CB", 1, "LEU", "CB", 2, 2.5);
    struct Case {
        const char* what;
        std::string text;
        const char* warning;  // after the folder
    };
    const Case cases[] = {
        {"empty", "", "/g0: warning: holds no records"},
        {"truncated", sheet + "ALA CA 1 ALA\n",
         "/g0:3: warning: truncated record: expected 6 header fields and 30 values, found 4 fields and 0 values"},
        {"text for a basin", sheet + "ALA CA one ALA CA 1 0.5\n", "/g0:3: warning: \"one\" is not a number"},
        {"text for a value", sheet + "ALA CA 1 ALA CA 1 0.5 #\n", "/g0:3: warning: \"#\" is not a number"},
        {"cut inside the last value", sheet.substr(0, sheet.size() - 2),
         "/g0:2: warning: no line end after the last value \"2.\": the file may be cut short"},
    };
    const std::string other = flatBack("ALA", "CA", 1, "ALA", "CA", 3, 4.0);
    for (const Case& c : cases) {
        std::string files[4] = {c.text, "", "", other};
        if (c.text.empty()) files[0] = " ";  // named, and holding nothing but a blank
        Back b("", files);
        EXPECT_NE(b.log.find("Dope-Back Loading file " + b.dir.path() + "/g0\n" + b.dir.path() + c.warning +
                             "; its pair energies are 0\n"),
                  std::string::npos)
            << c.what << "\n" << b.log;
        EXPECT_EQ(b.potential.PairEnergy("ALA", 1, "CA", "ALA", 1, "CA", 5, 3.0, 0), 0.0) << c.what;
        EXPECT_EQ(b.potential.PairEnergy("ALA", 1, "CB", "LEU", 2, "CB", 5, 3.0, 1), 0.0) << c.what;
        EXPECT_EQ(b.potential.PairEnergy("ALA", 1, "CA", "ALA", 3, "CA", 5, 3.0, 6), 4.0) << c.what;
        EXPECT_EQ(b.potential.table().cellCount(), 1) << c.what;
    }
}

TEST(DopeBack, PairLookupAcrossDistancesClassesAndChainWindow) {
    std::string files[4];
    auto value = [](int b) { return 1.0 + b * b * 0.01; };
    files[3] = backRecord("ALA", "CA", 1, "GLY", "N", 3, value);
    Back b("Minimum chain distance=2\nMaximum chain distance=9\n", files);
    const DopeBack& p = b.potential;
    auto e = [&](double d, int cd = 3) { return p.PairEnergy("ALA", 1, "CA", "GLY", 3, "N", cd, d, 6); };
    EXPECT_EQ(e(0.5), value(0));
    EXPECT_EQ(e(0.74), value(0));
    EXPECT_EQ(e(0.75), value(1));
    EXPECT_NEAR(e(1.0), 0.5 * value(1) + 0.5 * value(2), 1e-15);
    EXPECT_NEAR(e(14.75), value(29), 1e-15);
    EXPECT_NEAR(e(15.0), 0.5 * value(29), 1e-15);  // from bin 29 toward 0
    EXPECT_EQ(e(15.25), 0.0);
    EXPECT_EQ(e(40.0), 0.0);
    EXPECT_EQ(e(NAN), 0.0);
    EXPECT_EQ(e(3.0, 1), 0.0);   // below the chain window
    EXPECT_EQ(e(3.0, 10), 0.0);  // above it
    // Class 6 in either order, and only class 6.
    EXPECT_EQ(p.PairEnergy("GLY", 3, "N", "ALA", 1, "CA", 3, 0.5, 6), value(0));
    EXPECT_EQ(p.PairEnergy("ALA", 1, "CA", "GLY", 3, "N", 3, 0.5, 0), 0.0);
    EXPECT_EQ(p.PairEnergy("ALA", 1, "CA", "GLY", 3, "N", 3, 0.5, 9), 0.0);
    for (int bad : {0, 7, -1}) {
        for (int cls = 0; cls < 10; ++cls) {
            EXPECT_EQ(p.PairEnergy("ALA", bad, "CA", "GLY", 3, "N", 3, 0.5, cls), 0.0);
            EXPECT_EQ(p.PairEnergy("ALA", 1, "CA", "GLY", bad, "N", 3, 0.5, cls), 0.0);
        }
    }
    // Unknown names.
    EXPECT_EQ(p.PairEnergy("ala", 1, "CA", "GLY", 3, "N", 3, 0.5, 6), 0.0);
    EXPECT_EQ(p.PairEnergy("ALA", 1, "CX", "GLY", 3, "N", 3, 0.5, 6), 0.0);
}

TEST(DopeBack, SettingsAreReadAsWrittenAgainstTheEqualsSign) {
    std::string files[4];
    Back b("Add bonded atoms=2\nAdd hydrogen atoms=yes\nAdd beta-carbons only= yes\nAdd backbone atoms =no\n"
           "Energy coefficient=0.5\nOther coefficient=2.5\n# Sheet-Sheet coefficient=0\nMinimum chain distance=3x\n"
           "Maximum chain distance=40\n",
           files);
    const DopeBack& p = b.potential;
    EXPECT_TRUE(p.add_bonded);
    EXPECT_TRUE(p.add_hydrogens);
    EXPECT_FALSE(p.add_only_CB);  // a blank after "=": not "yes"
    EXPECT_TRUE(p.add_backbone);  // a blank before "=": no key
    EXPECT_EQ(p.energy_coeff, 0.5);
    EXPECT_EQ(p.interaction_coeff[3], 2.5);
    EXPECT_EQ(p.interaction_coeff[0], 1.0);
    EXPECT_EQ(p.min_chain_dist, 3);
    EXPECT_EQ(p.max_chain_dist, 40);
    EXPECT_EQ(p.n_bins, 30);
    EXPECT_EQ(p.dist_cutoff, 15.0);
}

// Seven residues: helix (4), sheet (1 and 2) and other (3, 6) basins, one
// residue whose C the assembler could not place, a glycine with its nameless slot far away, and a last residue out
// of 25 Å reach of the first by its Cα but not by its Cβ.
std::vector<RESIDUE> sevenResidues() {
    std::vector<RESIDUE> r = {
        residue("ALA", 0, {{"CA", 0, 0, 0}, {"CB", -0.5, -1.4, 0.3}, {"C", 1.3, 0.4, 0.6}, {"O", 1.4, 0.9, 1.7}, {"N", -1.0, 0.8, -0.6}}),
        residue("SER", 1, {{"CA", 3.8, 0, 0.2}, {"CB", 4.1, -1.3, 1.0}, {"C", 4.9, 0.9, -0.3}, {"O", 5.1, 1.1, -1.5}, {"N", 2.5, 0.3, 0.4}, {"SG", 4.6, -2.2, 1.9}}),
        residue("GLY", 2, {{"CA", 5.9, 3.4, 0.1}, {"", 300, 0, 0}, {"C", 4.9, 4.6, 0.4}, {"O", 5.2, 5.7, 0.0}, {"N", 6.1, 2.1, -0.2}}),
        residue("LEU", 3, {{"CA", 3.6, 6.5, 0.6}, {"CB", 3.7, 7.3, 1.9}, {"C", 2.3, 5.9, 1.0}, {"O", 1.4, 6.6, 1.4}, {"N", 3.9, 5.3, -0.1}, {"HN", 4.2, 4.5, 0.2}}),
        residue("ALA", 4, {{"CA", 0.3, 4.2, 1.3}, {"CB", -0.6, 4.8, 2.4}, {"O", -1.3, 2.4, 1.0}, {"N", 1.5, 4.8, 0.7}}),
        residue("LEU", 5, {{"CA", 1.0, 8.0, 4.0}, {"CB", 0.2, 9.0, 4.6}, {"C", 2.2, 8.4, 4.8}, {"N", 0.9, 6.6, 4.3}}),
        residue("LEU", 6, {{"CA", 25.5, 0.5, 0.0}, {"CB", 24.2, 0.2, 0.0}, {"C", 26.0, 1.0, 1.0}, {"N", 27.0, 1.0, 0.0}}),
    };
    const int basins[] = {4, 1, 2, 3, 4, 6, 1};
    for (std::size_t i = 0; i < r.size(); ++i) r[i].ramaBasin = basins[i];
    return r;
}

// The term's energy as the ten passes compute it: every class over every
// residue pair, every atom pair of a pair through PairEnergy; the pairs
// (i, j) added up column by column (j), as the term does.
double tenPasses(const DopeBack& p, const std::vector<RESIDUE>& prot, bool addBonded) {
    double INT[10];
    for (int cls = 0; cls < 10; ++cls) {
        double sum = 0.0;
        for (std::size_t j = 0; j < prot.size(); ++j) {
            double column = 0.0;
            for (std::size_t i = 0; i < j; ++i) {
                const RESIDUE& r1 = prot[i];
                const RESIDUE& r2 = prot[j];
                const ATOM* c = r2.findAtom("C");
                if (!c || !c->present()) continue;
                double pair = 0.0;
                for (const ATOM& a : r1.arrAtoms) {
                    if (!a.present()) continue;
                    bool stop = false;
                    for (const ATOM& b : r2.arrAtoms) {
                        if (!b.present()) continue;
                        const double d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                        if (d <= 0.0) continue;
                        if (d >= 25.0) {
                            stop = true;
                            break;
                        }
                        const int cd = std::abs(r1.seq - r2.seq);
                        if (addBonded && cd == 1 && (a.name == "C" || a.name == "CA") && (b.name == "N" || b.name == "CA"))
                            continue;
                        pair += p.PairEnergy(r1.name, r1.ramaBasin, a.name, r2.name, r2.ramaBasin, b.name, cd, d, cls);
                    }
                    if (stop) break;
                }
                column += pair;
            }
            sum += column;
        }
        INT[cls] = sum * p.energy_coeff;
    }
    const double* k = p.interaction_coeff;
    const double A = k[0] != 0 ? INT[0] + INT[1] + INT[2] : 0.0;
    const double B = k[1] != 0 ? INT[3] + INT[4] : 0.0;
    const double C = k[2] != 0 ? INT[5] : 0.0;
    const double D = k[3] != 0 ? INT[6] + INT[7] + INT[8] + INT[9] : 0.0;
    return C * k[2] + (A * k[0] + B * k[1]) + D * k[3];
}

// Every (residue, atom) kind of the fixture against every other, in every
// class, with values that differ by kind, class and bin.
std::string fixtureFiles(int group) {
    const char* residues[] = {"ALA", "SER", "GLY", "LEU"};
    const char* atoms[] = {"N", "CA", "C", "O", "CB", "HN"};
    const int pairs[4][4][2] = {{{1, 1}, {1, 2}, {2, 2}}, {{1, 4}, {2, 4}}, {{4, 4}}, {{1, 3}, {2, 3}, {3, 3}, {3, 4}}};
    const int count[4] = {3, 2, 1, 4};
    std::string text;
    int n = 0;
    for (int k = 0; k < count[group]; ++k)
        for (const char* r1 : residues)
            for (const char* a1 : atoms)
                for (const char* r2 : residues)
                    for (const char* a2 : atoms) {
                        const double h = 0.37 * ++n + 1.3 * group + 0.11 * k;
                        text += backRecord(r1, a1, pairs[group][k][0], r2, a2, pairs[group][k][1],
                                           [h](int b) { return 2.0 * std::cos(0.6 * b + h) - 0.3 + 0.01 * b; });
                    }
    return text;
}

struct BackTerm {
    dopetest::ScratchDir dir;
    ScoringByDOPEBack term;
    std::string log;

    explicit BackTerm(const std::string& settings) {
        std::string cfg = settings;
        const char* keys[] = {"Sheet-Sheet", "Sheet-Helix", "Helix-Helix", "Other"};
        for (int k = 0; k < 4; ++k)
            cfg += std::string(keys[k]) + " parameter file=" + dir.write("g" + std::to_string(k), fixtureFiles(k)) + "\n";
        const std::string path = dir.write("back.cfg", cfg);
        testing::internal::CaptureStderr();
        EXPECT_EQ(term.Init(path), 1);
        log = testing::internal::GetCapturedStderr();
    }
};

TEST(ScoringByDOPEBack, OnePassEqualsTenPasses) {
    const char* settings[] = {
        "",
        "Add bonded atoms=1\nEnergy coefficient=0.7\n",
        "Sheet-Helix coefficient=0\nOther coefficient=1.5\nAdd hydrogen atoms=yes\n",
        "Minimum chain distance=2\nMaximum chain distance=4\nHelix-Helix coefficient=-2\n",
    };
    for (const char* s : settings) {
        BackTerm t(s);
        std::vector<RESIDUE> prot = sevenResidues();
        const double expected = tenPasses(t.term.dope_back, prot, t.term.add_bonded);
        ASSERT_NE(expected, 0.0) << s;
        std::string seq, ss;
        EXPECT_NEAR(t.term.evaluate(seq, ss, prot, 3), expected, 1e-12 * std::fabs(expected)) << s;
        double byClass = 0.0;
        const double* k = t.term.interaction_coeff;
        for (int cls = 0; cls < 10; ++cls)
            if (k[DopeBack::Group(cls)] != 0.0) byClass += k[DopeBack::Group(cls)] * t.term.INTenergy(prot, cls);
        EXPECT_NEAR(byClass, expected, 1e-12 * std::fabs(expected)) << s;
    }
}

TEST(ScoringByDOPEBack, RandomChainsGiveTheTenPassesBitForBit) {
    // Residues of the fixture's kinds scattered over a 45 Å box, some pairs
    // within the tables' 15 Å, some between it and the 25 Å stop, some
    // beyond; random basins; a residue without C or Cα now and then.
    BackTerm t("Add bonded atoms=1\n");
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> box(0.0, 45.0), near(-2.5, 2.5);
    std::uniform_int_distribution<int> kind(0, 3), basin(0, 7);
    const char* names[] = {"ALA", "SER", "GLY", "LEU"};
    int nonZero = 0;
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<RESIDUE> prot;
        const double walk = trial % 3 == 0 ? 45.0 : 3.8;  // scattered, or a compact random walk
        double x = 0, y = 0, z = 0;
        for (int i = 0; i < 40; ++i) {
            if (walk > 40.0) {
                x = box(rng);
                y = box(rng);
                z = box(rng);
            } else {
                x += near(rng) * 1.5;
                y += near(rng) * 1.5;
                z += near(rng) * 1.5;
            }
            std::vector<dopetest::AtomSpec> atoms;
            for (const char* a : {"CA", "CB", "C", "O", "N", "HN"})
                if (!(i % 11 == 3 && std::string(a) == "C") && !(i % 13 == 5 && std::string(a) == "CA"))
                    atoms.push_back({a, x + near(rng), y + near(rng), z + near(rng)});
            prot.push_back(residue(names[kind(rng)], i, atoms));
            prot.back().ramaBasin = basin(rng);
        }
        const double expected = tenPasses(t.term.dope_back, prot, t.term.add_bonded);
        nonZero += expected != 0.0;
        EXPECT_EQ(t.term.evaluate(prot), expected) << trial;
    }
    EXPECT_GT(nonZero, 25);
}

TEST(ScoringByDOPEBack, ResiduePairRules) {
    BackTerm t("Add bonded atoms=1\n");
    EXPECT_NE(t.log.find("interaction_coeff:1;1;1;1\n"), std::string::npos);
    std::vector<RESIDUE> prot = sevenResidues();
    // Residue 4 has no C: nothing pairs with it as the second residue.
    EXPECT_EQ(t.term.calcResidueDOPEBack(prot[0], prot[4], DopeBack::InteractionClass(4, 4)), 0.0);
    // The first atom pair visited (Cα-Cα) is 25 Å or more apart: nothing
    // counts, though the Cβ are closer.
    EXPECT_EQ(t.term.calcResidueDOPEBack(prot[0], prot[6], DopeBack::InteractionClass(4, 1)), 0.0);
    // The four pairs across a peptide bond are left out, the others count;
    // the residue first in the chain gives the C and CA, in either argument
    // order.
    auto withoutBond = [&](const RESIDUE& r1, const RESIDUE& r2, const RESIDUE& earlier, int cls) {
        double sum = 0.0;
        for (const ATOM& x : r1.arrAtoms)
            for (const ATOM& y : r2.arrAtoms) {
                const ATOM& e = &r1 == &earlier ? x : y;
                const ATOM& l = &r1 == &earlier ? y : x;
                if ((e.name == "C" || e.name == "CA") && (l.name == "N" || l.name == "CA")) continue;
                const double d = std::sqrt((x.x - y.x) * (x.x - y.x) + (x.y - y.y) * (x.y - y.y) + (x.z - y.z) * (x.z - y.z));
                sum += t.term.dope_back.PairEnergy(r1.name, r1.ramaBasin, x.name, r2.name, r2.ramaBasin, y.name, 1, d, cls);
            }
        return sum;
    };
    const double forward = withoutBond(prot[0], prot[1], prot[0], 3);
    ASSERT_NE(forward, 0.0);
    EXPECT_NEAR(t.term.calcResidueDOPEBack(prot[0], prot[1], 3), forward, 1e-12);
    EXPECT_EQ(t.term.calcResidueDOPEBack(prot[0], prot[1], 0), 0.0);
    const double backward = withoutBond(prot[4], prot[3], prot[3], 8);
    ASSERT_NE(backward, 0.0);
    EXPECT_NEAR(t.term.calcResidueDOPEBack(prot[4], prot[3], 8), backward, 1e-12);

    // All four factors 0: no file is read and the energy is 0.
    BackTerm off("Sheet-Sheet coefficient=0\nSheet-Helix coefficient=0\nHelix-Helix coefficient=0\nOther coefficient=0\n");
    EXPECT_EQ(off.log.find("Loading"), std::string::npos);
    EXPECT_EQ(off.term.evaluate(prot), 0.0);
}

}  // namespace
