#include "potentials/dDFIRECounts.h"

#include "DfireTestUtil.h"
#include "potentials/dDFIRE.h"
#include "potentials/molecule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

struct PlacedAtom {
    const char* name;
    double x, y, z;
};

void addResidue(OsselMolecule& m, const char* name, const std::vector<PlacedAtom>& atoms) {
    m.addRes(name, ' ', 0, m.nres + 1);
    for (const PlacedAtom& a : atoms) m.initAtom(a.name, a.x, a.y, a.z);
}

double shape(int i) { return std::pow((i + 0.5) / 29.5, 1.61); }

// Counts written and read back as the potential reads them (triangles summed).
dDFIRETables roundTrip(const dDFIRECounts& counts, const dDFIRETables& kinds, std::string* text = nullptr) {
    std::ostringstream out;
    counts.write(out, 1.0);
    if (text) *text = out.str();
    dDFIRETables t = kinds;
    std::istringstream in(out.str());
    dDFIRE d;
    testing::internal::CaptureStderr();
    d.initEobs(in, "dfire.1", t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dfire.1\n");
    return t;
}

TEST(DfireCounts, CountsReadBackAsEnergiesAgainstTheReferenceState) {
    const dDFIRETables kinds = dfiretest::makeTables();  // CA kind 1, C kind 2, O kind 3 (polar 1)
    dDFIRE d;
    d.setTables(std::make_shared<const dDFIRETables>(kinds));
    dDFIRECounts counts(kinds);

    // The O looks at its C and at the other residue's CA along +x; a CA
    // pair 14.8 A apart counts although the distance sum stops at 14.75.
    OsselMolecule m;
    addResidue(m, "GLY", {{"C", 1.2, 0, 0}, {"O", 0, 0, 0}});
    addResidue(m, "GLY", {{"CA", 6, 0, 0}});
    addResidue(m, "GLY", {{"CA", 6, 14.8, 0}});
    d.prepare(m);
    counts.add(m);
    // C-CA 4.8 (bin 9), O-CA 6 (bin 12), CA-CA 14.8 (bin 29); the first
    // residue's atoms lie 15.6 and 16.0 A from the third residue's CA.
    EXPECT_EQ(counts.distancePairs(), 3);
    EXPECT_EQ(counts.orientationPairs(), 1);

    std::string text;
    const dDFIRETables t = roundTrip(counts, kinds, &text);
    // Met pairs: one count plus the pseudocounts of both orders against the
    // last bin's two pseudocounts.
    EXPECT_NEAR(t.distance(3, 1, 12), -0.01 * std::log((1 + 2 * shape(12)) / (2 * shape(12))), 1e-6);
    EXPECT_NEAR(t.distance(1, 3, 12), t.distance(3, 1, 12), 1e-7);
    EXPECT_NEAR(t.distance(1, 1, 29), -0.01 * std::log((1 + 1.0) / (1 + 1.0)), 1e-6);
    EXPECT_NEAR(t.distance(1, 1, 12), -0.01 * std::log(shape(12) / (shape(12) * 2)), 1e-6);
    // Kinds never met: pseudocounts of the reference shape, energy 0.
    for (int i : {0, 7, 29}) EXPECT_NEAR(t.distance(0, 2, i), 0.0, 1e-6) << i;
    // The O's cosine with the CA is 1 (bin 5): 2 counts against 1 elsewhere.
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(t.av(1, 1, 12)[c], -0.01 * std::log((c == 5 ? 2 : 1) / (7.0 / 6)), 1e-6) << c;
        EXPECT_NEAR(t.av(1, 1, 11)[c], 0.0, 1e-7) << c;
        EXPECT_NEAR(t.vv(1, 1, 12)[c], 0.0, 1e-7) << c;
    }
    // Scored with what its own counts gave, the O-CA pair is favourable.
    dDFIRE scored;
    scored.setTables(std::make_shared<const dDFIRETables>(t));
    double E[4];
    scored.CalcEnergies(m, 0, E);
    EXPECT_LT(E[1], 0.0);
}

TEST(DfireCounts, PolarPairsCountOnceInTheLowerTriangle) {
    const dDFIRETables kinds = dfiretest::makeTables();
    dDFIRE d;
    d.setTables(std::make_shared<const dDFIRETables>(kinds));
    dDFIRECounts counts(kinds);
    // An N (polar 0, looking at its CA along -x) and an O (polar 1, looking
    // at its C along -x), 6 A apart along y: parallel directions, cosine 1.
    OsselMolecule m;
    addResidue(m, "GLY", {{"N", 0, 0, 0}, {"CA", -1.5, 0, 0}});
    addResidue(m, "GLY", {{"C", -1.2, 6, 0}, {"O", 0, 6, 0}});
    d.prepare(m);
    counts.add(m);
    const dDFIRETables t = roundTrip(counts, kinds);
    for (int c = 0; c < 6; ++c) {
        const double e = -0.01 * std::log((c == 5 ? 2 : 1) / (7.0 / 6));
        EXPECT_NEAR(t.vv(1, 0, 12)[c], e, 1e-6) << c;
        EXPECT_NEAR(t.vv(0, 1, 12)[c], e, 1e-6) << c;
        EXPECT_NEAR(t.vv(1, 1, 12)[c], 0.0, 1e-7) << c;
    }
}

}  // namespace
