// Decoy output: fixed-column records against a file laid out independently,
// reading back through BALL, values the columns cannot hold, decoy numbers
// and names, and files that appear complete or not at all.
#include "driver/DecoyOutput.h"

#include "DriverTestUtil.h"
#include "common/FatalError.h"
#include "common/InterruptCleanup.h"
#include "scoring/ScoringByRadius.h"

#include <BALL/FORMAT/PDBFile.h>
#include <BALL/KERNEL/PTE.h>
#include <BALL/KERNEL/PDBAtom.h>
#include <BALL/KERNEL/chain.h>
#include <BALL/KERNEL/protein.h>
#include <BALL/KERNEL/residue.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>

namespace {

using drivertest::ScratchDir;
using drivertest::slurp;

// The name is written as a C string so that a whole residue can be given as a braced list. An
// empty name stands for a slot without an atom, as the glycine below uses it.
struct Placed {
    const char* name;
    double x, y, z;
};

// Atoms are added in the order listed, so the list decides which slot each one takes. A nameless
// entry is added like the others and keeps the slots after it in place.
RESIDUE residue(const std::vector<Placed>& atoms) {
    RESIDUE r;
    for (const Placed& p : atoms) {
        ATOM a;
        a.name = p.name;
        a.x = p.x;
        a.y = p.y;
        a.z = p.z;
        r.addAtom(a);
    }
    return r;
}

// Alanine, glycine, alanine with atoms in the assembly's order: CA, Cβ slot
// (nameless for glycine), C, O, N, then HN on the interior residue.
std::vector<RESIDUE> agaChain() {
    // The coordinates are multiples of 1/8, so three decimals print them exactly and no rounding
    // enters the comparisons. The last Cβ sits close to the column limits: -999.500 and 9999.500
    // each take eight characters, the full width of a coordinate field.
    return {
        residue({{"CA", 1.0, 2.0, 3.0}, {"CB", 1.5, 3.25, 3.875}, {"C", 2.25, 1.125, 3.5}, {"O", 2.125, -0.125, 3.5},
                 {"N", -0.25, 1.5, 2.75}}),
        residue({{"CA", 3.5, 1.625, 3.125}, {"", 0, 0, 0}, {"C", 4.75, 2.375, 3.0}, {"O", 4.875, 3.5, 2.75},
                 {"N", 3.375, 1.5, 3.25}, {"HN", 3.0, 1.0, 3.5}}),
        residue({{"CA", 6.0, 1.625, 2.875}, {"CB", -999.5, 9999.5, -12.25}, {"C", 7.25, 2.5, 3.0},
                 {"O", 7.5, 3.625, 2.5}, {"N", 5.875, 1.75, 3.0}}),
    };
}

// TESSARIN_TEST_DATA has to be defined as a string when the test is compiled; it names the folder
// that holds the driver fixtures.
std::string fixture(const std::string& name) { return std::string(TESSARIN_TEST_DATA) + "/driver/" + name; }

// The three writers are called in the order in which their parts stand in a decoy file. The result
// is compared as one string, so a changed blank or line end fails the test as much as a wrong
// number.
TEST(DecoyOutput, ThetaTauDecoyMatchesItsLayoutByteForByte) {
    ScoringByRadius main;
    main.br = 0.5;
    main.rg = 10.25;
    main.ru = 3.0;
    std::ostringstream out;
    // A stream left in another format by earlier output changes nothing.
    out << std::fixed << std::setprecision(1);
    writeEnergyRemarks(out, -1234.5678, &main);
    // The repeated d0 shows through the fixture how equal labels are written; they reach the
    // writer as a plain list.
    writeLabelRemark(out, {"d0", "d0", "f12"});
    writeBackboneAtoms(out, "AGA", agaChain());
    EXPECT_EQ(out.str(), slurp(fixture("aga_decoy.pdb")));
}

TEST(DecoyOutput, DecoyReadsBackThroughBall) {
    ScratchDir dir;
    std::ostringstream text;
    // A null main term is valid input: the energy line is written alone, without the values taken
    // from a radius term.
    writeEnergyRemarks(text, 0.0, nullptr);
    writeLabelRemark(text, {});
    writeBackboneAtoms(text, "AGA", agaChain());
    const std::string path = dir.write("aga.pdb", text.str());

    BALL::PDBFile file(path);
    BALL::Protein protein;
    file >> protein;
    file.close();

    std::vector<std::string> names;
    std::vector<BALL::Vector3> positions;
    // The unary plus of a BALL iterator tells whether it still points at an atom, so it serves as
    // the end test here.
    for (BALL::AtomIterator it = protein.beginAtom(); +it; ++it) {
        names.push_back(std::string(it->getResidue()->getName()) + ":" + std::string(it->getName()));
        positions.push_back(it->getPosition());
    }
    // The written order is N, CA, C, O, CB, while the chain holds CA, CB, C, O, N. The HN of the
    // glycine is not written and its nameless slot yields no CB, which leaves 5 + 4 + 5 = 14
    // atoms.
    const std::vector<std::string> expectedNames = {"ALA:N", "ALA:CA", "ALA:C", "ALA:O", "ALA:CB", "GLY:N", "GLY:CA",
                                                    "GLY:C", "GLY:O", "ALA:N", "ALA:CA", "ALA:C", "ALA:O", "ALA:CB"};
    EXPECT_EQ(names, expectedNames);
    // The expected positions are gathered by name in the written order, not in slot order. The
    // lookup finds no CB in the glycine, so that entry drops out here just as it does in the file.
    std::vector<BALL::Vector3> expected;
    for (const RESIDUE& r : agaChain())
        for (const char* n : {"N", "CA", "C", "O", "CB"})
            if (const ATOM* a = r.findAtom(n))
                expected.emplace_back(static_cast<float>(a->x), static_cast<float>(a->y), static_cast<float>(a->z));
    // The sizes must agree before the loop, which indexes both lists by the same i; ASSERT leaves
    // the test here instead of reading past the end.
    ASSERT_EQ(positions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_LT(positions[i].getDistance(expected[i]), 0.001f) << names[i];
}

// The value fills twelve columns after the equals sign, right-aligned with six significant digits.
// So -1234.5678 becomes -1234.57 behind four blanks, and -1.23457e+08 fills the field with no
// blank left.
TEST(DecoyOutput, RemarkLines) {
    struct Case {
        double energy;
        const char* line;
    };
    const Case cases[] = {
        {-1234.5678, "REMARK   2 Energy =    -1234.57\n"},
        {0.0, "REMARK   2 Energy =           0\n"},
        {1e-7, "REMARK   2 Energy =       1e-07\n"},
        {-123456789.0, "REMARK   2 Energy =-1.23457e+08\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        writeEnergyRemarks(out, c.energy, nullptr);
        EXPECT_EQ(out.str(), c.line);
    }
    // An empty label list still gives its remark line, including the blank after the colon.
    std::ostringstream labels;
    writeLabelRemark(labels, {});
    EXPECT_EQ(labels.str(), "REMARK   3 SAMPLED LABELS : \n");
}

TEST(DecoyOutput, AtomSelectionAndResidueNames) {
    // A first-position glycine holds neither N nor Cβ: CA, C, O only. A named
    // atom that sits at the origin is present and written.
    const std::vector<RESIDUE> chain = {
        residue({{"CA", 1, 1, 1}, {"", 0, 0, 0}, {"C", 2, 1, 1}, {"O", 0, 0, 0}}),
        residue({{"CA", 4, 1, 1}}),
    };
    // The sequence is in lower case on purpose: g still gives GLY, and b, which names no single
    // amino acid, gives XXX. Serial numbers count the atoms written and run on across residues, so
    // the CA of the second residue is number 4, not 5.
    std::ostringstream out;
    writeBackboneAtoms(out, "gb", chain);
    std::istringstream lines(out.str());
    std::vector<std::string> heads;
    // The first 26 characters run through the residue number and stop before the coordinates,
    // which this test leaves aside.
    for (std::string line; std::getline(lines, line);) heads.push_back(line.substr(0, 26));
    EXPECT_EQ(heads, (std::vector<std::string>{"ATOM      1  CA  GLY     1", "ATOM      2  C   GLY     1",
                                               "ATOM      3  O   GLY     1", "ATOM      4  CA  XXX     2"}));

    for (char c : std::string("BJOUXZbjouxz")) EXPECT_STREQ(residueName3(c), "XXX") << c;
    // The letters and the names below are paired by position, so a change to one list needs the
    // same change in the other.
    const std::string amino = "ACDEFGHIKLMNPQRSTVWY";
    const char* const names[] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
                                 "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
    for (std::size_t i = 0; i < amino.size(); ++i) {
        EXPECT_STREQ(residueName3(amino[i]), names[i]);
        EXPECT_STREQ(residueName3(static_cast<char>(std::tolower(amino[i]))), names[i]);
    }
    EXPECT_STREQ(residueName3('*'), "XXX");
}

// Each refused case breaks one limit: four characters for the residue number, five for the serial,
// three for the residue name, four for the atom name and eight for a coordinate. The limit applies
// to the rounded text: 9999.9996 is below 10000 but would print as 10000.000, nine characters.
TEST(DecoyOutput, ValuesTheColumnsCannotHoldAreRefused) {
    struct Case {
        int resSeq;
        const char* residue;
        int serial;
        const char* atom;
        double x;
        bool fits;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {9999, "ALA", 99999, "CA", 9999.999, true},   {1, "ALA", 1, "CA", -999.999, true},
        {1, "ALA", 1, "CA", 9999.9996, false},         {1, "ALA", 1, "CA", -999.9996, false},
        {1, "ALA", 1, "CA", 10000.0, false},            {1, "ALA", 1, "CA", nan, false},
        {1, "ALA", 1, "CA", HUGE_VAL, false},           {10000, "ALA", 1, "CA", 0.0, false},
        {-1000, "ALA", 1, "CA", 0.0, false},            {1, "ALA", 100000, "CA", 0.0, false},
        {1, "ALAN", 1, "CA", 0.0, false},               {1, "ALA", 1, "OXT12", 0.0, false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        if (c.fits) {
            ThetaTauOptimizer::writeDecoyAtom(out, c.resSeq, c.residue, c.serial, c.atom, c.x, 0.0, 0.0);
            // Both accepted cases sit at the limits of their fields and must still give a record
            // of the same length, so no field has pushed the next one aside.
            EXPECT_EQ(out.str().size(), 67u) << out.str();
        } else {
            EXPECT_THROW(ThetaTauOptimizer::writeDecoyAtom(out, c.resSeq, c.residue, c.serial, c.atom, c.x, 0.0, 0.0),
                         PdbFieldOverflow)
                << c.resSeq << " " << c.residue << " " << c.serial << " " << c.atom << " " << c.x;
            // The refusal has to come before the first character is written; otherwise a caller
            // that catches the exception would be left with half a record in its stream.
            EXPECT_EQ(out.str(), "");
        }
    }
}

TEST(DecoyOutput, DecoyNumbersAndNames) {
    // The number is the sum of the squares, 9 + 16 = 25, in 32-bit unsigned arithmetic. That is
    // why -4, passed as 4294967292, gives the same result: its square wraps to 16.
    EXPECT_EQ(decoyNumber(3, 4), 25u);
    EXPECT_EQ(decoyNumber(3, static_cast<std::uint32_t>(-4)), 25u);  // r enters squared
    // 70000² = 4 900 000 000 wraps modulo 2^32.
    EXPECT_EQ(decoyNumber(70000, 0), 4900000000ull - 4294967296ull);
    // The number is printed unsigned, so the largest value appears as 4294967295 and not as -1.
    // The folder is joined with a slash even if it already ends in one, as the next line shows.
    EXPECT_EQ(decoyFileName("out", "1abc", 4294967295u), "out/1abc4294967295.pdb");
    EXPECT_EQ(decoyFileName("./", "p", 7), ".//p7.pdb");
}

TEST(DecoyFile, PublishesCompleteFilesWithoutReplacing) {
    ScratchDir dir;
    const std::string taken = dir.write("p1.pdb", "earlier decoy\n");
    {
        DecoyFile file(dir.path + "/p1.pdb");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // it. The text is therefore complete on disk before publish gives the file its final name.
        std::ofstream(file.temporaryPath()) << "new decoy\n";
        // Until it is published the decoy exists only under a hidden name.
        EXPECT_EQ(dir.files().size(), 2u);
        // A taken name makes publish return false and leaves both files alone, so the same object
        // can try again under another name, as it does two lines below.
        EXPECT_FALSE(file.publish(taken));
        EXPECT_EQ(slurp(taken), "earlier decoy\n");
        EXPECT_TRUE(file.publish(dir.path + "/p2.pdb"));
    }
    EXPECT_EQ(slurp(dir.path + "/p2.pdb"), "new decoy\n");
    EXPECT_EQ(dir.files().size(), 2u);  // no temporary file left behind
    struct stat st;
    ASSERT_EQ(stat((dir.path + "/p2.pdb").c_str(), &st), 0);
    // The mask can be read only by setting it, so it is put back at once. A published decoy must
    // have the rights of an ordinary new file: a mask of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    {
        DecoyFile abandoned(dir.path + "/p3.pdb");
        std::ofstream(abandoned.temporaryPath()) << "half";
    }
    EXPECT_EQ(dir.files().size(), 2u);  // an unpublished file disappears
}

TEST(DecoyFile, DrawsAnotherNumberForATakenName) {
    ScratchDir dir;
    const std::string taken = dir.write("p5.pdb", "earlier\n");
    DecoyFile file(taken);
    std::ofstream(file.temporaryPath()) << "decoy\n";
    // The seed matches the taken p5.pdb and is passed by reference. After the call it holds the
    // number that was finally used, so a caller can rebuild the file name from it.
    int seed = 5;
    const std::string name = publishDecoy(file, dir.path, "p", taken, seed);
    EXPECT_NE(name, taken);
    EXPECT_EQ(name, decoyFileName(dir.path, "p", static_cast<std::uint32_t>(seed)));
    EXPECT_EQ(slurp(name), "decoy\n");
    EXPECT_EQ(slurp(taken), "earlier\n");
}

TEST(DecoyFile, FolderThatCannotHoldTheDecoy) {
    try {
        // The constructor itself creates the temporary file, so an unusable folder is reported
        // here and not at publishing. The test compares the start of the message and leaves its
        // tail open.
        DecoyFile file("/nonexistent-tessarin-folder/p1.pdb");
        ADD_FAILURE() << "created";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("/nonexistent-tessarin-folder/p1.pdb: cannot create the decoy file", 0),
                  0u)
            << e.what();
        EXPECT_EQ(e.status(), 1);
    }
}

TEST(DecoyFile, AnInterruptRemovesTheTemporaryFileOnly) {
    // In a child process: the handlers, a decoy being written (or one
    // published), then the signal; the child must end by that signal. Every
    // signal that ends a run from outside is handled alike.
    for (int signal : kEndingSignals)
        for (bool published : {false, true}) {
            ScratchDir dir;
            // The child inherits a copy of the ScratchDir object. It must leave through _exit or
            // the signal, since a normal return would run the destructors and delete the folder
            // under the parent.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const rlimit noCore = {0, 0};  // SIGQUIT, SIGXCPU and SIGXFSZ would dump one
                setrlimit(RLIMIT_CORE, &noCore);
                removeTemporaryFilesOnInterrupt();
                DecoyFile file(dir.path + "/p1.pdb");
                std::ofstream(file.temporaryPath()) << "decoy\n";
                if (published && !file.publish(dir.path + "/p1.pdb")) _exit(3);
                raise(signal);
                _exit(4);  // the signal did not end the process
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // The exit codes 3 and 4 of the child count as failures here, because the child must
            // have been ended by the very signal it raised. Cleaning up and then exiting normally
            // would not do.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
            const std::vector<std::string> expected = published ? std::vector<std::string>{"p1.pdb"}
                                                                : std::vector<std::string>{};
            EXPECT_EQ(dir.files(), expected) << signal << (published ? " published" : " being written");
        }
}

// A signal the run was started to ignore (nohup: SIGHUP) stays ignored.
TEST(DecoyFile, AnIgnoredSignalStaysIgnored) {
    ScratchDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal is set to be ignored before the handlers are installed; this order imitates a
        // run that inherits the setting from its starter.
        signal(SIGHUP, SIG_IGN);
        removeTemporaryFilesOnInterrupt();
        DecoyFile file(dir.path + "/p1.pdb");
        raise(SIGHUP);
        _exit(5);  // still running: the signal was ignored
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

// A chain of three residues made by hand, as the peptide builder would hand it over.
std::unique_ptr<BALL::Protein> smallProtein() {
    // Inserting an object into its BALL parent hands over ownership, so the plain new calls need
    // no matching delete; the returned protein releases the whole tree.
    auto protein = std::make_unique<BALL::Protein>("P");
    auto* chain = new BALL::Chain("A");
    protein->insert(*chain);
    const char* names[] = {"ALA", "GLY", "SER"};
    for (int i = 0; i < 3; ++i) {
        auto* res = new BALL::Residue(names[i], BALL::String(i + 1));
        chain->insert(*res);
        const char* atomNames[] = {"N", "CA", "C", "O"};
        for (int k = 0; k < 4; ++k) {
            auto* atom = new BALL::PDBAtom();
            atom->setName(atomNames[k]);
            // The element comes from the first letter of the atom name, so CA is taken as carbon
            // and not as calcium.
            atom->setElement(BALL::PTE[std::string(1, atomNames[k][0])]);
            atom->setPosition(BALL::Vector3(1.5f * i + 0.25f * k, 0.5f * k, -1.0f * i));
            res->insert(*atom);
        }
    }
    return protein;
}

TEST(PhiPsiDecoy, WritesTheKeptModelWithBall) {
    ScratchDir dir;
    drivertest::OpenPhiPsi opt("pp");
    // Writing without a kept model must fail before a temporary file is made, which the empty
    // folder on the next line confirms.
    EXPECT_THROW(opt.writeDecoy(dir.path), FatalError);  // nothing kept yet
    EXPECT_TRUE(dir.files().empty());

    opt.setBestProtein(smallProtein());
    opt.randomSeed = 17;
    opt.writeDecoy(dir.path);
    const std::vector<std::string> files = dir.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(dir.path + "/" + files[0], decoyFileName(dir.path, "pp", static_cast<std::uint32_t>(opt.randomSeed)));

    BALL::PDBFile in(dir.path + "/" + files[0]);
    BALL::Protein back;
    in >> back;
    // The first protein was handed over to the optimizer, so an equal one is built for the
    // comparison.
    auto original = smallProtein();
    BALL::AtomIterator a = original->beginAtom(), b = back.beginAtom();
    int count = 0;
    for (; +a && +b; ++a, ++b, ++count) {
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_LT(a->getPosition().getDistance(b->getPosition()), 0.001f);
    }
    // The loop ends with the shorter of the two proteins. A count of 3 × 4 = 12 shows that no atom
    // was lost, and the check after it that the file holds none beyond these.
    EXPECT_EQ(count, 12);
    EXPECT_FALSE(+b);
}

}  // namespace
