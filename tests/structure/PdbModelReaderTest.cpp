// PDB model readers against an independent column parser of the same files:
// real zinc-finger chains from Debian's mustang-testdata, and a hand-made model
// with two chains, a water and an ion for the walks' stopping rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/FatalError.h"
#include "structure/PdbModelReader.h"

namespace {

typedef BALL::TVector2<float> Vector2;
typedef BALL::TVector3<float> Vector3;

const std::string kMustang = "/usr/share/doc/mustang-testdata/examples/pdbs/";
const std::string kFixture = TESSARIN_TEST_DATA "/structure/two_chains_ion_water.pdb";

struct ParsedAtom {
    std::string name;
    double x, y, z;
};
struct ParsedResidue {
    std::string name;
    std::string number;
    std::vector<ParsedAtom> atoms;
};

std::string field(const std::string& line, std::size_t from, std::size_t length) {
    std::string text = line.size() > from ? line.substr(from, length) : "";
    const auto b = text.find_first_not_of(' ');
    const auto e = text.find_last_not_of(' ');
    return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

// ATOM/HETATM records grouped into residues by chain, number and insertion code.
std::vector<ParsedResidue> parsePdb(const std::string& path) {
    std::ifstream in(path);
    std::vector<ParsedResidue> residues;
    std::string line, lastKey;
    while (std::getline(in, line)) {
        if (line.rfind("ATOM  ", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        const std::string key = line.substr(17, 10);
        if (residues.empty() || key != lastKey) {
            residues.push_back({field(line, 17, 3), field(line, 22, 4), {}});
            lastKey = key;
        }
        residues.back().atoms.push_back({field(line, 12, 4), std::stod(line.substr(30, 8)),
                                         std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
    }
    return residues;
}

struct Point {
    double x, y, z;
};
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Interior angle at b.
double interiorAngle(Point a, Point b, Point c) {
    const Point u = minus(a, b), v = minus(c, b);
    return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v)));
}
double torsion(Point a, Point b, Point c, Point d) {
    const Point b1 = minus(b, a), b2 = minus(c, b), b3 = minus(d, c);
    const Point n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(dot(cross(n1, n2), b2) / std::sqrt(dot(b2, b2)), dot(n1, n2));
}

// The (theta, tau) list the reader must give for a Cα trace: 0 where undefined.
std::vector<std::pair<double, double>> expectedAngles(const std::vector<Point>& ca) {
    const int n = static_cast<int>(ca.size());
    std::vector<std::pair<double, double>> angles(n, {0.0, 0.0});
    for (int i = 1; i + 1 < n; ++i) angles[i].first = interiorAngle(ca[i - 1], ca[i], ca[i + 1]);
    for (int i = 2; i + 1 < n; ++i) angles[i].second = torsion(ca[i - 2], ca[i - 1], ca[i], ca[i + 1]);
    return angles;
}

void expectAngles(const std::vector<Vector2>& got, const std::vector<std::pair<double, double>>& want,
                  const std::string& where) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].first, 2e-4) << where << " theta " << i;
        double d = got[i].y - want[i].second;
        if (d > M_PI) d -= 2 * M_PI;
        if (d < -M_PI) d += 2 * M_PI;
        EXPECT_NEAR(d, 0.0, 2e-4) << where << " tau " << i;
    }
}

Point firstCa(const ParsedResidue& r) {
    for (const ParsedAtom& a : r.atoms)
        if (a.name == "CA") return {a.x, a.y, a.z};
    ADD_FAILURE() << r.name << r.number << " has no CA";
    return {0, 0, 0};
}

bool isBackboneName(const std::string& name) {
    for (const char* n : {"N", "O", "CA", "CB", "C", "NH", "HN"})
        if (name == n) return true;
    return false;
}

// A variant of the fixture, one line at a time: edit returns false to drop a
// line. Written next to the build so a failing test leaves it to look at.
class FixtureVariant {
public:
    FixtureVariant(const std::string& name, const std::function<bool(std::string&)>& edit)
        : mPath(std::string(TESSARIN_BINARY_DIR) + "/phipsi_" + name + "_" + std::to_string(getpid()) + ".pdb") {
        std::ifstream in(kFixture);
        std::ofstream out(mPath);
        std::string line;
        while (std::getline(in, line))
            if (edit(line)) out << line << "\n";
    }
    ~FixtureVariant() { std::remove(mPath.c_str()); }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

bool isRecord(const std::string& line, const char* residueName) {
    return line.rfind("HETATM", 0) == 0 && line.substr(17, 3) == residueName;
}

struct Conformation {
    int status;
    std::vector<RESIDUE> residues;
    std::vector<Vector2> angles;
    std::string log;
};

Conformation readModel(const std::string& path) {
    Conformation c;
    std::ostringstream log;
    c.status = GetConformation(path, c.residues, c.angles, log);
    c.log = log.str();
    return c;
}

std::vector<std::string> namesOf(const std::vector<RESIDUE>& residues) {
    std::vector<std::string> names;
    for (const RESIDUE& r : residues) names.push_back(r.name);
    return names;
}

// Both readers refuse the file before BALL sees it, with `line`: the model
// reader ends the run, the native reader reports it and gives -1.
void expectRefusedByBothReaders(const std::string& path, const std::string& line) {
    std::ostringstream log;
    std::vector<RESIDUE> residues;
    std::vector<Vector2> angles;
    try {
        GetConformation(path, residues, angles, log);
        ADD_FAILURE() << "GetConformation read the file";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), line);
    }
    std::vector<Vector3> native;
    int start = 0;
    EXPECT_EQ(readNativeConformation(path, native, start, log), -1);
    EXPECT_EQ(log.str(), line + "\n");
}

}  // namespace

TEST(GetConformation, RealChainsGiveEveryResidueAndItsCalphaAngles) {
    for (const char* file : {"1ard.pdb", "1bboN.pdb", "1paa.pdb", "1sp1.pdb", "1sp2.pdb", "1zaa1.pdb",
                             "1zaa2.pdb", "1zaa3.pdb", "1zfd.pdb", "1znf.pdb", "1znm.pdb", "2drp1.pdb",
                             "2drp2.pdb", "3znf.pdb", "5znf.pdb"}) {
        const std::string path = kMustang + file;
        const std::vector<ParsedResidue> parsed = parsePdb(path);
        ASSERT_FALSE(parsed.empty()) << path;
        const Conformation c = readModel(path);
        ASSERT_EQ(c.status, 1) << file;
        ASSERT_EQ(c.residues.size(), parsed.size()) << file;

        std::vector<Point> trace;
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            const RESIDUE& r = c.residues[i];
            EXPECT_EQ(r.name, parsed[i].name) << file << " " << i;
            EXPECT_EQ(r.seq, static_cast<int>(i));
            std::map<std::string, ParsedAtom> fileAtoms;
            for (const ParsedAtom& a : parsed[i].atoms)
                if (isBackboneName(a.name)) fileAtoms.emplace(a.name, a);
            for (const auto& entry : fileAtoms) {
                const ATOM atom = r.getAtom(entry.first);
                EXPECT_NEAR(atom.x, entry.second.x, 1e-4);
                EXPECT_NEAR(atom.y, entry.second.y, 1e-4);
                EXPECT_NEAR(atom.z, entry.second.z, 1e-4);
                EXPECT_EQ(atom.res_idx, static_cast<int>(i));
            }
            // File atoms of the seven names, then the missing ones of CB (not GLY), C, O, N at the origin.
            std::size_t expected = fileAtoms.size();
            for (const char* name : {"CB", "C", "O", "N"})
                if (!fileAtoms.count(name) && !(parsed[i].name == "GLY" && std::string(name) == "CB")) ++expected;
            EXPECT_EQ(r.arrAtoms.size(), expected) << file << " " << i;
            EXPECT_EQ(r.getAtomIndex("CB") >= 0, parsed[i].name != "GLY" || fileAtoms.count("CB") > 0);
            trace.push_back(firstCa(parsed[i]));
        }
        expectAngles(c.angles, expectedAngles(trace), file);

        // Coordinates of the last residue's atoms, one line each, and the bracketing messages.
        std::ostringstream want;
        want << "protein " << path << " read with 1 chains; " << parsed.size() << " residues; ";
        EXPECT_EQ(c.log.rfind(want.str(), 0), 0u) << c.log.substr(0, 200);
        std::size_t coordinateLines = 0;
        const std::string prefix = "\n" + std::to_string(parsed.size() - 1) + ":";
        for (std::size_t at = c.log.find(prefix); at != std::string::npos; at = c.log.find(prefix, at + 1))
            ++coordinateLines;
        EXPECT_EQ(coordinateLines, parsed.back().atoms.size()) << file;
        EXPECT_EQ(c.log.substr(c.log.size() - 22), "getConformation done.\n");
    }
}

TEST(GetConformation, WaterEndsTheWalkInsideTheFirstChain) {
    const Conformation c = readModel(kFixture);
    ASSERT_EQ(c.status, 1);
    EXPECT_EQ(namesOf(c.residues), (std::vector<std::string>{"ALA", "GLY", "SER", "VAL"}));
    EXPECT_EQ(c.log, "protein " + kFixture + " read with 2 chains; 10 residues; 46 atoms\ngetConformation done.\n");

    const RESIDUE& ala = c.residues[0];
    EXPECT_EQ(ala.arrAtoms.size(), 6u);  // N CA C O CB HN
    EXPECT_TRUE(ala.getAtom("HN").present());
    const RESIDUE& gly = c.residues[1];
    EXPECT_EQ(gly.getAtomIndex("CB"), -1);  // no placeholder for glycine
    EXPECT_EQ(gly.arrAtoms.size(), 4u);
    EXPECT_EQ(c.residues[2].getAtomIndex("OG"), -1);
    EXPECT_EQ(c.residues[3].getAtomIndex("OXT"), -1);
    EXPECT_EQ(c.residues[3].getAtomIndex("CG1"), -1);

    const std::vector<ParsedResidue> parsed = parsePdb(kFixture);
    std::vector<Point> trace;
    for (int i = 0; i < 4; ++i) trace.push_back(firstCa(parsed[i]));
    expectAngles(c.angles, expectedAngles(trace), "fixture");
    // Helix geometry: the angle at Cα 1 is fixed by radius, rise and turn.
    const double chord = 2.0 * 2.3 * std::sin(50.0 * M_PI / 180.0);
    const double d1 = std::sqrt(chord * chord + 1.5 * 1.5);
    const double chord2 = 2.0 * 2.3 * std::sin(100.0 * M_PI / 180.0);
    const double d2 = std::sqrt(chord2 * chord2 + 3.0 * 3.0);
    // The file keeps three decimals of each coordinate.
    EXPECT_NEAR(c.angles[1].x, std::acos((2 * d1 * d1 - d2 * d2) / (2 * d1 * d1)), 3e-4);
}

TEST(GetConformation, WalkCrossesChainsAndHetatmResiduesUntilTheIon) {
    const FixtureVariant dry("dry", [](std::string& line) { return !isRecord(line, "HOH"); });
    const Conformation c = readModel(dry.path());
    EXPECT_EQ(namesOf(c.residues),
              (std::vector<std::string>{"ALA", "GLY", "SER", "VAL", "LYS", "LEU", "GLU", "MSE"}));
    EXPECT_EQ(c.residues[7].seq, 7);
    EXPECT_EQ(c.residues[7].arrAtoms.size(), 5u);  // SE left out
    const std::vector<ParsedResidue> parsed = parsePdb(dry.path());
    std::vector<Point> trace;
    for (int i = 0; i < 8; ++i) trace.push_back(firstCa(parsed[i]));
    expectAngles(c.angles, expectedAngles(trace), "no water");
}

TEST(GetConformation, LastResidueOfTheFileListsItsCoordinates) {
    const FixtureVariant protein("protein", [](std::string& line) {
        return !isRecord(line, "HOH") && !isRecord(line, " ZN");
    });
    const Conformation c = readModel(protein.path());
    EXPECT_EQ(c.residues.size(), 8u);
    EXPECT_NE(c.log.find("\n7:N(-0.101,3.465,11.6\n7:CA(0.399,2.265,12\n7:C(1.499,2.865,12.5\n"
                         "7:O(1.699,3.965,12.9\n7:CB(0.099,0.865,12.2\n7:SE(-0.101,-0.735,12.3\n"
                         "getConformation done.\n"),
              std::string::npos)
        << c.log;
}

TEST(GetConformation, FirstCalphaOfAResidueWins) {
    // A second, unflagged CA in GLY 6 (BALL keeps it; a flagged B location it drops).
    const FixtureVariant twice("twice", [](std::string& line) {
        if (line.rfind("ATOM      8  CA  GLY", 0) == 0)
            line += "\nATOM      8  CA  GLY A   6      -9.500   2.300   1.600  0.50 20.00           C";
        return true;
    });
    const Conformation c = readModel(twice.path());
    ASSERT_EQ(c.residues.size(), 4u);
    ASSERT_EQ(c.angles.size(), 4u);
    EXPECT_NEAR(c.residues[1].getAtom("CA").x, -0.399, 1e-6);
    const Conformation plain = readModel(kFixture);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.angles[i].x, plain.angles[i].x);
        EXPECT_EQ(c.angles[i].y, plain.angles[i].y);
    }
}

TEST(GetConformation, CoincidingCalphaGiveTheUndefinedAngle) {
    // SER 7's CA moved onto GLY 6's; water dropped so the chain runs on.
    const FixtureVariant stacked("stacked", [](std::string& line) {
        if (isRecord(line, "HOH")) return false;
        if (line.rfind("ATOM     12  CA  SER", 0) == 0) line.replace(30, 24, "  -0.399   2.265   1.500");
        return true;
    });
    const Conformation c = readModel(stacked.path());
    ASSERT_EQ(c.angles.size(), 8u);
    // Angles whose Cα triple (theta i: i-1, i, i+1) or quadruple (tau i: i-2 .. i+1)
    // holds the coinciding pair 1, 2 have no value; the others keep theirs.
    for (int i : {1, 2}) EXPECT_EQ(c.angles[i].x, 0.0f) << i;
    for (int i : {2, 3}) EXPECT_NEAR(c.angles[i].y, 0.0f, 1e-6) << i;
    EXPECT_GT(c.angles[3].x, 0.5f);
    EXPECT_GT(std::fabs(c.angles[4].y), 0.1f);
}

TEST(GetConformation, MissingFileLeavesTheAnglesAlone) {
    std::vector<RESIDUE> residues(2);
    std::vector<Vector2> angles(3, Vector2(1.0f, 2.0f));
    std::ostringstream log;
    const std::string path = TESSARIN_TEST_DATA "/structure/no_such_model.pdb";
    EXPECT_EQ(GetConformation(path, residues, angles, log), -1);
    EXPECT_TRUE(residues.empty());
    EXPECT_EQ(angles.size(), 3u);
    EXPECT_EQ(log.str(), "Can not find protein file " + path + "\n");
}

// BALL crashes on a NUL byte inside a record (fuzzing found it in a residue
// name): neither reader gives such a file to BALL.
TEST(PdbModelReader, ANulByteInTheFileIsRefused) {
    const FixtureVariant nul("nul", [](std::string& line) {
        if (line.rfind("ATOM", 0) == 0 && line.substr(17, 3) == "ALA") line[19] = '\0';
        return true;
    });
    expectRefusedByBothReaders(nul.path(), nul.path() + ": a NUL byte in the file; not a PDB text file");
}

// BALL crashes on an ATOM or HETATM record that ends before the chain
// identifier in column 22 (fuzzing found "ATOM    5  1.00  000"): neither
// reader gives one to BALL. The first record of the residue is cut.
TEST(PdbModelReader, ARecordEndingBeforeTheChainIsRefused) {
    struct Case {
        const char* residue;
        std::size_t columns;
        const char* end;  // kept after the cut: a carriage return counts for nothing
        const char* refusal;  // after "<file>:<line>: "; empty when read
    };
    const Case cases[] = {
        {"ALA", 20, "", "the ATOM record of 20 columns ends before its chain identifier (column 22)"},
        {"GLY", 21, "\r", "the ATOM record of 21 columns ends before its chain identifier (column 22)"},
        {"HOH", 6, "", "the HETATM record of 6 columns ends before its chain identifier (column 22)"},
        {"ALA", 22, "", ""},
    };
    for (const Case& c : cases) {
        int lineNo = 0, cutLine = 0;
        const FixtureVariant cut("cut", [&](std::string& line) {
            ++lineNo;
            if (cutLine == 0 && line.size() > 20 && line.substr(17, 3) == c.residue) {
                line = line.substr(0, c.columns) + c.end;
                cutLine = lineNo;
            }
            return true;
        });
        ASSERT_GT(cutLine, 0) << c.residue;
        std::ostringstream log;
        std::vector<Vector3> native;
        int start = 0;
        if (*c.refusal == '\0') {
            EXPECT_EQ(readModel(cut.path()).status, 1) << c.columns;
            EXPECT_EQ(readNativeConformation(cut.path(), native, start, log), 1);
            continue;
        }
        SCOPED_TRACE("cut at " + std::to_string(c.columns));
        expectRefusedByBothReaders(cut.path(), cut.path() + ": line " + std::to_string(cutLine) + ": " + c.refusal);
    }
}

// BALL also crashes on a HETATM with an alternate location other than blank
// or A before any atom of the first location (fuzzing found '4', and 0xFF
// after an ATOM of location E); a water put before the first ATOM record,
// or after it, shows which are refused.
TEST(PdbModelReader, AHeteroAtomOfASecondLocationBeforeAnyFirstIsRefused) {
    const struct {
        char location;
        bool first;
        bool refused;
    } cases[] = {{'B', true, true}, {'4', true, true}, {'A', true, false}, {' ', true, false}, {'B', false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.location) + (c.first ? " first" : " after an ATOM"));
        const std::string water =
            std::string("HETATM  999  O  ") + c.location + "HOH W 900      10.000  10.000  10.000  0.50 20.00           O";
        int lineNo = 0, atomLine = 0;
        bool placed = false;
        const FixtureVariant variant("altloc", [&](std::string& line) {
            ++lineNo;
            if (!placed && line.compare(0, 6, "ATOM  ") == 0) {
                line = c.first ? water + "\n" + line : line + "\n" + water;
                atomLine = lineNo;
                placed = true;
            }
            return true;
        });
        ASSERT_TRUE(placed);
        std::ostringstream log;
        std::vector<Vector3> native;
        int start = 0;
        if (!c.refused) {
            EXPECT_EQ(readModel(variant.path()).status, 1);
            EXPECT_EQ(readNativeConformation(variant.path(), native, start, log), 1);
            continue;
        }
        const std::string line = variant.path() + ": line " + std::to_string(atomLine) +
                                 ": the HETATM record has the alternate location '" + c.location +
                                 "' (column 17) before any atom of the first location (blank or A)";
        expectRefusedByBothReaders(variant.path(), line);
    }
}

// BALL's line buffer holds 254 characters and its reader stopped at a longer
// line as if the file ended there: a decoy's label remark (266 characters for
// 67 residues) before the first ATOM record gave 0 residues. Lines of any
// length, before or among the atoms, now read as the file without them; so
// does an ATOM record with text past its 80 columns.
TEST(PdbModelReaders, LinesOfAnyLengthReadLikeTheFileWithoutThem) {
    struct Case {
        const char* what;
        std::size_t length;  // of the inserted line, carriage return included
        const char* after;   // the line goes after the first record starting so; "" before the first line
        bool crlf;
    };
    const Case cases[] = {
        {"254 columns first", 254, "", false},
        {"255 columns first", 255, "", false},
        {"254 columns and a carriage return", 255, "", true},
        {"the label remark of 67 residues", 266, "", false},
        {"64 kB among the atoms", 65536, "ATOM     12  CA  SER", false},
        {"in the second chain", 300, "ATOM     25  N   LYS", false},
    };
    const Conformation plain = readModel(kFixture);
    std::vector<Vector3> plainNative;
    int plainStart = 0;
    std::ostringstream plainLog;
    ASSERT_EQ(readNativeConformation(kFixture, plainNative, plainStart, plainLog), 1);
    const std::string dryLog = plain.log.substr(plain.log.find('\n'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string end = c.crlf ? "\r" : "";
        const std::string remark = ("REMARK   3 SAMPLED LABELS : " + std::string(c.length, 'f')).substr(0, c.length - end.size()) + end;
        bool placed = false;
        const FixtureVariant variant("long", [&](std::string& line) {
            if (!placed && (*c.after == '\0' || line.rfind(c.after, 0) == 0)) {
                line = *c.after == '\0' ? remark + "\n" + line : line + "\n" + remark;
                placed = true;
            }
            return true;
        });
        ASSERT_TRUE(placed);
        const Conformation read = readModel(variant.path());
        ASSERT_EQ(read.status, 1);
        EXPECT_EQ(namesOf(read.residues), namesOf(plain.residues));
        EXPECT_EQ(read.log.substr(read.log.find('\n')), dryLog);
        ASSERT_EQ(read.angles.size(), plain.angles.size());
        for (std::size_t i = 0; i < plain.angles.size(); ++i) {
            EXPECT_EQ(read.angles[i].x, plain.angles[i].x) << i;
            EXPECT_EQ(read.angles[i].y, plain.angles[i].y) << i;
        }
        std::vector<Vector3> native;
        int start = 0;
        std::ostringstream log;
        ASSERT_EQ(readNativeConformation(variant.path(), native, start, log), 1);
        EXPECT_EQ(start, plainStart);
        EXPECT_EQ(native, plainNative);
    }

    // Text past column 80 of an ATOM record is no field of it.
    const FixtureVariant wide("wide", [](std::string& line) {
        if (line.rfind("ATOM", 0) == 0) line += std::string(400 - line.size(), ' ') + "trailing text";
        return true;
    });
    const Conformation read = readModel(wide.path());
    ASSERT_EQ(read.residues.size(), plain.residues.size());
    for (std::size_t i = 0; i < plain.residues.size(); ++i) {
        ASSERT_EQ(read.residues[i].arrAtoms.size(), plain.residues[i].arrAtoms.size()) << i;
        for (std::size_t k = 0; k < plain.residues[i].arrAtoms.size(); ++k) {
            const ATOM& a = read.residues[i].arrAtoms[k];
            const ATOM& b = plain.residues[i].arrAtoms[k];
            EXPECT_TRUE(a.name == b.name && a.x == b.x && a.y == b.y && a.z == b.z) << i << " " << b.name;
        }
    }
}

// BALL read a folder as an empty protein, and a device would never end: both
// readers take them as a file that does not exist.
TEST(PdbModelReader, AFolderOrADeviceReadsAsAMissingFile) {
    for (const std::string& path : {std::string(TESSARIN_TEST_DATA "/structure"), std::string("/dev/zero")}) {
        std::ostringstream log;
        std::vector<RESIDUE> residues;
        std::vector<Vector2> angles;
        EXPECT_EQ(GetConformation(path, residues, angles, log), -1) << path;
        std::vector<Vector3> native;
        int start = 0;
        EXPECT_EQ(readNativeConformation(path, native, start, log), -1) << path;
        EXPECT_EQ(log.str(), "Can not find protein file " + path + "\nCan not find protein file " + path + "\n");
    }
}

TEST(NativeConformation, WaterIsSkippedAndTheIonEndsTheTrace) {
    std::vector<Vector3> native(1);
    int start = -7;
    std::ostringstream log;
    EXPECT_EQ(readNativeConformation(kFixture, native, start, log), 1);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(log.str(), "protein data read with 2 chains; 10 residues.\n###startID=5getConformation done.\n");
    const std::vector<ParsedResidue> parsed = parsePdb(kFixture);
    ASSERT_EQ(native.size(), 8u);  // A5-V8, K1-E3, MSE4
    for (int i = 0, p = 0; i < 8; ++i, ++p) {
        if (parsed[p].name == "HOH") ++p;
        const Point ca = firstCa(parsed[p]);
        EXPECT_NEAR(native[i].x, ca.x, 1e-5);
        EXPECT_NEAR(native[i].y, ca.y, 1e-5);
        EXPECT_NEAR(native[i].z, ca.z, 1e-5);
    }
}

TEST(NativeConformation, IonBetweenTheChainsEndsTheTrace) {
    const FixtureVariant sodium("sodium", [](std::string& line) {
        if (isRecord(line, "HOH"))
            line = "HETATM   24 NA    NA A 102      10.000  10.000  10.000  1.00 20.00          NA";
        return true;
    });
    std::vector<Vector3> native;
    int start = 0;
    std::ostringstream log;
    EXPECT_EQ(readNativeConformation(sodium.path(), native, start, log), 1);
    EXPECT_EQ(native.size(), 4u);
}

TEST(NativeConformation, RealChainStartsAtItsFirstResidueNumber) {
    const std::string path = kMustang + "1zaa2.pdb";
    const std::vector<ParsedResidue> parsed = parsePdb(path);
    std::vector<Vector3> native;
    int start = 0;
    std::ostringstream log;
    EXPECT_EQ(readNativeConformation(path, native, start, log), 1);
    EXPECT_EQ(start, 34);
    EXPECT_NE(log.str().find("###startID=34getConformation done.\n"), std::string::npos);
    ASSERT_EQ(native.size(), parsed.size());
    EXPECT_NEAR(native.back().z, firstCa(parsed.back()).z, 1e-5);
}

TEST(NativeConformation, MissingFileKeepsTheStart) {
    std::vector<Vector3> native(3);
    int start = 12;
    std::ostringstream log;
    const std::string path = TESSARIN_TEST_DATA "/structure/no_such_native.pdb";
    EXPECT_EQ(readNativeConformation(path, native, start, log), -1);
    EXPECT_TRUE(native.empty());
    EXPECT_EQ(start, 12);
    EXPECT_EQ(log.str(), "Can not find protein file " + path + "\n");
}

// BALL refuses an ATOM record cut off before its insertion code: the model
// reader ends the run naming the file; the native one, whose file the run
// may go without, reports it and gives -1 as for a missing file.
TEST(PdbModelReaders, OtherBallFailuresEndTheRunNamingTheFile) {
    const FixtureVariant cut("cut", [](std::string& line) {
        if (line.rfind("ATOM      7  N   GLY", 0) == 0) line = line.substr(0, 26);
        return true;
    });
    std::vector<RESIDUE> residues;
    std::vector<Vector2> angles;
    std::ostringstream log;
    try {
        GetConformation(cut.path(), residues, angles, log);
        ADD_FAILURE() << "expected a FatalError from the model reader";
    } catch (const FatalError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(cut.path() + ": BALL InvalidArgument: ", 0), 0u) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos);
        EXPECT_EQ(e.status(), 1);
    }
    EXPECT_EQ(log.str(), "");
    std::vector<Vector3> native(2);
    int start = 12;
    EXPECT_EQ(readNativeConformation(cut.path(), native, start, log), -1);
    EXPECT_TRUE(native.empty());
    EXPECT_EQ(start, 12);
    const std::string reported = log.str();
    EXPECT_EQ(reported.rfind(cut.path() + ": BALL InvalidArgument: ", 0), 0u) << reported;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
}

// A native file cut inside its last atom record (no line end, and columns
// 31-54 not three numbers) would give part of the trace: it reads as a
// missing one, with a line naming it. A last record without a line end but
// with its coordinates, a last residue without O, and a Cα-only file are
// whole structures and read; so does a file cut between two records, which
// cannot be told from a shorter structure.
TEST(NativeConformation, OnlyAFileCutInsideItsLastRecordReadsAsMissing) {
    std::ifstream in(kFixture);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text up to and with line n (from 1).
    auto through = [&](int n) {
        std::size_t end = 0;
        for (int k = 0; k < n; ++k) end = text.find('\n', end) + 1;
        return text.substr(0, end);
    };
    const std::string line41 = through(41).substr(through(40).size());
    ASSERT_EQ(line41.substr(0, 26), "ATOM     36  CA  GLU B   3");
    std::string calphaOnly;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t next = text.find('\n', at) + 1;
        const std::string line = text.substr(at, next - at);
        if (line.compare(0, 4, "ATOM") != 0 || line.compare(12, 4, " CA ") == 0) calphaOnly += line;
        at = next;
    }
    const std::string path = std::string(TESSARIN_BINARY_DIR) + "/native_cut_" + std::to_string(getpid()) + ".pdb";
    const std::string inside = ": line 41: the file ends inside an atom record (no line end after it); it is cut short";
    const Vector3 gluCA(2.161f, -0.787f, 10.5f);
    struct Case {
        std::string text;
        std::string fault;  // after the path; "" when the file reads
        std::size_t calphas;
        bool endsAtGlu;  // the trace's last Cα is GLU B 3's
    };
    const Case cases[] = {
        {through(40) + "ATOM     36  CA  GLU B   3       2.1", inside, 0, false},
        {through(40) + line41.substr(0, 50), inside, 0, false},
        {through(40) + line41.substr(0, 54), "", 7, true},
        {through(41).substr(0, through(41).size() - 1), "", 7, true},
        {through(40), "", 6, false},
        {through(42), "", 7, true},
        {through(38), "", 6, false},
        {calphaOnly, "", 8, false},
        {text.substr(0, text.size() - 1), "", 8, false},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.text;
        std::vector<Vector3> native(2);
        int start = 12;
        std::ostringstream log;
        const int result = readNativeConformation(path, native, start, log);
        if (!c.fault.empty()) {
            EXPECT_EQ(result, -1) << c.fault;
            EXPECT_TRUE(native.empty());
            EXPECT_EQ(start, 12);
            EXPECT_EQ(log.str(), path + c.fault + "\n");
        } else {
            EXPECT_EQ(result, 1) << c.text.size();
            EXPECT_EQ(native.size(), c.calphas) << c.text.size();
            if (c.endsAtGlu && !native.empty()) {
                EXPECT_EQ(native.back(), gluCA) << c.text.size();
            }
            EXPECT_EQ(log.str().find("cut short"), std::string::npos) << log.str();
        }
    }
    std::remove(path.c_str());
}
