// Per-protein input files: the stream readers as tables (each case read with
// LF and with CRLF line ends) and loadSequenceAndSS on files in a scratch folder.
#include "driver/ProteinInputs.h"

#include "DriverTestUtil.h"
#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using drivertest::ScratchDir;

// Puts a carriage return before each line feed. A last line without a line end gets none, so
// "ACDEFGH" reads the same in both variants.
std::string withCRLF(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Indexed by the variant number that lineEnds takes: 0 is LF, 1 is CRLF. It is printed with a
// failed check to tell which form of the text broke.
const char* const kLineEnds[] = {"LF", "CRLF"};

std::string lineEnds(const std::string& text, int variant) { return variant == 0 ? text : withCRLF(text); }

// Adds 1 for each line feed, so text after the last one is not counted. The tests use it to count
// warnings, one line each.
int countLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST(ProteinInputs, SequenceFileForms) {
    struct Case {
        const char* text;
        const char* sequence;
        int warnings;
    };
    const Case cases[] = {
        {">header\nACDE\nFGH\n", "ACDEFGH", 0},
        {">header\nACDE\n# note\nFGH\n", "ACDEFGH", 0},
        {"ACDEFGH", "ACDEFGH", 0},          // bare sequence, no final line end
        {"  ACD  \n\n   \nKLM\n", "ACDKLM", 0},  // blanks trimmed, empty lines skipped
        {"acdEfg\n", "ACDEFG", 0},          // lower case is upper-cased
        {"ABJOUXZ\nxz\n", "ABJOUXZXZ", 1},  // placeholder letters: kept, one warning in all
        {">only a header\n", "", 0},
    };
    for (int v = 0; v < 2; ++v)
        for (const Case& c : cases) {
            std::istringstream in(lineEnds(c.text, v));
            std::ostringstream log;
            EXPECT_EQ(readProteinSequence(in, "p.seq", log), c.sequence) << kLineEnds[v] << ": " << c.text;
            EXPECT_EQ(countLines(log.str()), c.warnings) << kLineEnds[v] << ": " << c.text;
            if (c.warnings) {
                // Searching backwards from position 0 can match only at the very start, so the
                // warning has to open with the file name.
                EXPECT_EQ(log.str().rfind("p.seq: warning:", 0), 0u) << log.str();
            }
        }
}

TEST(ProteinInputs, SequenceFileRefusesCharactersThatAreNoLetter) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {">h\nACDE\nFG1H\n", "p.seq:3: '1' is not an amino-acid letter"},
        {"AC DE\n", "p.seq:1: ' ' is not an amino-acid letter"},
        {"ACD*\n", "p.seq:1: '*' is not an amino-acid letter"},
        {"AC\tD\n", "p.seq:1: byte 0x09 is not an amino-acid letter"},
        {"AC\xc3\xa9\n", "p.seq:1: byte 0xc3 is not an amino-acid letter"},
    };
    for (int v = 0; v < 2; ++v)
        for (const Case& c : cases) {
            // Both line-end forms must give the same message: a carriage return left on the line
            // would itself be a character that is no letter.
            std::istringstream in(lineEnds(c.text, v));
            std::ostringstream log;
            try {
                readProteinSequence(in, "p.seq", log);
                ADD_FAILURE() << "accepted " << c.text;
            } catch (const FatalError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
                EXPECT_EQ(e.status(), 1);
            }
        }
}

TEST(ProteinInputs, SecondaryStructureKeepsEveryLetter) {
    for (int v = 0; v < 2; ++v) {
        // The header and the # line are dropped as in a sequence file, but the text is not checked
        // for letters, so the '-' comes through.
        std::istringstream in(lineEnds(">ss\nCCHH\n#x\nEE-C\n", v));
        EXPECT_EQ(readSequenceLines(in), "CCHHEE-C") << kLineEnds[v];
    }
}

TEST(ProteinInputs, ConfidenceLines) {
    const std::string sixty(60, '7'), twenty = "01234567890123456789";
    struct Case {
        std::string text;
        std::vector<int> values;
    };
    // The values expected from the first case: sixty 7s from its first confidence line, then 0 to
    // 9 twice from the second, joined in file order although other lines lie between them.
    std::vector<int> eighty(60, 7);
    for (int i = 0; i < 20; ++i) eighty.push_back(i % 10);
    // Each character after the prefix gives one value, and one that is no digit gives 0. In "Conf:
    // 5x" that makes 5 and 0, and the line after it adds nothing because '>' stands before the
    // prefix.
    const Case cases[] = {
        {"# PSIPRED\n\nConf: " + sixty + "\nPred: CCC\n  AA: ACD\n\nConf: " + twenty + "\n", eighty},
        {"Conf:999\nConf: 12\n", {1, 2}},  // no blank after the colon: not a confidence line
        {"Conf: 9 8\n", {9, 0, 8}},        // a blank counts 0
        {"   Conf: 45  \n", {4, 5}},        // trimmed first
        {"Conf: 5x\n>Conf: 1\n", {5, 0}},
        {"", {}},
    };
    for (int v = 0; v < 2; ++v)
        for (const Case& c : cases) {
            std::istringstream in(lineEnds(c.text, v));
            EXPECT_EQ(readConfidences(in), c.values) << kLineEnds[v] << ": " << c.text;
        }
}

TEST(ProteinInputs, ProfileBlocks) {
    // A residue line: 71 characters of lead-in, the 80-character block, one more.
    auto residueLine = [](int i) {
        // The lead-in and the closing character are letters while the block is digits, so a cut
        // that is off by one brings in a letter. The digits shift with i, starting 0123 for
        // residue 0 and 1234 for residue 1, so blocks in the wrong order show too.
        std::string lead(71, 'a' + i % 26), block;
        for (int k = 0; k < 80; ++k) block += static_cast<char>('0' + (i + k) % 10);
        return lead + block + "z";
    };
    std::string text = "header 1\nheader 2\nheader 3\n";
    std::vector<std::string> expected;
    for (int i = 0; i < 10; ++i) {
        const std::string line = residueLine(i);
        ASSERT_EQ(line.size(), 152u);
        text += line + "\n";
        expected.push_back(line.substr(71, 80));
    }
    // At 149 characters this line is one short of a residue line and must be skipped. In the CRLF
    // variant the carriage return brings it to 150, so the reader has to drop that character
    // before it measures, or an eleventh block would appear.
    text += std::string(149, 's') + "\nsummary\n";
    for (int v = 0; v < 2; ++v) {
        std::istringstream in(lineEnds(text, v));
        EXPECT_EQ(readProfileBlocks(in), expected) << kLineEnds[v];
    }
    // Exactly 150 characters is long enough; the header lines never count.
    const std::string line150(150, 'q');
    std::istringstream in(line150 + "\n" + line150 + "\n" + line150 + "\n" + line150 + "\r\n");
    // Three of the four lines pass as headers despite their length. The fourth has 150 - 71 = 79
    // characters left for its block, one less than usual, and the carriage return after them must
    // not fill the gap.
    EXPECT_EQ(readProfileBlocks(in), std::vector<std::string>{line150.substr(71, 79)});
}

// For a protein of N residues, a confidence file short of N values ends the
// run as a missing one does, and a profile short of N blocks is dropped with
// a line, as a missing one is; more than N is read as before.
TEST(ProteinInputs, PerProteinFilesShortOfTheSequence) {
    const std::string block(80, '7');
    // Each residue line has 71 + 80 = 151 characters, enough to count as a profile line, and
    // follows three header lines.
    auto profile = [&](int lines) {
        std::string text = "h1\nh2\nh3\n";
        for (int i = 0; i < lines; ++i) text += std::string(71, ' ') + block + "\n";
        return text;
    };
    // The counts lie on both sides of the 3 residues asked for below. The binary case gives its
    // length, 2 + 7 + 1 + 1 = 11 bytes, and its literal is split because the C of "Conf" would
    // otherwise be read as part of the hex escape. Bytes stand before the prefix there, so no
    // value is found.
    const struct {
        std::string horiz, psp;
        std::size_t values, blocks;
    } cases[] = {
        {"", "", 0, 0},
        {"Conf: 98\n", profile(2), 2, 2},
        {std::string("\x9c\x01" "Conf: 1\xff\n", 11), "\x9c\x01\xff\n", 0, 0},
        {"Conf: 987\n", profile(3), 3, 3},
        {"Conf: 9876\n", profile(4), 4, 4},
    };
    for (const auto& c : cases) {
        std::istringstream horiz(c.horiz), psp(c.psp);
        std::ostringstream log;
        if (c.values < 3) {
            try {
                readConfidences(horiz, "p.horiz", 3);
                ADD_FAILURE() << c.horiz;
            } catch (const FatalError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "p.horiz: holds " + std::to_string(c.values) +
                              " confidence values (\"Conf: \" lines); the sequence has 3 residues");
                EXPECT_EQ(e.status(), 1);
            }
        } else {
            EXPECT_EQ(readConfidences(horiz, "p.horiz", 3).size(), c.values);
        }
        // The two readers have separate streams, so the profile is checked in each case, also
        // after the confidence reader has thrown.
        const std::vector<std::string> blocks = readProfileBlocks(psp, "p.psp", 3, log);
        if (c.blocks < 3) {
            // With 2 of 3 blocks present the result is still empty: a short profile is dropped
            // whole and never handed on in part.
            EXPECT_TRUE(blocks.empty()) << c.psp;
            EXPECT_EQ(log.str(), "p.psp: holds " + std::to_string(c.blocks) +
                                     " profile lines (150 characters or more); the sequence has 3 residues; the run "
                                     "goes on without the profile\n");
        } else {
            EXPECT_EQ(blocks, std::vector<std::string>(c.blocks, block));
            EXPECT_EQ(log.str(), "");
        }
    }
}

std::string fragmentHeader() {
    std::string h;
    for (int i = 0; i < 20; ++i) h += "header line " + std::to_string(i) + "\n";
    return h;
}

TEST(ProteinInputs, FragmentLibrarySeparatorsReadAsAbsent) {
    const std::string records = "1.0 2.0 3.0\n4 5 6\n-7.5 8.25 -9\n10 11 12\n";
    // Separators stand before, between and inside fragments, the empty line splitting the second
    // one. Fragments are thus formed by counting records, two to each here, and not by where a
    // separator falls.
    const std::string separated =
        "***** fragment 0\n1.0 2.0 3.0\n4 5 6\nFRG-1\n*\n-7.5 8.25 -9\n\n10 11 12\n";
    for (int v = 0; v < 2; ++v)
        for (const std::string& body : {records, separated}) {
            std::istringstream in(lineEnds(fragmentHeader() + body, v));
            std::ostringstream log;
            const auto lib = readFragmentLibrary(in, "lib.txt", 2, 2, log);
            // The sizes are asserted first because the checks below index both levels without a
            // bounds check.
            ASSERT_EQ(lib.size(), 2u);
            ASSERT_EQ(lib[0].size(), 2u);
            EXPECT_EQ(lib[0][0], (std::array<double, 3>{1, 2, 3}));
            EXPECT_EQ(lib[0][1], (std::array<double, 3>{4, 5, 6}));
            EXPECT_EQ(lib[1][0], (std::array<double, 3>{-7.5, 8.25, -9}));
            EXPECT_EQ(lib[1][1], (std::array<double, 3>{10, 11, 12}));
            EXPECT_EQ(log.str(), "") << kLineEnds[v];
        }
}

// A library that is not whole ends the run, as the missing one does.
TEST(ProteinInputs, FragmentLibraryShortAndDamagedFiles) {
    struct Case {
        std::string text;
        const char* message;
    };
    // Two fragments of two records need 4. A file that ends within the header holds 0 of them,
    // while a damaged record is reported by its line: 21 for the first after the header, 22 for
    // the second. The text nan is refused like any other that gives no usable coordinate.
    const Case damaged[] = {
        {fragmentHeader() + "1 2 3\n", "lib.txt: holds 1 of the 4 fragment records (libLen 2 x fragLen 2)"},
        {"only three\nheader\nlines\n", "lib.txt: holds 0 of the 4 fragment records (libLen 2 x fragLen 2)"},
        {"", "lib.txt: holds 0 of the 4 fragment records (libLen 2 x fragLen 2)"},
        {fragmentHeader() + "1 2 3\n1 2\n", "lib.txt:22: expected three coordinates"},
        {fragmentHeader() + "1 2 x\n", "lib.txt:21: expected three coordinates"},
        {fragmentHeader() + "nan 2 3\n", "lib.txt:21: expected three coordinates"},
    };
    for (const Case& c : damaged) {
        std::istringstream in(c.text);
        std::ostringstream log;
        try {
            readFragmentLibrary(in, "lib.txt", 2, 2, log);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.status(), 1);
        }
        EXPECT_EQ(log.str(), "");
    }
    // Records beyond libLen x fragLen are not read.
    std::istringstream more(fragmentHeader() + "1 2 3\n4 5 6\nnot a record\n");
    std::ostringstream log;
    EXPECT_EQ(readFragmentLibrary(more, "lib.txt", 1, 2, log).at(0).at(1), (std::array<double, 3>{4, 5, 6}));
}

// ---- loadSequenceAndSS and the file-level readers of the optimizer ----

struct ProteinFiles {
    std::string seq, ss, horiz, psp;
};

// SSPath needs some value because the loader refuses a configuration without one, but the
// secondary structure file is found under SeqPath like the others.
std::string configText(const ScratchDir& dir) { return "SeqPath = " + dir.path + "\nSSPath = unused\n"; }

// An empty string leaves its file unwritten, which is how a test makes one missing. The file names
// start with the protein name the optimizers are given, "prot".
void writeProtein(const ScratchDir& dir, const ProteinFiles& f) {
    if (!f.seq.empty()) dir.write("prot.seq", f.seq);
    if (!f.ss.empty()) dir.write("prot.newss", f.ss);
    if (!f.horiz.empty()) dir.write("prot.horiz", f.horiz);
    if (!f.psp.empty()) dir.write("prot.psp", f.psp);
}

TEST(LoadSequenceAndSS, ReadsTheFourFiles) {
    for (int v = 0; v < 2; ++v) {
        ScratchDir dir;
        std::string profile = "h1\nh2\nh3\n";
        std::vector<std::string> blocks;
        // Seven blocks, a to g, one for each residue of ACDEFGH, each of its own letter so that a
        // lost or swapped block shows.
        for (char c = 'a'; c < 'h'; ++c) {
            blocks.push_back(std::string(80, c));
            profile += std::string(71, ' ') + blocks.back() + "\n";
        }
        writeProtein(dir, {lineEnds(">prot\nacDE\nFGH\n", v), lineEnds(">prot\nCCHH\nEEC\n", v),
                           lineEnds("Conf: 9876\nPred: CCHH\nConf: 543\n", v), lineEnds(profile + "short\n", v)});
        drivertest::OpenThetaTau opt("prot");
        std::ostringstream log;
        opt.loadSequenceAndSS(drivertest::configFrom(configText(dir)), log);
        EXPECT_EQ(opt.proteinSequence(), "ACDEFGH");
        EXPECT_EQ(opt.secondaryStructure(), "CCHHEEC");
        EXPECT_EQ(opt.proteinSize(), 7);
        EXPECT_EQ(opt.ssConfidence(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
        EXPECT_EQ(opt.profileLines(), blocks);
        EXPECT_EQ(log.str(), "sequence=ACDEFGH\nsecondary structure=CCHHEEC\n9876543: Confidence.\nreading psp file: " +
                                 dir.path + "/prot.psp\n")
            << kLineEnds[v];
    }
}

TEST(LoadSequenceAndSS, ProteinLongerThan8192Residues) {
    // Above 8192 but below 9999, the most residues a decoy can number, so the load has to succeed.
    const int n = 9000;
    std::string seq, ss, conf;
    for (int i = 0; i < n; ++i) {
        seq += "ACDEFGHIKLMNPQRSTVWY"[i % 20];
        ss += "CHE"[i % 3];
        conf += static_cast<char>('0' + i % 10);
    }
    ScratchDir dir;
    // The confidences are split into lines of 5000 and 4000 digits, which the reader must join
    // without losing a value. The empty last entry leaves the profile file out.
    writeProtein(dir, {seq + "\n", ss + "\n", "Conf: " + conf.substr(0, 5000) + "\nConf: " + conf.substr(5000) + "\n",
                       ""});
    drivertest::OpenThetaTau opt("prot");
    std::ostringstream log;
    opt.loadSequenceAndSS(drivertest::configFrom(configText(dir)), log);
    EXPECT_EQ(opt.proteinSize(), n);
    ASSERT_EQ(opt.ssConfidence().size(), static_cast<std::size_t>(n));
    // ASSERT stops at the first wrong value instead of reporting up to 9000 of them.
    for (int i = 0; i < n; ++i) ASSERT_EQ(opt.ssConfidence()[i], i % 10) << i;
    EXPECT_NE(log.str().find(conf + ": Confidence.\n"), std::string::npos);
    // The absent profile file is reported and does not stop the set-up.
    EXPECT_NE(log.str().find("Can't open file: " + dir.path + "/prot.psp\n"), std::string::npos);
    EXPECT_TRUE(opt.profileLines().empty());
}

TEST(LoadSequenceAndSS, Failures) {
    // These three texts agree on 7 residues, and each case below removes or replaces what it
    // tests.
    const std::string seq = ">p\nACDEFGH\n", ss = "CCHHEEC\n", horiz = "Conf: 1234567\n";
    struct Case {
        const char* what;
        std::string config;  // "" = SeqPath and SSPath of the folder
        ProteinFiles files;
        std::string message;  // "@" stands for the folder
    };
    // In the last case the 7 confidences fall far short of 10000 residues, yet the message is
    // about the length limit, so that check has to come before the one on the confidences.
    const Case cases[] = {
        {"no SSPath", "SeqPath = @\n", {seq, ss, horiz, ""},
         "Fatal error: please make sure the seq and SS paths are correctly set!\n"
         "the run configuration: no value for SSPath"},
        {"no SeqPath", "SSPath = @\n", {seq, ss, horiz, ""},
         "Fatal error: please make sure the seq and SS paths are correctly set!\n"
         "the run configuration: no value for SeqPath"},
        {"no sequence file", "", {"", ss, horiz, ""}, "failed to open sequence file @/prot.seq for read!"},
        {"no ss file", "", {seq, "", horiz, ""}, "failed to open secondary structure file @/prot.newss for read!"},
        {"no confidence file", "", {seq, ss, "", ""}, "failed to open secondary structure file @/prot.horiz for read!"},
        {"confidences short of the sequence", "", {seq, ss, "Conf: 123\n", ""},
         "@/prot.horiz: holds 3 confidence values (\"Conf: \" lines); the sequence has 7 residues"},
        {"lengths differ", "", {seq, "CCHHEE\n", horiz, ""},
         "FATAL: the protein sequence and its secondary structure seq do not have the same size!\n"
         "@/prot.seq: 7 residues; @/prot.newss: 6"},
        {"bad letter", "", {"ACDE1\n", "CCCCC\n", horiz, ""}, "@/prot.seq:1: '1' is not an amino-acid letter"},
        {"too long", "", {std::string(10000, 'A') + "\n", std::string(10000, 'C') + "\n", horiz, ""},
         "@/prot.seq: 10000 residues; a decoy numbers at most 9999"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeProtein(dir, c.files);
        std::string config = c.config.empty() ? configText(dir) : c.config;
        // Each pass replaces one '@' with the folder path until none is left. The path itself must
        // hold no '@', or the loop would find it again and not end.
        for (std::string::size_type at; (at = config.find('@')) != std::string::npos;) config.replace(at, 1, dir.path);
        std::string message = c.message;
        for (std::string::size_type at; (at = message.find('@')) != std::string::npos;) message.replace(at, 1, dir.path);
        drivertest::OpenThetaTau opt("prot");
        std::ostringstream log;
        try {
            opt.loadSequenceAndSS(drivertest::configFrom(config), log);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), message) << c.what;
            EXPECT_EQ(e.status(), 1) << c.what;
        }
    }
}

TEST(LoadSequenceAndSS, MismatchPrintsBothLinesFirst) {
    ScratchDir dir;
    writeProtein(dir, {"ACDEFGH\n", "CCHHEE\n", "Conf: 1\n", ""});
    drivertest::OpenThetaTau opt("prot");
    std::ostringstream log;
    EXPECT_THROW(opt.loadSequenceAndSS(drivertest::configFrom(configText(dir)), log), FatalError);
    // The log ends after the two texts, so they are there to compare when the run stops, and no
    // confidence line follows.
    EXPECT_EQ(log.str(), "sequence=ACDEFGH\nsecondary structure=CCHHEE\n");
}

TEST(ReadLib, FromConfiguredFileAndFailures) {
    ScratchDir dir;
    drivertest::OpenThetaTau opt;
    // readLib takes the size of the library from these two fields, here one fragment of two
    // records, so they are set before the call.
    opt.fragLen = 2;
    opt.libLen = 1;
    opt.fragLibFile = dir.write("lib.txt", fragmentHeader() + "1 2 3\n4 5 6\n");
    std::ostringstream log;
    opt.readLib(log);
    EXPECT_EQ(log.str(), "============= start to read lib======\n");
    ASSERT_EQ(opt.fragmentLibrary().size(), 1u);
    EXPECT_EQ(opt.fragmentLibrary()[0][1], (std::array<double, 3>{4, 5, 6}));

    // The fatal message names no file; the line before it does. A folder
    // in place of the file is the file missing.
    for (const std::string& path : {dir.path + "/absent.txt", dir.path}) {
        opt.fragLibFile = path;
        // Clears the text of the call before, so that the comparison below sees this call's output
        // alone.
        log.str("");
        try {
            opt.readLib(log);
            ADD_FAILURE() << "unopened library accepted: " << path;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), " Can not open the fragment library!\n");
            EXPECT_EQ(e.status(), 1);
        }
        // The "start to read lib" line is absent, so a library that cannot be opened must be
        // reported before that line is printed.
        EXPECT_EQ(log.str(), path + ": cannot open the fragment library\n");
    }
    opt.fragLen = -1;
    EXPECT_THROW(opt.readLib(log), FatalError);
}

}  // namespace
