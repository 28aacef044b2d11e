// The torsion grid potential and term: values against the plane through
// three grid centres worked out in the test, the edge rule, the reader,
// the settings' refusals and clamps, and the term's contexts.
#include "potentials/ScoringByTSP1.h"

#include "common/FatalError.h"
#include "dope/DopeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// A grid value with curvature, so each triangle has its own plane.
double cellValue(int i, int j, double base = 0.0) { return base + 0.1 * i * i - 0.07 * j * j + 0.05 * i * j + 0.3 * j; }

std::string grid(const std::string& letters, int n, double base) {
    std::ostringstream out;
    out.precision(17);
    out << letters;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out << (j ? " " : "\n") << cellValue(i, j, base);
    return out.str() + "\n";
}

struct Potential {
    dopetest::ScratchDir dir;
    TSP1Energy tsp;
    std::string log;
    Potential(const std::string& settings, const std::string& table) {
        const std::string cfg = dir.write("tsp.cfg", "Parameter file = " + dir.write("tsp.par", table) + "\n" + settings);
        std::ostringstream out;
        tsp.Init(cfg, out);
        log = out.str();
    }
};

// The plane through the three grid centres (phi, psi, value), evaluated at
// (phi, psi): z = z1 - (n.x (x - x1) + n.y (y - y1)) / n.z, n the normal.
double plane(const double p[3][3], double phi, double psi) {
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return p[0][2] - (n[0] * (phi - p[0][0]) + n[1] * (psi - p[0][1])) / n[2];
}

TEST(TSP1Energy, TrianglesDiagonalAndEdges) {
    Potential p("Potential mode = 1\n", grid("L", 36, 0.0));
    const int L = TSP1Energy::AANameToCode("LEU");
    ASSERT_EQ(L, 10);
    auto centre = [](int k) { return -175.0 + 10.0 * k; };
    // Points inside: which triangle, by hand, and its plane.
    const double points[][2] = {{-60.0, -40.0}, {-57.0, -43.0}, {-57.0, -49.0}, {-174.9, 170.1}, {3.3, 3.3}, {12.0, 19.0}};
    for (const auto& pt : points) {
        const double phi = pt[0], psi = pt[1];
        const int i = static_cast<int>(std::floor((phi + 175.0) / 10.0));
        const int j = static_cast<int>(std::floor((psi + 175.0) / 10.0));
        const double u = phi - centre(i), v = psi - centre(j);
        const double lower[3][3] = {{centre(i), centre(j), cellValue(i, j)},
                                    {centre(i + 1), centre(j), cellValue(i + 1, j)},
                                    {centre(i + 1), centre(j + 1), cellValue(i + 1, j + 1)}};
        const double upper[3][3] = {{centre(i), centre(j), cellValue(i, j)},
                                    {centre(i), centre(j + 1), cellValue(i, j + 1)},
                                    {centre(i + 1), centre(j + 1), cellValue(i + 1, j + 1)}};
        const double expected = plane(v <= u ? lower : upper, phi, psi);
        EXPECT_NEAR(p.tsp.Energy(L, 0, 0, phi, psi), expected, 1e-12) << phi << " " << psi;
        // On the diagonal both planes agree.
        if (u == v) {
            EXPECT_NEAR(plane(upper, phi, psi), expected, 1e-12);
        }
    }
    // Torsions on the 10° lattice fall on the diagonal: the mean of two corners.
    EXPECT_NEAR(p.tsp.Energy(L, 0, 0, -60.0, -40.0), 0.5 * (cellValue(11, 13) + cellValue(12, 14)), 1e-12);

    // The edge rule: at or beyond the outermost centres, the cell's value.
    const struct {
        double phi, psi;
        int i, j;
    } edges[] = {{-180.0, -40.0, 0, 13}, {180.0, -40.0, 35, 13}, {-175.0, -40.0, 0, 13},
                 {-60.0, 175.0, 11, 35}, {-60.0, -176.0, 11, 0}, {200.0, 360.0, 35, 35}};
    for (const auto& e : edges) EXPECT_EQ(p.tsp.Energy(L, 0, 0, e.phi, e.psi), cellValue(e.i, e.j)) << e.phi << " " << e.psi;
    EXPECT_NE(p.tsp.Energy(L, 0, 0, -174.9, -40.0), cellValue(0, 13));

    // Contexts and angles without a grid.
    EXPECT_EQ(p.tsp.Energy(0, 0, 0, -60.0, -40.0), 0.0);  // no record for A
    EXPECT_EQ(p.tsp.Energy(20, 0, 0, -60.0, -40.0), 0.0);
    EXPECT_EQ(p.tsp.Energy(-1, 0, 0, -60.0, -40.0), 0.0);
    EXPECT_EQ(p.tsp.Energy(L, 0, 0, NAN, -40.0), 0.0);
}

TEST(TSP1Energy, TableRecords) {
    // Mode 3: letters with and without blanks; a later record replaces an
    // earlier one; letters outside the twenty are skipped.
    Potential p("Number of bins = 4\n",
                grid("A L G", 4, 1.0) + grid("ALG", 4, 2.0) + grid("XLG", 4, 9.0) + grid("WYV", 4, 3.0));
    EXPECT_EQ(p.tsp.n_bins, 4);
    EXPECT_EQ(p.tsp.angle0, 135.0);
    EXPECT_EQ(p.tsp.Energy(0, 10, 7, -170.0, -170.0), cellValue(0, 0, 2.0));
    EXPECT_EQ(p.tsp.Energy(17, 18, 19, 170.0, -170.0), cellValue(3, 0, 3.0));
    EXPECT_NE(p.log.find("tsp.par: warning: 1 record(s) naming a letter outside the twenty residues skipped"),
              std::string::npos);

    // Mode 2 stores (letter 1, letter 2, A).
    Potential two("Potential mode = 2\nNumber of bins = 4\n", grid("KE", 4, 5.0));
    EXPECT_EQ(two.tsp.Energy(11, 6, 0, -170.0, 170.0), cellValue(0, 3, 5.0));

    // A file that falls short gives the grids of the missing file (every
    // value 0), with a warning naming the file and what it lacked.
    const struct {
        std::string table, message;
    } bad[] = {
        {grid("A", 4, 1.0) + "L 1 2 3\n", "tsp.par:6: warning: truncated record of L: expected 16 values, found 3"},
        {grid("A", 4, 1.0) + "L 1 2 x\n", "tsp.par:6: warning: unreadable value \"x\" in the record of L"},
        {grid("A", 4, 1.0) + "L 1 2 nan\n", "tsp.par:6: warning: unreadable value \"nan\" in the record of L"},
        {"", "tsp.par: warning: holds no record"},
        {"\n  \n", "tsp.par: warning: holds no record"},
    };
    {
        // A grid far larger than the file holds allocates nothing for it.
        Potential q("Potential mode = 1\nNumber of bins = 1000000\n", grid("A", 4, 1.0));
        EXPECT_NE(q.log.find("tsp.par:1: warning: truncated record of A: expected 1000000000000 values, found 16; "
                             "its energies are 0\n"),
                  std::string::npos) << q.log;
    }
    for (const auto& b : bad) {
        Potential q("Potential mode = 1\nNumber of bins = 4\n", b.table);
        EXPECT_NE(q.log.find(b.message + "; its energies are 0\n"), std::string::npos) << q.log;
        EXPECT_EQ(q.tsp.Energy(0, 0, 0, -170.0, -170.0), 0.0) << b.message;
    }
}

// The table's default name is empty: its warning says so and why; a name
// the settings gave is not qualified.
TEST(TSP1Energy, TableWarningSaysWhereItsNameCameFrom) {
    dopetest::ScratchDir dir;
    const struct {
        std::string cfg;
        std::string warning;
    } cases[] = {
        {dir.path() + "/absent.cfg", "\"\": warning: cannot open the torsion table file (the default, since " +
                                         dir.path() + "/absent.cfg was not read)"},
        {dir.write("mode.cfg", "Potential mode = 2\n"),
         "\"\": warning: cannot open the torsion table file (the default, since " + dir.path() +
             "/mode.cfg sets no Parameter file)"},
        {dir.write("named.cfg", "Parameter file = " + dir.path() + "/none.par\n"),
         dir.path() + "/none.par: warning: cannot open the torsion table file"},
    };
    for (const auto& c : cases) {
        TSP1Energy t;
        std::ostringstream log;
        t.Init(c.cfg, log);
        EXPECT_EQ(log.str(), c.warning + "; its energies are 0\n");
    }
}

TEST(TSP1Energy, SettingsRefusedAndClamped) {
    for (const char* bins : {"0", "-3", "none"}) {
        dopetest::ScratchDir dir;
        const std::string cfg = dir.write("tsp.cfg", std::string("Number of bins = ") + bins + "\n");
        TSP1Energy t;
        std::ostringstream log;
        try {
            t.Init(cfg, log);
            ADD_FAILURE() << bins;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, cfg.size() + 17), cfg + ": Number of bins ");
        }
    }
    const struct {
        const char* mode;
        int used;
    } modes[] = {{"0", 1}, {"-2", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 3}};
    for (const auto& m : modes) {
        Potential p(std::string("Potential mode = ") + m.mode + "\n", "");
        EXPECT_EQ(p.tsp.tsp1_mode, m.used) << m.mode;
        EXPECT_EQ(p.log.find("outside 1..3") != std::string::npos, m.used != std::atoi(m.mode)) << m.mode;
    }
}

TEST(ScoringByTSP1, ContextsChainEndsAndMissingAtoms) {
    // Mode-3 and mode-1 tables of the same grids, value by context.
    std::string table3, table1;
    const char* triples[] = {"ALG", "LGS", "GSA"};
    for (int k = 0; k < 3; ++k) table3 += grid(triples[k], 36, 10.0 * k);
    for (const char* one : {"A", "L", "G", "S"}) table1 += grid(one, 36, one[0]);
    auto chain = [](const std::vector<const char*>& names) {
        std::vector<RESIDUE> prot;
        for (std::size_t i = 0; i < names.size(); ++i)
            prot.push_back(dopetest::residue(names[i], static_cast<int>(i), {{"CA", 3.8 * i, 0, 0}, {"C", 3.8 * i + 1, 0.5, 0}},
                                             -60.0 + 10 * i, -40.0 - 10 * i));
        return prot;
    };
    std::string seq, ss;
    auto value = [&](ScoringByTSP1& t, std::vector<RESIDUE> prot) { return t.evaluate(seq, ss, prot, 0); };

    Potential mode3("Energy coefficient = 0.5\n", table3);
    ScoringByTSP1 t3;
    t3.tsp1 = mode3.tsp;
    const std::vector<RESIDUE> five = chain({"ALA", "LEU", "GLY", "SER", "ALA"});
    double expected = 0.0;
    for (int r = 1; r <= 3; ++r)
        expected += mode3.tsp.Energy(TSP1Energy::AANameToCode(five[r - 1].name), TSP1Energy::AANameToCode(five[r].name),
                                     TSP1Energy::AANameToCode(five[r + 1].name), five[r].phi, five[r].psi);
    ASSERT_NE(expected, 0.0);
    EXPECT_NEAR(value(t3, five), 0.5 * expected, 1e-12);
    EXPECT_EQ(value(t3, chain({"ALA", "LEU"})), 0.0);
    EXPECT_EQ(value(t3, chain({"ALA"})), 0.0);
    // A residue outside the twenty in the context adds 0 for every context holding it.
    std::vector<RESIDUE> het = five;
    het[2].name = "HET";
    EXPECT_EQ(value(t3, het), 0.0);
    // A residue without its C (or CA) is passed over.
    std::vector<RESIDUE> noC = five;
    noC[2].deleteAtom("C");
    EXPECT_NEAR(value(t3, noC),
                0.5 * (expected - mode3.tsp.Energy(10, 7, 15, five[2].phi, five[2].psi)), 1e-12);

    Potential mode1("Potential mode = 1\n", table1);
    ScoringByTSP1 t1;
    t1.tsp1 = mode1.tsp;
    double sum1 = 0.0;
    for (const RESIDUE& r : five) sum1 += mode1.tsp.Energy(TSP1Energy::AANameToCode(r.name), 0, 0, r.phi, r.psi);
    EXPECT_NEAR(value(t1, five), sum1, 1e-12);
    EXPECT_NEAR(value(t1, chain({"ALA"})), mode1.tsp.Energy(0, 0, 0, -60.0, -40.0), 1e-12);

    // Mode 2: the last residue has no next one.
    Potential mode2("Potential mode = 2\n", grid("AL", 36, 1.0) + grid("LG", 36, 2.0));
    ScoringByTSP1 t2;
    t2.tsp1 = mode2.tsp;
    EXPECT_NEAR(value(t2, chain({"ALA", "LEU", "GLY"})),
                mode2.tsp.Energy(0, 10, 0, -60.0, -40.0) + mode2.tsp.Energy(10, 7, 0, -50.0, -50.0), 1e-12);
}

}  // namespace
