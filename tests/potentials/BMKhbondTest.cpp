// The hydrogen-bond potential: clamped, interpolated lookups checked against
// rows whose value is their bin number, the acceptance windows, the
// interaction-type rows, the settings keys and the table-file reader.
#include "potentials/BMKhbond.h"

#include "dope/DopeTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Row t of every table holds 100 t + k in bin k, so an interpolated lookup
// reads as 100 t plus the fractional bin position.
TBMKhbond linearPotential() {
    TBMKhbond p;
    for (int t = 0; t < 3; ++t) {
        for (int k = 0; k < 32; ++k) p.delta_energy.values[t][k] = 100 * t + k;
        for (int k = 0; k < 36; ++k) p.theta_energy.values[t][k] = p.psi_energy.values[t][k] = 100 * t + k;
        for (int k = 0; k < 72; ++k) p.chi_energy.values[t][k] = 100 * t + k;
    }
    return p;
}

TEST(BMKhbondTables, LookupsClampAndInterpolate) {
    const TBMKhbond p = linearPotential();
    struct Case {
        const char* table;
        double x;
        double bin;  // expected fractional bin position in row 1
    };
    const Case cases[] = {
        {"delta", 1.0, 0},      {"delta", 1.425, 0},   {"delta", 1.45, 0.5},   {"delta", 2.6, 23.5},
        {"delta", 2.975, 31},   {"delta", 3.5, 31},    {"theta", 0.0, 0},      {"theta", 2.5, 0},
        {"theta", 90.0, 17.5},  {"theta", 177.5, 35},  {"theta", 180.0, 35},   {"chi", -180.0, 0},
        {"chi", -179.0, 0},     {"chi", 0.0, 35.5},    {"chi", 179.0, 71},     {"chi", 177.49, 70.998},
    };
    for (const Case& c : cases) {
        const std::string t = c.table;
        const double v = t == "delta" ? p.delta_energy.Energy(1, c.x)
                         : t == "theta" ? p.theta_energy.Energy(1, c.x)
                                        : p.chi_energy.Energy(1, c.x);
        EXPECT_NEAR(v, 100 + c.bin, 1e-9) << t << " at " << c.x;
    }
    // Not finite, or a row that is not an interaction type: nothing.
    EXPECT_EQ(p.delta_energy.Energy(1, kNaN), 0.0);
    EXPECT_EQ(p.chi_energy.Energy(1, std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(p.theta_energy.Energy(3, 90.0), 0.0);
    EXPECT_EQ(p.psi_energy.Energy(-1, 90.0), 0.0);
    EXPECT_EQ(p.chi_energy.Minimum(2), 200.0);
}

TEST(BMKhbondPair, WindowsRowsAndCap) {
    TBMKhbond p = linearPotential();
    // delta 2.0 (bin 11.5), theta 100 (19.5), psi 120 (23.5), chi 0 (35.5)
    const double inside = 4 * 100 + 11.5 + 19.5 + 23.5 + 35.5;
    EXPECT_NEAR(p.BMKHBPairEnergy(1, 1, 4, 2.0, 100, 120, 0, 7, 7), inside, 1e-9);
    struct Case {
        int ss1, ss2, d;
        double delta, theta, psi;
        double rowOrZero;  // expected row, or -1 for no bond
    };
    const Case cases[] = {
        {0, 0, 4, 2.0, 100, 120, 0},   {1, 1, 4, 2.0, 100, 120, 1},     {0, 1, 4, 2.0, 100, 120, 2},
        {1, 0, 4, 2.0, 100, 120, 2},   {2, 2, 4, 2.0, 100, 120, 2},     {1, 1, 3, 2.0, 100, 120, -1},
        {1, 1, 4, 1.7, 100, 120, 1},   {1, 1, 4, 2.6, 100, 120, 1},     {1, 1, 4, 1.69, 100, 120, -1},
        {1, 1, 4, 2.61, 100, 120, -1}, {1, 1, 4, 2.0, 85, 120, 1},      {1, 1, 4, 2.0, 84.9, 120, -1},
        {1, 1, 4, 2.0, 180, 180, 1},   {1, 1, 4, 2.0, 100, 74.9, -1},   {1, 1, 4, kNaN, 100, 120, -1},
        {1, 1, 4, 2.0, kNaN, 120, -1}, {1, 1, 4, 2.0, 100, kNaN, -1},
    };
    for (const Case& c : cases) {
        const double e = p.BMKHBPairEnergy(c.ss1, c.ss2, c.d, c.delta, c.theta, c.psi, 0.0, 0, 0);
        if (c.rowOrZero < 0) {
            EXPECT_EQ(e, 0.0) << c.ss1 << c.ss2 << " d " << c.d << " delta " << c.delta << " theta " << c.theta;
            continue;
        }
        const double expected = 4 * 100 * c.rowOrZero + (c.delta - 1.425) * 20 +
                                 std::min(35.0, (c.theta - 2.5) / 5) + std::min(35.0, (c.psi - 2.5) / 5) + 35.5;
        EXPECT_NEAR(e, expected, 1e-9) << c.ss1 << c.ss2 << " delta " << c.delta << " theta " << c.theta;
    }

    // A wider delta window still stops at the table's range.
    p.Max_delta = 3.5;
    EXPECT_NE(p.BMKHBPairEnergy(1, 1, 4, 2.99, 100, 120, 0, 0, 0), 0.0);
    EXPECT_EQ(p.BMKHBPairEnergy(1, 1, 4, 3.01, 100, 120, 0, 0, 0), 0.0);

    // Weights and the cap at zero.
    p.Delta_coeff = 2.0;
    p.Chi_coeff = 0.0;
    EXPECT_NEAR(p.BMKHBPairEnergy(1, 1, 4, 2.0, 100, 120, 0, 0, 0), 2 * 111.5 + 119.5 + 123.5, 1e-9);
    p.Cap_energy_to_zero = true;
    EXPECT_EQ(p.BMKHBPairEnergy(1, 1, 4, 2.0, 100, 120, 0, 0, 0), 0.0);
    p.delta_energy.values[1][11] = p.delta_energy.values[1][12] = -3.0;
    EXPECT_NEAR(p.BMKHBPairEnergy(1, 1, 4, 2.0, 100, 120, 0, 0, 0), 2 * -3.0, 1e-9);
}

TEST(BMKhbondInit, SettingsTablesAndIdealBondEnergy) {
    dopetest::ScratchDir dir;
    auto numbers = [](int n, double first, double step) {
        std::ostringstream out;
        for (int k = 0; k < n; ++k) out << first + step * k << (k % 7 == 6 ? "\n" : " ");
        return out.str();
    };
    std::string cfg = "# hydrogen bonds\nMIN CHAIN DIST = 2\nENERGY COEFFICIENT = 0.5\nCAP ENERGY TO ZERO = yes\n"
                      "MAXIMUM DELTA = 2.4\nmaximum theta = 120\nBURIAL MAX ATOM COUNT = 12\n";
    const char* names[] = {"DELTA", "CHI", "THETA", "PSI"};
    const char* rows[] = {"HELIX", "STRAND", "OTHER"};
    const int bins[] = {32, 72, 36, 36};
    std::string surplus;
    for (int q = 0; q < 4; ++q)
        for (int t = 0; t < 3; ++t) {
            const std::string file = std::string(names[q]) + "-" + rows[t] + ".par";
            // Row minimum: -(q + 1) (t + 1), at bin 0; one surplus number is ignored, and said.
            dir.write(file, numbers(bins[q] + 1, -(q + 1.0) * (t + 1), 0.25));
            cfg += std::string(names[q]) + " " + rows[t] + " FILE = " + dir.path() + "/" + file + "\n";
            surplus += dir.path() + "/" + file + ": warning: 1 value(s) after the " + std::to_string(bins[q]) +
                       " the table needs are ignored\n";
        }
    cfg += "CHI COEFFICIENT = 2\n";
    TBMKhbond p;
    std::ostringstream log;
    p.Init(dir.write("BMKhbond.cfg", cfg), log);
    EXPECT_EQ(log.str(), surplus);
    EXPECT_EQ(p.MinChainDist, 2);
    EXPECT_EQ(p.Energy_coeff, 0.5);
    EXPECT_TRUE(p.Cap_energy_to_zero);
    EXPECT_EQ(p.Max_delta, 2.4);
    EXPECT_EQ(p.Max_theta, 180.0);  // keys are matched case included
    EXPECT_EQ(p.Burial_max_atcount, 12);
    EXPECT_EQ(p.Burial_min_atcount, 5);
    EXPECT_EQ(p.delta_energy.values[2][31], -3.0 + 0.25 * 31);
    EXPECT_EQ(p.chi_energy.values[1][71], -4.0 + 0.25 * 71);
    // Means of the row minima: -2 (q + 1), weighted 1, 1, 1 and 2 (chi).
    EXPECT_DOUBLE_EQ(p.HBond_Min_Energy, -2.0 - 6.0 - 8.0 - 2 * 4.0);
}

// A file that falls short gives the row of the missing file, all 0, with
// one warning in the missing file's words.
TEST(BMKhbondInit, DamagedTableFilesReadAsMissing) {
    dopetest::ScratchDir dir;
    TAngleEnergy t;
    const struct {
        std::string text;
        const char* warning;  // the one warning line after the path
    } cases[] = {
        {"1 2 3\n", ": warning: holds 3 of the 36 values the table needs; its values are 0"},
        {"1 2\n3 x 5\n", ":2: warning: \"x\" is not a number; its values are 0"},
        {"1 2\n3 nan 5\n", ":2: warning: \"nan\" is not a finite number; its values are 0"},
        {"1 2\n3 5abc 5\n", ":2: warning: \"5abc\" is not a number; its values are 0"},
        {"1 2\n3 1,5 5\n", ":2: warning: \"1,5\" is not a number; its values are 0"},
        {"1 2\n3 -inf 5\n", ":2: warning: \"-inf\" is not a finite number; its values are 0"},
        // A NUL byte: the file is not opened (the line naming it goes to
        // standard error).
        {std::string("1 2\n3 5.3\0" "91 5\n", 15), ": warning: cannot open the hydrogen-bond table; its values are 0"},
        {"1 2 3\r\n4\r\n", ": warning: holds 4 of the 36 values the table needs; its values are 0"},
        {"", ": warning: holds 0 of the 36 values the table needs; its values are 0"},
    };
    for (const auto& c : cases) {
        for (auto& row : t.values) std::fill(std::begin(row), std::end(row), 9.0);
        std::ostringstream log;
        t.LoadFromFile(1, dir.write("t.par", c.text), log);
        for (int k = 0; k < 36; ++k) ASSERT_EQ(t.values[1][k], 0.0) << c.text << " bin " << k;
        EXPECT_EQ(t.values[0][0], 9.0);  // other rows untouched
        EXPECT_EQ(log.str(), dir.path() + "/t.par" + c.warning + "\n");
    }
    // More numbers than the row holds: the row, the surplus ignored with one
    // warning giving its count (a line written twice shifts every bin).
    std::string whole;
    for (int k = 1; k <= 37; ++k) whole += std::to_string(k) + (k % 10 ? " " : "\n");
    for (const auto& [text, count] : {std::make_pair(whole, 1), std::make_pair("1 2 3 4\n1 2 3 4\n" + whole, 9)}) {
        std::ostringstream surplus;
        t.LoadFromFile(1, dir.write("t.par", text), surplus);
        EXPECT_EQ(surplus.str(), dir.path() + "/t.par: warning: " + std::to_string(count) +
                                     " value(s) after the 36 the table needs are ignored\n");
    }
    t.LoadFromFile(1, dir.write("t.par", whole), std::cerr);
    for (int k = 0; k < 36; ++k) EXPECT_EQ(t.values[1][k], k + 1.0);

    std::ostringstream log;
    t.LoadFromFile(2, dir.path() + "/missing.par", log);
    EXPECT_EQ(t.values[2][0], 0.0);
    EXPECT_NE(log.str().find("missing.par: warning: cannot open"), std::string::npos);

    // Without a settings file the defaults stand; the default table names
    // are relative to the working directory.
    TBMKhbond p;
    EXPECT_EQ(p.ReadConfigFile(dir.path() + "/absent.cfg"), 1);
    EXPECT_EQ(p.MinChainDist, 3);
    EXPECT_EQ(p.Delta_helix_parfile, "Delta-helix.par");
    EXPECT_EQ(p.Psi_other_parfile, "Psi-other.par");
    // A default name that does not open says where it came from; a name the
    // settings gave does not.
    std::ostringstream initLog;
    p.Init(dir.path() + "/absent.cfg", initLog);
    EXPECT_NE(initLog.str().find("Delta-helix.par: warning: cannot open the hydrogen-bond table (the default, since " +
                                 dir.path() + "/absent.cfg was not read); its values are 0\n"),
              std::string::npos)
        << initLog.str();
    std::ostringstream namedLog;
    p.Init(dir.write("b.cfg", "DELTA HELIX FILE = " + dir.path() + "/none.par\n"), namedLog);
    EXPECT_NE(namedLog.str().find("/none.par: warning: cannot open the hydrogen-bond table; its values are 0\n"),
              std::string::npos)
        << namedLog.str();
    EXPECT_NE(namedLog.str().find("Psi-other.par: warning: cannot open the hydrogen-bond table (the default, since " +
                                  dir.path() + "/b.cfg sets no PSI OTHER FILE); its values are 0\n"),
              std::string::npos)
        << namedLog.str();
}

}  // namespace
