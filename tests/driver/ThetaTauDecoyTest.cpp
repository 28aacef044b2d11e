// The theta/tau decoy writer end to end: a known Cα trace is completed by the
// backbone assembly (the shipped BBQ table) and written under a drawn decoy
// number; the file is checked column by column and read back through BALL.
#include "DriverTestUtil.h"
#include "common/FatalError.h"
#include "driver/DecoyOutput.h"
#include "scoring/ScoringFunction.h"
#include "structure/BackboneAssembler.h"

#include <BALL/FORMAT/PDBFile.h>
#include <BALL/KERNEL/PDBAtom.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

using drivertest::ScratchDir;
typedef ConformationOptimizer::Vector3 Vector3;

// The path climbs from the test data to the examples' configuration, so the assembly here uses the
// shipped tables rather than test copies.
std::string shipped(const std::string& name) {
    return std::string(TESSARIN_TEST_DATA) + "/../../examples/config/" + name;
}

// Cα of an ideal α-helix: radius 2.3 Å, 100° and 1.5 Å rise per residue.
std::vector<Vector3> helixTrace(int n) {
    // Residue 0 lies at (12.3, -5, 20). A 100° turn spans a chord of about 3.52 Å, which with the
    // 1.5 Å rise puts neighbours about 3.83 Å apart. Every y is negative, so the sign has to fit
    // its column too.
    std::vector<Vector3> trace;
    for (int i = 0; i < n; ++i) {
        const double a = i * 100.0 * M_PI / 180.0;
        trace.emplace_back(static_cast<float>(10.0 + 2.3 * std::cos(a)), static_cast<float>(-5.0 + 2.3 * std::sin(a)),
                           static_cast<float>(20.0 + 1.5 * i));
    }
    return trace;
}

// An optimizer ready to complete a trace: the assembler gets its tables first and is then handed
// over, so the local pointer must not be used afterwards. The using lines make the inherited
// members reachable from the tests.
class Optimizer : public drivertest::OpenThetaTau {
public:
    explicit Optimizer(const std::string& name) : drivertest::OpenThetaTau(name) {
        auto assembler = std::make_unique<BackboneAssembler>();
        assembler->LoadBBQ(shipped("BBQ.dat"));
        assembler->LoadRamaTypology(shipped("RamaTypology.par"));
        setBackboneAssembler(std::move(assembler));
    }
    using drivertest::OpenThetaTau::mEnergy;
    using ConformationOptimizer::mScoringFunction;
};

// The ATOM lines of a decoy, checked column by column against the PDB layout.
struct AtomLine {
    int serial, resSeq;
    // A parsed name keeps its four columns, blanks included, as in " CA ". The expected records
    // built in the test leave out the trailing blanks and are padded before the comparison.
    std::string name, residue;
    double x, y, z;
};

// Each line that does not begin with "ATOM  " goes to remarks in file order, so comparing that
// list also shows up any unexpected record. The offsets count from 0 where PDB columns count from
// 1: x at offset 30 starts in column 31.
std::vector<AtomLine> parseAtoms(const std::string& text, std::vector<std::string>& remarks) {
    std::vector<AtomLine> atoms;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "ATOM  ") != 0) {
            remarks.push_back(line);
            continue;
        }
        EXPECT_EQ(line.size(), 66u) << line;
        EXPECT_EQ(line.substr(11, 1), " ") << line;
        EXPECT_EQ(line.substr(15, 2), "  ") << line;
        EXPECT_EQ(line.substr(20, 2), "  ") << line;
        EXPECT_EQ(line.substr(26, 4), "    ") << line;
        // Occupancy and temperature factor fill six columns each, which brings the line to its 66
        // characters.
        EXPECT_EQ(line.substr(54), "  1.00  0.00") << line;
        AtomLine a;
        a.serial = std::stoi(line.substr(6, 5));
        a.name = line.substr(12, 4);
        a.residue = line.substr(17, 3);
        a.resSeq = std::stoi(line.substr(22, 4));
        a.x = std::stod(line.substr(30, 8));
        a.y = std::stod(line.substr(38, 8));
        a.z = std::stod(line.substr(46, 8));
        atoms.push_back(a);
    }
    return atoms;
}

TEST(ThetaTauDecoy, KnownTraceWrittenAndReadBack) {
    const std::string seq = "GAKLMSAE";
    ScratchDir dir;
    Optimizer opt("prot");
    opt.mProteinSeq = seq;
    opt.mBestStructure = helixTrace(8);
    opt.mBestLabel = {"d0", "d0", "f3", "f17", "f3", "f0", "f12", "d0"};
    opt.mEnergy = -1234.5678;
    std::ostringstream log;
    opt.setScoringFunction(drivertest::configFrom(""), defaultEnergyTermRegistry(), log);
    opt.mainScoringFunction()->br = 0.5;
    opt.mainScoringFunction()->rg = 10.25;
    opt.mainScoringFunction()->ru = 3.0;

    opt.randomSeed = 12;
    testing::internal::CaptureStdout();
    opt.writeDecoy(dir.path);
    const std::string printed = testing::internal::GetCapturedStdout();

    // The name is built after the write, from the value randomSeed holds by then, because the
    // decoy number is drawn and need not be the 12 set above.
    const std::string name = decoyFileName(dir.path, "prot", static_cast<std::uint32_t>(opt.randomSeed));
    EXPECT_EQ(printed, " file= " + name + "\n");
    // Comparing the whole listing, with the folder and its slash cut off, also proves that no
    // second file was left beside the decoy.
    EXPECT_EQ(dir.files(), std::vector<std::string>{name.substr(dir.path.size() + 1)});

    std::vector<std::string> remarks;
    const std::vector<AtomLine> atoms = parseAtoms(drivertest::slurp(name), remarks);
    EXPECT_EQ(remarks, (std::vector<std::string>{"REMARK   2 Energy =    -1234.57", "REMARK   2 br=0.5; rg=10.25; ru=3",
                                                 "REMARK   3 SAMPLED LABELS : d0 d0 f3 f17 f3 f0 f12 d0 "}));

    // The residues the assembly makes of the same trace: the atoms the file must hold.
    std::vector<RESIDUE> residues;
    // Running the assembly again on the same trace gives the reference coordinates. Atoms that
    // findAtom does not return are skipped, and the name order N, CA, C, O, CB is the order
    // required of the file.
    opt.GetConformation(seq, opt.mBestStructure, residues);
    std::vector<AtomLine> expected;
    for (std::size_t i = 0; i < residues.size(); ++i)
        for (const char* n : {"N", "CA", "C", "O", "CB"})
            if (const ATOM* a = residues[i].findAtom(n))
                expected.push_back({0, static_cast<int>(i) + 1, std::string(" ") + n, residueName3(seq[i]), a->x, a->y,
                                    a->z});
    // A first-position glycine has no N and no Cβ; every other residue has
    // N, CA, C, O and, unless a glycine, Cβ.
    ASSERT_EQ(atoms.size(), 3u + 7 * 5);
    // The count of 38 above is worked out by hand, so an atom missing from both lists would still
    // be noticed. Equal sizes are asserted because the loop indexes both vectors with k.
    ASSERT_EQ(atoms.size(), expected.size());
    for (std::size_t k = 0; k < atoms.size(); ++k) {
        const AtomLine& a = atoms[k];
        const AtomLine& e = expected[k];
        // Serials run from 1 without a gap, even though the first residue lacks two atoms.
        EXPECT_EQ(a.serial, static_cast<int>(k) + 1);
        EXPECT_EQ(a.resSeq, e.resSeq);
        EXPECT_EQ(a.residue, e.residue);
        EXPECT_EQ(a.name, (e.name + "  ").substr(0, 4));
        // Coordinates are written with three decimals, so rounding may move each by up to half of
        // the last digit, 0.0005.
        EXPECT_NEAR(a.x, e.x, 0.0005) << k;
        EXPECT_NEAR(a.y, e.y, 0.0005) << k;
        EXPECT_NEAR(a.z, e.z, 0.0005) << k;
        if (a.name == " CA ") {
            // The Cα atoms are also held against the input trace itself, since the reference comes
            // from the same assembly and would share a shift made there.
            const Vector3& ca = opt.mBestStructure[a.resSeq - 1];
            EXPECT_NEAR(a.x, ca.x, 0.0005);
            EXPECT_NEAR(a.y, ca.y, 0.0005);
            EXPECT_NEAR(a.z, ca.z, 0.0005);
        }
    }
    EXPECT_EQ(atoms[0].name + atoms[1].name + atoms[2].name, " CA  C   O  ");

    BALL::PDBFile file(name);
    BALL::Protein protein;
    file >> protein;
    std::size_t k = 0;
    // BALL must return the atoms in file order, as k walks the expected list in step. The
    // assertion stops a surplus atom from indexing past its end, and the count after the loop
    // catches a missing one.
    for (BALL::AtomIterator it = protein.beginAtom(); +it; ++it, ++k) {
        ASSERT_LT(k, expected.size());
        const BALL::Vector3 want(static_cast<float>(expected[k].x), static_cast<float>(expected[k].y),
                                 static_cast<float>(expected[k].z));
        // Rounding by 0.0005 on all three axes adds up to a distance of at most about 0.00087,
        // which the bound of 0.001 allows.
        EXPECT_LT(it->getPosition().getDistance(want), 0.001f) << k;
        EXPECT_EQ(std::string(it->getResidue()->getName()), expected[k].residue);
    }
    EXPECT_EQ(k, expected.size());
}

TEST(ThetaTauDecoy, FailuresLeaveNoFile) {
    const std::string seq = "AAAAAA";
    struct Case {
        const char* what;
        float shift;         // added to every Cα x
        std::string folder;  // "" = the scratch folder
        const char* message;
    };
    // With the shift, the first x becomes 20012.300, nine characters for a field of eight. The
    // second case has a writable trace but no folder to hold the file.
    const Case cases[] = {
        {"coordinates beyond the columns", 20000.0f, "", "does not fit its 8 PDB columns"},
        {"folder that does not exist", 0.0f, "/nonexistent-tessarin-folder", "cannot create the decoy file"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Optimizer opt("prot");
        opt.mProteinSeq = seq;
        std::vector<Vector3> trace = helixTrace(6);
        for (Vector3& p : trace) p.x += c.shift;
        opt.mBestStructure = trace;
        const std::string folder = c.folder.empty() ? dir.path : c.folder;
        try {
            opt.writeDecoy(folder);
            ADD_FAILURE() << c.what;
        } catch (const FatalError& e) {
            const std::string what = e.what();
            // The expected name is again taken after the call, so the message is checked against
            // the number used for this attempt.
            const std::string name = decoyFileName(folder, "prot", static_cast<std::uint32_t>(opt.randomSeed));
            EXPECT_EQ(what.rfind(name + ": ", 0), 0u) << c.what << ": " << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << c.what << ": " << what;
            EXPECT_EQ(e.status(), 1);
        }
        // In the first case the scratch folder is the target, so an empty listing means that not
        // even a partly written decoy stays behind.
        EXPECT_TRUE(dir.files().empty()) << c.what;
    }
}

TEST(ThetaTauDecoy, RefinementDecoyThatCannotBeMergedWritesNothing) {
    // Refinement decoys are merged onto the model's trace: without a
    // theta/tau builder and a model there is nothing to merge, and no file.
    ScratchDir dir;
    Optimizer opt("prot");
    // The segment is what makes this a refinement decoy; no builder, model or best structure is
    // set.
    opt.refine_segments.push_back({2, 4});
    EXPECT_THROW(opt.writeDecoy(dir.path), FatalError);
    EXPECT_TRUE(dir.files().empty());
}

}  // namespace
