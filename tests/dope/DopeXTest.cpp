// The context-dependent potential: which of the 21 tables a context reads,
// the coefficient on attractive values only, the binning, unmirrored
// records, and the ESP triple list.
#include "potentials/dope/DopeX.h"

#include "DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using dopetest::flat;
using dopetest::record;

// A DopeX whose table t holds the given records (60 values each unless the
// settings say otherwise); tables without records are not named.
struct DopeXFixture {
    dopetest::ScratchDir dir;
    DopeX dopeX;
    std::string log;

    DopeXFixture(const std::map<int, std::string>& tables, const std::string& settings = "",
                 const std::string& esp = "") {
        std::string cfg = settings;
        for (const auto& t : tables) {
            const std::string file = std::string(DopeX::kStems[t.first]) + ".par";
            dir.write(file, t.second);
            cfg += std::string(DopeX::kStems[t.first]) + " parameter file = " + dir.path() + "/" + file + "\n";
        }
        if (!esp.empty()) cfg += "ESP file = " + dir.write("esp.par", esp) + "\n";
        std::ostringstream messages;
        dopeX.Init(dir.write("dope-OD.cfg", cfg), messages);
        log = messages.str();
    }
};

// Table t holds t + 100 in every bin of the pair A CA - R CB.
std::map<int, std::string> everyTableTagged() {
    std::map<int, std::string> tables;
    for (int t = 0; t < DopeX::kTables; ++t) tables[t] = flat("A", "CA", "R", "CB", 100 + t, 60);
    return tables;
}

TEST(DopeX, EachContextReadsItsTable) {
    const DopeXFixture f(everyTableTagged());
    struct Case {
        int cd, od, pap, ss1, ss1_1, ss1_2, ss1_3, ss2;
        int table;  // -1: no table, the pair is 0
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1, 1, 1, -1},
        {0, 1, 1, 0, 0, 0, 0, 0, -1},
        {-4, 1, 1, 0, 0, 0, 0, 0, -1},
        // cd 2 to 4: i, the residues after it up to j - 1, and j.
        {2, 0, 0, 1, 1, 0, 0, 1, DopeX::EECDis2},
        {2, 0, 0, 0, 0, 1, 1, 0, DopeX::HHCDis2},
        {2, 0, 0, 1, 0, 1, 1, 1, DopeX::AllOtherCDis2},
        {3, 2, 1, 1, 1, 1, 0, 1, DopeX::EECDis3},
        {3, 2, 1, 1, 1, 2, 1, 1, DopeX::AllOtherCDis3},
        {3, 0, 0, 0, 0, 0, -1, 0, DopeX::HHCDis3},
        {4, 0, 0, 0, 0, 0, 0, 0, DopeX::HHCDis4},
        {4, 0, 0, 1, 1, 1, 1, 1, DopeX::EECDis4},
        {4, 0, 0, 0, 0, 0, -1, 0, DopeX::AllOtherCDis4},
        {4, 0, 0, 5, 5, 5, 5, 5, DopeX::AllOtherCDis4},
        // cd 5 and more, both strand: pairing picks the group, orientation the table.
        {5, 1, 1, 1, 0, 0, 0, 1, DopeX::EECDgt4p_CABp},
        {7, 2, 1, 1, 2, 2, 2, 1, DopeX::EECDgt4p_CABap},
        {7, 0, 1, 1, 2, 2, 2, 1, DopeX::EECDgt4p_CAB0},
        {9, 1, 2, 1, 1, 1, 1, 1, DopeX::EECDgt4ap_CABp},
        {9, 2, 2, 1, 1, 1, 1, 1, DopeX::EECDgt4ap_CABap},
        {9, 0, 2, 1, 1, 1, 1, 1, DopeX::EECDgt4ap_CAB0},
        {7, 1, 0, 1, 1, 1, 1, 1, -1},  // unpaired strands
        {7, 1, 3, 1, 1, 1, 1, 1, -1},
        // cd 5 and more, not both strand: pairing is not consulted.
        {7, 1, 0, 1, 1, 1, 1, 2, DopeX::AllOtherCDgt4_CABp},
        {7, 2, 2, 0, 1, 1, 1, 1, DopeX::AllOtherCDgt4_CABap},
        {500, 0, 1, 0, 0, 0, 0, 0, DopeX::AllOtherCDgt4_CAB0},
        {7, 3, 0, 0, 0, 0, 0, 0, -1},
        {7, -1, 1, 1, 1, 1, 1, 1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DopeX::TableFor(c.cd, c.od, c.pap, c.ss1, c.ss1_1, c.ss1_2, c.ss1_3, c.ss2), c.table) << c.cd;
        const double e =
            f.dopeX.calcAtomDOPE("A", "CA", "R", "CB", 4.0, c.cd, c.od, c.pap, c.ss1, c.ss1_1, c.ss1_2, c.ss1_3, c.ss2);
        EXPECT_EQ(e, c.table < 0 ? 0.0 : 100.0 + c.table) << "cd " << c.cd << " od " << c.od << " pap " << c.pap;
    }
    // Records are not mirrored: the pair asked the other way round is unknown.
    EXPECT_EQ(f.dopeX.calcAtomDOPE("R", "CB", "A", "CA", 4.0, 2, 0, 0, 1, 1, 1, 1, 1), 0.0);
    EXPECT_EQ(f.dopeX.calcAtomDOPE("A", "CA", "R", "CA", 4.0, 2, 0, 0, 1, 1, 1, 1, 1), 0.0);
}

TEST(DopeX, CoefficientScalesAttractiveValuesOnly) {
    // Bins alternate +2, -2; the EECDis2 coefficient is 0.5.
    DopeXFixture f({{DopeX::EECDis2, record("A", "CB", "A", "CB", [](int b) { return b % 2 ? -2.0 : 2.0; }, 60)}},
                         "EECDis2 coefficient = 0.5\n");
    auto at = [&](double d) { return f.dopeX.calcAtomDOPE("A", "CB", "A", "CB", d, 2, 0, 0, 1, 1, 1, 1, 1); };
    EXPECT_EQ(at(0.6), 2.0);   // bin 0
    EXPECT_EQ(at(0.75), -1.0);  // bin 1
    EXPECT_EQ(at(1.0), 0.5);   // halfway between bin 1 (-1) and bin 2 (2)
    EXPECT_EQ(f.dopeX.DOPEenergy(0, 0, 0, 0, 1, 2, 0, 0, 1, 1, 1, 1, 1), -1.0);
    EXPECT_EQ(f.dopeX.DOPEenergy(0, 0, 0, 0, 2, 2, 0, 0, 1, 1, 1, 1, 1), 2.0);
    EXPECT_EQ(f.dopeX.DOPEenergy(0, 0, 0, 0, 60, 2, 0, 0, 1, 1, 1, 1, 1), 0.0);
    EXPECT_EQ(f.dopeX.DOPEenergy(0, 0, 0, 0, -1, 2, 0, 0, 1, 1, 1, 1, 1), 0.0);
    // A coefficient set after loading holds for every lookup from then on.
    f.dopeX.coefficient[DopeX::EECDis2] = 0.25;
    EXPECT_EQ(at(0.75), -0.5);
    EXPECT_EQ(at(1.0), 0.75);
    EXPECT_EQ(f.dopeX.DOPEenergy(0, 0, 0, 0, 1, 2, 0, 0, 1, 1, 1, 1, 1), -0.5);
}

TEST(DopeX, BinsAndCutoff) {
    // Bin b holds b.
    auto binNumber = [](int b) { return static_cast<double>(b); };
    const DopeXFixture wide({{DopeX::HHCDis3, record("G", "CA", "W", "O", binNumber, 60)}});
    auto at = [](const DopeX& p, double d) { return p.calcAtomDOPE("G", "CA", "W", "O", d, 3, 0, 0, 0, 0, 0, 0, 0); };
    EXPECT_EQ(wide.dopeX.n_bins, 60);
    EXPECT_EQ(wide.dopeX.num_bin, 30);
    EXPECT_EQ(at(wide.dopeX, 0.6), 0.0);              // r = 0.7: bin 0 exactly
    EXPECT_NEAR(at(wide.dopeX, 1.1), 1.7, 1e-12);     // r = 1.7
    EXPECT_NEAR(at(wide.dopeX, 14.99), 29.48, 1e-9);  // between bins 29 and 30 of the 60 stored
    EXPECT_EQ(at(wide.dopeX, 15.0), 0.0);
    EXPECT_EQ(at(wide.dopeX, 0.0), 0.0);

    // "Number of bins" 30: records of 30 values, and the last step blends toward 0.
    const DopeXFixture narrow({{DopeX::HHCDis3, record("G", "CA", "W", "O", binNumber, 30)}}, "Number of bins = 30\n");
    EXPECT_EQ(narrow.dopeX.n_bins, 30);
    EXPECT_NEAR(at(narrow.dopeX, 14.99), (1 - 0.48) * 29, 1e-9);
    // A coarser width: 20 bins across 10 Å.
    const DopeXFixture coarse({{DopeX::HHCDis3, record("G", "CA", "W", "O", binNumber, 20)}},
                              "Number of bins = 20\nDistance cutoff = 10\n");
    EXPECT_NEAR(at(coarse.dopeX, 7.0), 13.5, 1e-12);  // r = 7 / 0.5 - 0.5
    EXPECT_EQ(at(coarse.dopeX, 10.0), 0.0);
}

TEST(DopeX, OnlyNamedTablesAreLoadedAndCodesAreShared) {
    const DopeXFixture f({{DopeX::EECDis2, flat("A", "CA", "A", "CB", 1.0, 60)},
                          {DopeX::AllOtherCDgt4_CAB0, flat("R", "N", "A", "CA", 2.0, 60)}});
    for (int t = 0; t < DopeX::kTables; ++t)
        EXPECT_EQ(f.dopeX.IsLoaded(t), t == DopeX::EECDis2 || t == DopeX::AllOtherCDgt4_CAB0) << DopeX::kStems[t];
    // Codes in order of first appearance over the tables in loading order.
    EXPECT_EQ(f.dopeX.GetResidueCode("A"), 0);
    EXPECT_EQ(f.dopeX.GetResidueCode("R"), 1);
    EXPECT_EQ(f.dopeX.GetAtomCode("CA"), 0);
    EXPECT_EQ(f.dopeX.GetAtomCode("CB"), 1);
    EXPECT_EQ(f.dopeX.GetAtomCode("N"), 2);
    EXPECT_EQ(f.dopeX.GetResidueCode("ALA"), -1);
    EXPECT_EQ(f.dopeX.calcAtomDOPE("R", "N", "A", "CA", 3.0, 6, 0, 0, 2, 2, 2, 2, 2), 2.0);
    EXPECT_EQ(f.dopeX.DOPEenergy(1, 2, 0, 0, 5, 6, 0, 0, 2, 2, 2, 2, 2), 2.0);
    EXPECT_LT(f.dopeX.MemoryBytes(), 100000u);
    EXPECT_NE(f.log.find("DopeX::ReadConfigFile("), std::string::npos);
    EXPECT_NE(f.log.find("DopeX::Init max_atom_code=9 n_bins=60 num_bin=30\n"), std::string::npos);
    EXPECT_NE(f.log.find("start loading esp.par files: \n"), std::string::npos);
}

std::string espRows(int n, int from = 0) {
    std::string text;
    for (int k = from; k < from + n; ++k)
        text += std::to_string(k) + " " + std::to_string(10 + k) + "\t" + std::to_string(-k) + "\n";
    return text;
}

TEST(DopeX, EspTripleList) {
    // Twenty rows fill rows 0 to 19; thirty fill all 21 rows and the rest is not read.
    for (int n : {20, 30}) {
        const DopeXFixture f({}, "", espRows(n) + (n == 30 ? "no numbers here\n" : ""));
        for (int k = 0; k < EspTripleList::kRows; ++k)
            EXPECT_EQ(f.dopeX.ESP_energy.values[3 * k + 1], k < n ? 10 + k : 0) << n << " row " << k;
        EXPECT_EQ(f.log.find("warning"), std::string::npos) << f.log;
    }
    const DopeXFixture f({}, "", espRows(20));
    EXPECT_EQ(f.dopeX.ESP('A', 0), 0);
    EXPECT_EQ(f.dopeX.ESP('R', 1), 11);
    EXPECT_EQ(f.dopeX.ESP('V', 2), -19);
    EXPECT_EQ(f.dopeX.ESP('X', 1), 0);
    EXPECT_EQ(f.dopeX.ESP('a', 1), 0);
    EXPECT_EQ(f.dopeX.ESP('R', 3), 0);

    // Line breaks mean nothing; a final incomplete triple is dropped.
    EspTripleList list;
    std::ostringstream quiet;
    std::istringstream in("7 1\n2 0 -3\n1 0 4 5\n" + espRows(17, 3) + "5 6\n");
    EXPECT_TRUE(list.read(in, "esp.par", quiet));
    EXPECT_EQ(quiet.str(), "");
    const int expected[] = {7, 1, 2, 0, -3, 1, 0, 4, 5};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(list.values[k], expected[k]) << k;
    EXPECT_EQ(list.values[3 * 19 + 1], 29);
    EXPECT_EQ(list.values[3 * 20], 0);
    // Entries are whole numbers of an int: anything else makes the list missing.
    for (const char* bad : {"7.9", "nan", "1e300", "inf", "5abc", "99999999999"}) {
        std::ostringstream log;
        std::istringstream damaged("1 " + std::string(bad) + " 1\n" + espRows(20, 1));
        EXPECT_FALSE(list.read(damaged, "esp.par", log)) << bad;
        EXPECT_EQ(log.str().rfind("esp.par:1: warning: \"" + std::string(bad) + "\" is ", 0), 0u) << log.str();
        EXPECT_EQ(list.values[3 * 5 + 1], 0) << bad;
    }
}

// A list that falls short of the twenty rows, holds text where a number
// belongs, or ends inside its last value reads as a missing list: every row
// 0 and one warning naming the file.
// The list's default name is empty: its warning says so and why; a name
// the settings gave is not qualified.
TEST(DopeX, EspTripleListWarningSaysWhereItsNameCameFrom) {
    dopetest::ScratchDir dir;
    const struct {
        std::string cfg;
        std::string warning;
    } cases[] = {
        {dir.path() + "/absent.cfg",
         "\"\": warning: cannot open the ESP triple list (the default, since " + dir.path() + "/absent.cfg was not read)"},
        {dir.write("bins.cfg", "Number of bins = 60\n"),
         "\"\": warning: cannot open the ESP triple list (the default, since " + dir.path() + "/bins.cfg sets no ESP file)"},
        {dir.write("named.cfg", "ESP file = " + dir.path() + "/none.par\n"),
         dir.path() + "/none.par: warning: cannot open the ESP triple list"},
    };
    for (const auto& c : cases) {
        DopeX dopeX;
        std::ostringstream log;
        dopeX.Init(c.cfg, log);
        EXPECT_NE(log.str().find(c.warning + "; every entry is 0\n"), std::string::npos) << log.str();
    }
}

TEST(DopeX, DamagedEspTripleListReadsAsMissing) {
    std::string noLineEnd = espRows(20);
    noLineEnd.pop_back();
    std::string text = espRows(20);
    text.replace(text.find("12"), 2, "x@#");
    struct Case {
        const char* what;
        std::string text;
        const char* warning;
    };
    const Case cases[] = {
        {"empty", "", "esp.par: warning: holds 0 of the 20 rows the list needs"},
        {"blank", " \n\n", "esp.par: warning: holds 0 of the 20 rows the list needs"},
        {"five rows", espRows(5), "esp.par: warning: holds 5 of the 20 rows the list needs"},
        {"cut in row 20", espRows(19) + "19 2", "esp.par: warning: holds 19 of the 20 rows the list needs"},
        {"text", text, "esp.par:3: warning: \"x@#\" is not a number"},
        {"trailing text", espRows(3) + "4 5abc 6\n" + espRows(16, 4), "esp.par:4: warning: \"5abc\" is not a number"},
        {"no line end", noLineEnd,
         "esp.par:20: warning: no line end after the last value \"-19\": the file may be cut short"},
    };
    for (const Case& c : cases) {
        EspTripleList list;
        std::fill(list.values, list.values + 63, 9);
        std::istringstream in(c.text);
        std::ostringstream log;
        EXPECT_FALSE(list.read(in, "esp.par", log)) << c.what;
        EXPECT_EQ(log.str(), std::string(c.warning) + "; every entry is 0\n") << c.what;
        EXPECT_EQ(std::count(list.values, list.values + 63, 0), 63) << c.what;
    }
    EspTripleList list;
    std::ostringstream log;
    EXPECT_FALSE(list.readFile("/nonexistent/esp.par", log));
    EXPECT_EQ(log.str(), "/nonexistent/esp.par: warning: cannot open the ESP triple list; every entry is 0\n");
    // Through the potential: the same warning after the loading line.
    const DopeXFixture f({}, "", espRows(5));
    EXPECT_NE(f.log.find("esp.par: warning: holds 5 of the 20 rows the list needs; every entry is 0\n"),
              std::string::npos)
        << f.log;
    EXPECT_EQ(f.dopeX.ESP('A', 1), 0);
}

}  // namespace
