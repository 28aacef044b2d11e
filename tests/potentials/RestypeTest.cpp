/*
 * Checks the residue template tables: atom names, type numbers and bonds per residue, name and
 * pattern lookups, and templates read from a stream. Small helpers flatten a template's atoms and
 * bonds into space-separated strings, so that a whole residue is compared with one literal and a
 * failure prints both lists. The expected table is matched to the built-in templates by index,
 * which makes its order part of the check. Lookups that fail are checked twice, by their -1 result
 * and by the exact text they write to stderr. One test works on a table shared by the whole
 * process, while the template tests fill vectors of their own.
 */
#include "potentials/restype.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// The separator is added only once something has been written, so an empty list gives an empty
// string; the check for a template without bonds relies on that.
std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

std::string atomNames(const Restype& r) {
    std::vector<std::string> names;
    for (const Atomtype& a : r.getatypes()) names.push_back(a.name);
    return join(names);
}

// Entry k of neighbour list 0 is bonded to entry k of list 1, giving pairs such as "CA-N". The
// loop runs over list 0, so list 1 must be at least as long.
std::string bonds(const Restype& r) {
    std::vector<std::string> pairs;
    for (std::size_t k = 0; k < r.getneibs(0).size(); ++k) pairs.push_back(r.getneibs(0)[k] + "-" + r.getneibs(1)[k]);
    return join(pairs);
}

// Atoms, first type number and bonds of every template, written out from the
// residues' chemistry (TRP keeps no NE1-CE2 and no CH2-CZ3 bond).
struct TemplateCase {
    const char* name;
    // Type number of the residue's first atom, N; the atoms after it count up from there.
    int firstType;
    const char* atoms;
    // Compared as one string, so the order of the pairs and of the two names within a pair
    // matters.
    const char* bonds;
};

// A row's index is the residue's type number. Each firstType is the previous one plus that row's
// atom count: ALA starts at 0 with 5 atoms, so CYS starts at 5 and, with 6 atoms, ASP at 11.
const TemplateCase kTemplates[] = {
    {"ALA", 0, "N CA C O CB", "CA-N C-CA O-C CB-CA"},
    {"CYS", 5, "N CA C O CB SG", "CA-N C-CA O-C CB-CA SG-CB"},
    {"ASP", 11, "N CA C O CB CG OD1 OD2", "CA-N C-CA O-C CB-CA CG-CB OD1-CG OD2-CG"},
    {"GLU", 19, "N CA C O CB CG CD OE1 OE2", "CA-N C-CA O-C CB-CA CG-CB CD-CG OE1-CD OE2-CD"},
    {"PHE", 28, "N CA C O CB CG CD1 CD2 CE1 CE2 CZ",
     "CA-N C-CA O-C CB-CA CG-CB CD1-CG CD2-CG CE1-CD1 CE2-CD2 CZ-CE1 CZ-CE2"},
    {"GLY", 39, "N CA C O", "CA-N C-CA O-C"},
    {"HIS", 43, "N CA C O CB CG ND1 CD2 CE1 NE2",
     "CA-N C-CA O-C CB-CA CG-CB ND1-CG CD2-CG CE1-ND1 NE2-CD2 NE2-CE1"},
    {"ILE", 53, "N CA C O CB CG1 CG2 CD1", "CA-N C-CA O-C CB-CA CG1-CB CG2-CB CD1-CG1"},
    {"LYS", 61, "N CA C O CB CG CD CE NZ", "CA-N C-CA O-C CB-CA CG-CB CD-CG CE-CD NZ-CE"},
    {"LEU", 70, "N CA C O CB CG CD1 CD2", "CA-N C-CA O-C CB-CA CG-CB CD1-CG CD2-CG"},
    {"MET", 78, "N CA C O CB CG SD CE", "CA-N C-CA O-C CB-CA CG-CB SD-CG CE-SD"},
    {"ASN", 86, "N CA C O CB CG OD1 ND2", "CA-N C-CA O-C CB-CA CG-CB OD1-CG ND2-CG"},
    {"PRO", 94, "N CA C O CB CG CD", "CA-N C-CA O-C CB-CA CG-CB CD-CG CD-N"},
    {"GLN", 101, "N CA C O CB CG CD OE1 NE2", "CA-N C-CA O-C CB-CA CG-CB CD-CG OE1-CD NE2-CD"},
    {"ARG", 110, "N CA C O CB CG CD NE CZ NH1 NH2",
     "CA-N C-CA O-C CB-CA CG-CB CD-CG NE-CD CZ-NE NH1-CZ NH2-CZ"},
    {"SER", 121, "N CA C O CB OG", "CA-N C-CA O-C CB-CA OG-CB"},
    {"THR", 127, "N CA C O CB OG1 CG2", "CA-N C-CA O-C CB-CA OG1-CB CG2-CB"},
    {"VAL", 134, "N CA C O CB CG1 CG2", "CA-N C-CA O-C CB-CA CG1-CB CG2-CB"},
    {"TRP", 141, "N CA C O CB CG CD1 CD2 NE1 CE2 CE3 CZ2 CZ3 CH2",
     "CA-N C-CA O-C CB-CA CG-CB CD1-CG CD2-CG NE1-CD1 CE2-CD2 CZ2-CE2 CZ3-CE3 CH2-CZ2 CE3-CD2"},
    {"TYR", 155, "N CA C O CB CG CD1 CD2 CE1 CE2 CZ OH",
     "CA-N C-CA O-C CB-CA CG-CB CD1-CG CD2-CG CE1-CD1 CE2-CD2 CZ-CE1 CZ-CE2 OH-CZ"},
};

TEST(Restype, BuiltinTemplatesHoldTheAtomsTypesAndBondsOfEachResidue) {
    const std::vector<Restype> t = builtinTemplates(0);
    // The loop below indexes 20 entries, so a wrong size has to end the test here.
    ASSERT_EQ(t.size(), 20u);
    int next = 0;
    for (int i = 0; i < 20; ++i) {
        const TemplateCase& c = kTemplates[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t[i].getname(), c.name);
        EXPECT_EQ(t[i].gettype(), i);
        EXPECT_EQ(atomNames(t[i]), c.atoms);
        EXPECT_EQ(bonds(t[i]), c.bonds);
        EXPECT_EQ(t[i].getatypes().front().type, c.firstType);
        // Type numbers run on without a gap from one template to the next.
        for (const Atomtype& a : t[i].getatypes()) EXPECT_EQ(a.type, next++);
    }
    // TYR starts at 155 and has 12 atoms, so the next free number is 167.
    EXPECT_EQ(next, 167);
}

TEST(Restype, FlagOneAddsAnHB1ToEveryResidueButGlycineAndAlanine) {
    const std::vector<Restype> t = builtinTemplates(1);
    int total = 0;
    for (const Restype& r : t) {
        total += r.getnatm();
        int pos = -1;
        const bool hasHB1 = r.define("HB1", pos) >= 0;
        EXPECT_EQ(hasHB1, r.getname() != "GLY" && r.getname() != "ALA") << r.getname();
        if (hasHB1) {
            // HB1 comes right after N, CA, C, O and CB (positions 0 to 4), so side-chain atoms
            // beyond CB move up by one.
            EXPECT_EQ(pos, 5) << r.getname();
            EXPECT_NE(bonds(r).find("HB1-CB"), std::string::npos) << r.getname();
        }
    }
    // The 167 atoms of flag 0 plus one HB1 for each of 18 residues.
    EXPECT_EQ(total, 185);
}

// In these cases a leading * stands for the element letter, and a branch digit counts only when
// name and pattern both have one: CG and CG1 fit "*G1", CG2 does not. Without the * the whole name
// must be equal, so CD1 does not fit "CD".
TEST(Restype, NamePatterns) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"CG", "*G1", true},   {"CG2", "*G1", false}, {"CG1", "*G", true}, {"OG1", "*G1", true},
        {"CB", "CB", true},    {"CB", "CA", false},   {"N", "*G", false},  {"SG", "*G", true},
        {"CE1", "*E", true},   {"CZ", "*E", false},   {"HB2", "2", false}, {"CD1", "CD", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Atomtype(0, c.name).isname(c.pattern), c.match) << c.name << " vs " << c.pattern;
}

TEST(Restype, NameLookups) {
    // Both histidine variants share index 6, the HIS row of the table above.
    EXPECT_EQ(resDefine("HSE"), 6);
    EXPECT_EQ(resDefine("HSD"), 6);
    EXPECT_EQ(resDefine("TYR"), 19);
    EXPECT_EQ(resDefine1('W'), 18);
    testing::internal::CaptureStderr();
    // Matching is case-sensitive, so a lower-case name is unrecognized.
    EXPECT_EQ(resDefine("his"), -1);
    EXPECT_EQ(resDefine1('X'), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unrecognized residue name: his\nUnrecognized residue name: X\n");

    // OH is the twelfth atom of TYR: 155 + 11 = 166. Likewise NE2 is the tenth of HIS: 43 + 9 =
    // 52.
    EXPECT_EQ(defineAtype("TYR", "OH"), 166);
    EXPECT_EQ(defineAtype("ALA", "N"), 0);
    EXPECT_EQ(defineAtype("HSD", "NE2"), 52);
    testing::internal::CaptureStderr();
    EXPECT_EQ(defineAtype("ALA", "CG"), -1);
    // An unknown residue is reported once, with no second message about the atom.
    EXPECT_EQ(defineAtype("XXX", "CA"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unkown atom: ALA CG\nUnrecognized residue name: XXX\n");
}

TEST(Restype, ProcessTableIsBuiltOnce) {
    initPRtypes(0);
    const Restype* first = &PRtype()[0];
    initPRtypes0(0);
    initPRtypes(1);
    initPRtypes(-1);
    ASSERT_EQ(PRtype().size(), 20u);
    // An unchanged address shows that the later calls, whatever their flag, did not reallocate the
    // table.
    EXPECT_EQ(&PRtype()[0], first);
    int total = 0;
    for (const Restype& r : PRtype()) total += r.getnatm();
    // Had the call with flag 1 rebuilt the table, the total would be 185. The table lives as long
    // as the process, so this also needs any earlier build in the same run to have used flag 0.
    EXPECT_EQ(total, 167);
}

TEST(Restype, TemplateFileForm) {
    std::istringstream in(
        "# residue templates\n"
        "ATOM N    NH1\n"  // before any RES line: ignored
        "RES ALA\n"
        "ATOM N    NH1\n"
        "ATOM H    N\n"
        "ATOM HA   CA\n"
        "ATOM CA   CT1\n"
        "RES XYZ\n"
        "ATOM CA   CT1\n"  // unknown residue: ignored
        "RES HSD\n"
        "ATOM ND1  NR1\n"
        "ATOM HD1  ND1\n");
    // Deliberately not 20 entries: the reader must bring the vector to one entry per residue type
    // itself.
    std::vector<Restype> t(25);
    testing::internal::CaptureStderr();
    readResidueTemplates(in, t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unrecognized residue name: XYZ\n");
    ASSERT_EQ(t.size(), 20u);
    EXPECT_EQ(atomNames(t[0]), "N H CA");  // a hydrogen on a carbon is dropped
    // The entry at index 6 takes the name used in the file, not HIS.
    EXPECT_EQ(t[6].getname(), "HSD");
    EXPECT_EQ(atomNames(t[6]), "ND1 HD1");
    std::vector<int> types;
    for (const Restype* r : {&t[0], &t[6]})
        for (const Atomtype& a : r->getatypes()) types.push_back(a.type);
    // ALA keeps N, H and CA as 0 to 2, and HSD goes on with 3 and 4; the dropped HA and the
    // residues without atoms use up no numbers.
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4}));
    // Even the kept H, listed with N as its partner, leaves no bond in the template.
    EXPECT_TRUE(bonds(t[0]).empty());
    // A residue the file doesn't mention still has its slot, with no atoms.
    EXPECT_EQ(t[1].getnatm(), 0);
}

}  // namespace
