// Runs of quennel on the synthetic fixtures of tests/data/quennel: golden
// outputs of each merge form and of the cluster lists, the command line, the
// bad-input table, and the pretag it writes loaded by the gated sampler and
// folded by tessarin.
#include "fold/FoldRunUtil.h"

#include "common/FatalError.h"
#include "sampler/bCNFSampler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using foldrun::slurp;
using foldrun::Work;

// Commands change into the working directory before they use these paths, so TESSARIN_TEST_DATA
// has to be an absolute path. It is joined to a literal here and must be usable as a string.
const std::string kFixture = std::string(TESSARIN_TEST_DATA) + "/quennel";
// The list is read from the fixture itself, not from the copy, so a test that needs other names
// writes its own list file and passes that with -f.
const std::string kList = kFixture + "/list.txt";

// A working directory holding a copy of the data folder as "q" (with its
// empty output folders) and the property matrix.
struct QuennelWork : Work {
    // The mkdir fails if the copied data already holds Quennel or Merge, so both are sure to start
    // empty. Tests may edit or delete anything under q or the matrix, since these are copies; the
    // fixture stays as it is for the next test.
    QuennelWork() {
        shell("cp -r '" + kFixture + "/data' q && mkdir q/Quennel q/Merge && cp '" + kFixture + "/p.p2.c.k.mat' .");
    }
    // ASSERT_EQ needs a function returning void, which is why the check sits here and not in the
    // constructor. On failure it returns from shell only: the test is marked failed, but its
    // caller carries on with the next statement.
    void shell(const std::string& command) const {
        const std::string line = "cd '" + path + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }
    Result quennel(const std::string& args) const { return run(QUENNEL_PROGRAM, args); }
    bool exists(const std::string& name) const { return access((path + "/" + name).c_str(), F_OK) == 0; }
    // Gives the names in a folder, leaving out those that begin with a dot. A folder that cannot
    // be opened gives an empty set, the same as an empty folder, so checks for "nothing written"
    // also hold where a test has removed the folder.
    std::set<std::string> files(const std::string& folder) const {
        std::set<std::string> names;
        if (DIR* d = opendir((path + "/" + folder).c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
};

// The line feed that ends the text adds no empty entry: "a\nb\n" gives two lines, not three.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Matches whole lines only. The line feed put in front lets the first line match, and the one
// searched for behind means that a last line without its line feed does not: in "a\nb", "a" is
// found and "b" is not. Text printed earlier on the same line, such as the echo of an option,
// therefore has to be part of the line asked for.
bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Compared with the program's standard error byte for byte, so spacing, tabs and spelling here
// must change together with the program's own text.
const char* const kUsage =
    "quennel -d <data dir> [-s 0/1/2] [-m 0/1] [-c 0/1] [-l labelCol] [-o output_file] [-f list_file] [-H 0/1] "
    "[-M matrix_file [-C center_file] [-G gdt-cutoff]]\n"
    "   Please Note that we assume the existence of merge, TRN, PSIPRED-SS, and PSP directories under <data dir>.\n"
    "   This Program reads *.tor file from TRN dir, *.ss2 file from PSIPRED-SS dir, and *.psp file from PSP dir, \n"
    "   and merging them into the *.pretag file under the merge directory. \n"
    "-l : use labelCol. It specifies which column starting from col#13 in the trn file is used as the "
    "label(13+nLabelCol)\n"
    "\t  is the actual column used.)\n"
    "-s : 0-no secondary structure(default); 1-add Q3; 2-add Q8\n"
    "-m : use score matrix instead of profile\n"
    "-f list_file: read file from the list instead of search all the *.ss2 file from the data dir to get the list\n"
    "-o : output_file. Indicates the output file name in the sub-folder named Merge under the data dir specified\n"
    "-H : 1-add HHPred's neff value into the pretag file; 0-no neff. Default value is 0.\n"
    "-M : given the maxcluster's matrix_file and center_file, we can generate 5 files *.l1, *.l2, .., *.l5 with "
    "list\n"
    "\tof decoys and their gdt from the centroid of the cluster\n";

}  // namespace

TEST(QuennelRun, MergeFormsMatchTheirGoldenFiles) {
    struct Case {
        const char* options;
        const char* golden;  // golden/<golden>/<folder>/
        const char* folder;
    };
    // The first four forms write one pretag for each protein into Quennel, while -l 0 selects
    // labelled mode, which writes into Merge. A new option form needs its own folder under golden.
    const Case cases[] = {{"-s 1 -H 1", "s1H1", "Quennel"}, {"-s 2", "s2", "Quennel"}, {"-m 1", "m1", "Quennel"},
                          {"-c 1", "c1", "Quennel"},        {"-l 0", "l0", "Merge"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        QuennelWork work;
        // A pretag of an earlier run for the protein this run drops.
        work.shell("echo 3 > q/Quennel/1shr.pretag");
        // The list also names 1shr, whose profile has 29 rows where 30 are needed. It is dropped
        // without ending the run, which leaves a total of 2 and status 0.
        const Work::Result r = work.quennel(std::string("-d q ") + c.options + " -f '" + kList + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Total sequence added: 2\n");
        const std::string golden = kFixture + "/golden/" + c.golden + "/" + c.folder;
        std::set<std::string> expected;
        if (DIR* d = opendir(golden.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') expected.insert(e->d_name);
            closedir(d);
        }
        // A golden folder that is missing or empty would leave nothing to compare, and the loop
        // over the names would pass without checking a byte.
        ASSERT_FALSE(expected.empty());
        if (std::string(c.folder) == "Quennel") {
            EXPECT_EQ(work.files("q/Quennel"), expected);  // 1shr dropped: no pretag, the old one gone
        } else {
            EXPECT_EQ(work.files("q/Merge"), expected);
            // Labelled mode drops 1shr as well but leaves its old pretag alone, so the file
            // planted above must still be there.
            EXPECT_EQ(work.files("q/Quennel"), std::set<std::string>{"1shr.pretag"});  // untouched
        }
        // The sets of names were compared first, so an extra output file fails the test even
        // though this loop only visits the expected ones.
        for (const std::string& name : expected)
            EXPECT_EQ(slurp(work.path + "/q/" + c.folder + "/" + name), slurp(golden + "/" + name)) << name;
        EXPECT_TRUE(hasLine(r.err, "q/PSP/1shr.psp: 29 profile rows; at least 30 are needed")) << r.err;
    }
}

TEST(QuennelRun, AllZeroPercentagesWarnInPretagModeOnly) {
    const std::string warning = "Warning: poor psp file with all 0 frequences at residue 3!!!";
    for (const char* options : {"-m 1", "-m 1 -l 0"}) {
        QuennelWork work;
        const Work::Result r = work.quennel(std::string("-d q ") + options + " -f '" + kList + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        // Checks both directions at once: the warning has to appear for "-m 1" and has to be
        // absent once -l 0 is added.
        EXPECT_EQ(hasLine(r.err, warning), std::string(options) == "-m 1") << options << "\n" << r.err;
    }
}

TEST(QuennelRun, ClusterListsMatchTheirGoldenFiles) {
    QuennelWork work;
    // The names given to -M and -C are looked up under the -d folder, while the res.L files are
    // written to the working directory. The fixture can therefore serve as the data folder
    // directly, without a copy.
    const Work::Result r = work.quennel("-d '" + kFixture + "/cluster' -M matrix.txt -C centres.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    // Lists the whole working directory, so a stray output file fails the test. It has to be
    // extended whenever Work or the constructor above puts something new there.
    EXPECT_EQ(work.files("."), (std::set<std::string>{"config", "data", "out", "p.p2.c.k.mat", "q", "res.L1",
                                                      "res.L2", "res.L3", "stderr.txt", "stdout.txt"}));
    for (const char* name : {"res.L1", "res.L2", "res.L3"})
        EXPECT_EQ(slurp(work.path + "/" + name), slurp(kFixture + "/golden/cluster/" + name)) << name;
    // A centre without a matching decoy is a warning, not an error: the status stays 0 and res.L3
    // is still created, with nothing in it.
    EXPECT_TRUE(hasLine(r.err, "Warning: centre dec9.pdb matches no decoy of " + kFixture +
                                   "/cluster/matrix.txt; res.L3 is empty"))
        << r.err;
    // A higher cutoff lists fewer decoys.
    ASSERT_EQ(work.quennel("-d '" + kFixture + "/cluster' -M matrix.txt -C centres.txt -G 0.8").status, 0);
    // The second run replaces the files of the first. With the cutoff at 0.8, the decoys kept for
    // the first centre score 1 and 0.812, and the second centre keeps only dec2.pdb at 0.9.
    EXPECT_EQ(slurp(work.path + "/res.L1"), "dec2.pdb 1\ndec12999.pdb 0.812\n");
    EXPECT_EQ(slurp(work.path + "/res.L2"), "dec2.pdb 0.9\n");
}

TEST(QuennelRun, CommandLine) {
    struct Case {
        const char* what;
        std::string args;
        int status;
        std::string err;  // the whole of standard error, or (ending in "...") its start
        bool merged;
    };
    const std::string list = " -f '" + kList + "'";
    // Options are echoed as they are read, without a line feed between them, which is why the
    // expected texts begin with strings such as "<d>model_dir=q/". The folder reads the same
    // whether it was given as q or q/. Giving -M without -C ends with status 0 and writes nothing,
    // whereas -C and -G without -M leave the ordinary merge to run.
    const std::vector<Case> cases = {
        {"no argument", "", 0, kUsage, false},
        {"unknown option", "-d q -x 1", 255, std::string("<d>model_dir=q/\n<?>") + kUsage, false},
        {"missing argument", "-d", 255, std::string("<:>") + kUsage, false},
        {"-M without -C", "-d q/ -M matrix.txt", 0, "<d>model_dir=q/\n<M>", false},
        {"-C and -G without -M", "-d q -C centres.txt -G 0.9" + list, 0, "<d>model_dir=q/\n<C><G><f>1tstA\n...", true},
    };
    for (const Case& c : cases) {
        QuennelWork work;
        const Work::Result r = work.quennel(c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        const std::string& e = c.err;
        // An expected text ending in "..." is a prefix: the three dots are cut off and only that
        // many leading characters of standard error are compared. The usage text ends in a line
        // feed, so it is compared whole.
        if (e.size() > 3 && e.compare(e.size() - 3, 3, "...") == 0)
            EXPECT_EQ(r.err.substr(0, e.size() - 3), e.substr(0, e.size() - 3)) << c.what;
        else
            EXPECT_EQ(r.err, e) << c.what;
        EXPECT_EQ(r.out, c.merged ? "Total sequence added: 2\n" : "") << c.what;
        // Each case has its own working directory, so the count is what this one run wrote: two
        // pretags when it merged, none otherwise.
        EXPECT_EQ(work.files("q/Quennel").size(), c.merged ? 2u : 0u) << c.what;
        EXPECT_FALSE(work.exists("res.L1")) << c.what;
    }
}

TEST(QuennelRun, WithoutAListTheSecondaryStructureFilesNameTheProteins) {
    QuennelWork work;
    // x.ss2.bak names x; a file without ".ss2" names nothing; an editor's
    // backup beside 2drp1.ss2 names 2drp1 a second time, and is passed over.
    work.shell("touch q/PSIPRED-SS/zz.ss2.bak q/PSIPRED-SS/notes.txt && cp q/PSIPRED-SS/2drp1.ss2 "
               "'q/PSIPRED-SS/2drp1.ss2~'");
    // Both runs share one working directory. The first writes the pretags and the second, in
    // labelled mode, leaves them as they are, so the check after the loop sees the files of the
    // first run.
    for (const char* options : {"", "-l 0"}) {
        SCOPED_TRACE(options);
        const Work::Result r = work.quennel("-d q " + std::string(options));
        ASSERT_EQ(r.status, 0) << r.err;
        // After the echo of the options ("<l>" with -l 0).
        EXPECT_TRUE(hasLine(r.err, std::string(*options ? "<l>" : "") +
                                       "Looking up *.ss2 files under the directory q/PSIPRED-SS/"))
            << r.err;
        // The message has to name the backup and not 2drp1.ss2, in whichever order the directory
        // hands out the two entries.
        EXPECT_TRUE(hasLine(r.err, "q/PSIPRED-SS/2drp1.ss2~: another entry names 2drp1 too; passed over")) << r.err;
        EXPECT_TRUE(hasLine(r.err, "Found 4 files.")) << r.err;
        EXPECT_TRUE(hasLine(r.err, "Merging 4 sequences....")) << r.err;
        EXPECT_TRUE(hasLine(r.err, "p_name is zz")) << r.err;
        // Only the ss2 name of zz exists. Pretag mode reports its missing profile, labelled mode
        // its missing torsion file, and in both the other proteins are still merged.
        const std::string missing = *options ? "q/TRN/zz.tor" : "q/PSP/zz.psp";
        EXPECT_TRUE(hasLine(r.err, "Can't open file: " + missing + " (No such file or directory)")) << r.err;
        EXPECT_EQ(r.out, "Total sequence added: 2\n");
    }
    EXPECT_EQ(work.files("q/Quennel"), (std::set<std::string>{"1tstA.pretag", "2drp1.pretag"}));
}

// A signal while a pretag or the training file is written (here SIGXFSZ, a
// file size limit the first write passes) ends the run as it would have and
// leaves no hidden temporary file.
TEST(QuennelRun, ASignalMidWriteLeavesNoTemporaryFile) {
    for (const char* options : {"", "-l 0"}) {
        SCOPED_TRACE(options);
        // The program is started by exec, so it takes the place of the shell and system() returns
        // the signal that ended it; a shell waiting for it would turn the signal into an ordinary
        // exit code. Output goes to /dev/null because the size limit holds for regular files, and
        // a log file could reach it before the pretag does. The core limit of 0 keeps a dump out
        // of the directory.
        QuennelWork work;
        // dash counts the limit in blocks of 512 bytes: 1024 bytes, less than any pretag.
        const std::string command = "cd '" + work.path + "' && ulimit -c 0 && ulimit -f 2 && exec '" QUENNEL_PROGRAM "' -d q -f '" +
                                    kList + "' " + options + " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        // The temporary names begin with a dot, which files() leaves out, so find has to look for
        // them.
        work.shell("find . -name '.tessarin-output-*' > hidden.txt");
        EXPECT_EQ(slurp(work.path + "/hidden.txt"), "");
        EXPECT_TRUE(work.files("q/Quennel").empty());
        EXPECT_TRUE(work.files("q/Merge").empty());
    }
}

TEST(QuennelRun, BadInputGivesOneLine) {
    struct Case {
        const char* what;
        std::string setup;    // shell command in the working directory, or empty
        std::string options;  // after "-d q"; "LIST" stands for -f and the fixture's list
        int status;
        // Matched as a whole line, so the complete message is needed, including any number the
        // program prints in front of it.
        std::string line;     // a line of standard error
        // An undamaged run with the fixture's list writes 2. The value is 1 when only 1tstA is
        // damaged, and 0 when the option asks for a label column that neither protein has.
        int written;          // proteins written (-1: the run ends before the total)
    };
    const std::string psp = "q/PSP/1tstA.psp";
    const std::vector<Case> cases = {
        // The run ends: status 1, one line.
        {"list file missing", "", "-f absent.txt", 1,
         "Can't open file: absent.txt (No such file or directory)", -1},
        // A directory or a device reads as a list file that cannot be opened.
        {"list file a directory", "mkdir folder", "-f folder", 1, "Can't open file: folder (a directory)", -1},
        {"list file a device", "", "-f /dev/zero", 1, "Can't open file: /dev/zero (a special file)", -1},
        {"list line of 5000 characters", "printf '1tstA\\n%05000d\\n' 0 > long.txt", "-f long.txt", 1,
         "long.txt:2: a line longer than 4096 characters", -1},
        {"no ss2 file", "rm q/PSIPRED-SS/*", "", 1, "no ss2 file found under the directory: q/PSIPRED-SS/", -1},
        {"no ss2 folder", "rm -r q/PSIPRED-SS", "", 1,
         "couldn't open directory q/PSIPRED-SS/: No such file or directory", -1},
        {"pretag folder missing", "rmdir q/Quennel", "LIST", 1,
         "q/Quennel/1tstA.pretag: cannot create the file (No such file or directory)", -1},
        {"training folder missing", "rmdir q/Merge", "-l 0 LIST", 1,
         "q/Merge/cnf_train.dat: cannot create the file (No such file or directory)", -1},
        {"property matrix missing", "rm p.p2.c.k.mat", "-c 1 LIST", 1, "Can't open file: p.p2.c.k.mat (No such file or directory)",
         -1},
        {"centre file missing", "", "-M ../cl/matrix.txt -C absent.txt", 1, "Can't open file: q/absent.txt (No such file or directory)", -1},
        {"matrix file missing", "", "-M absent.txt -C ../cl/centres.txt", 1,
         "Can't open file: q/absent.txt (No such file or directory)", -1},
        {"decoy id 13000", "sed -i '4s/    17/ 13000/' cl/matrix.txt", "-M ../cl/matrix.txt -C ../cl/centres.txt", 1,
         "q/../cl/matrix.txt:4: decoy id 13000 is outside 0..12999", -1},
        {"negative id", "sed -i '8s/     1 0.550/    -1 0.550/' cl/matrix.txt", "-M ../cl/matrix.txt -C ../cl/centres.txt", 1,
         "q/../cl/matrix.txt:8: decoy id -1 is outside 0..12999", -1},
        {"score cut short", "sed -i '8s/0.550$//' cl/matrix.txt", "-M ../cl/matrix.txt -C ../cl/centres.txt", 1,
         "q/../cl/matrix.txt:8: score \"\" in columns 18-23 is not a number", -1},
        {"list file in the way", "mkdir -p res.L1/x", "-M ../cl/matrix.txt -C ../cl/centres.txt", 1,
         "res.L1: cannot create the file (Is a directory)", -1},
        // Option values no run can use: refused before any file is touched.
        // 13 + 2147483635 overflows an int; a line of 2^20 characters holds
        // 2^19 tokens, the last of them token 524287 = 13 + 524274.
        {"label column past the int range", "", "-H 1 -l 2147483635 LIST", 2,
         "quennel: -l 2147483635: labelCol is at most 524274 (the label is token 13 + labelCol, and a torsion line of "
         "at most 1048576 characters holds no token past 524287)", -1},
        {"label column one past any line", "", "-l 524275 LIST", 2,
         "quennel: -l 524275: labelCol is at most 524274 (the label is token 13 + labelCol, and a torsion line of at "
         "most 1048576 characters holds no token past 524287)", -1},
        {"SS mode 7", "", "-s 7 LIST", 2, "quennel: -s 7: the SS mode is 0 (none), 1 (Q3) or 2 (Q8)", -1},
        // The protein is dropped with one line; the run goes on.
        {"label column at the limit", "", "-l 524274 LIST", 0,
         "Bad TRN file: q/TRN/1tstA.tor at line #1: no label in column 524287", 0},
        {"profile row of 43 columns", "sed -i '8s/ [^ ]*$//' " + psp, "LIST", 0,
         "Invalid 1tstA.psp with 43 Columns! at row 4(total)", 1},
        {"profile score not an integer", "sed -i -E '8s/^(.{9}).{4}/\\1 1.5/' " + psp, "-m 1 LIST", 0,
         "Invalid 1tstA.psp: \"1.5\" is not an integer at row 4", 1},
        {"PSIPRED line of 5 columns", "sed -i '10s/ *[^ ]*$//' q/PSIPRED-SS/1tstA.ss2", "-s 1 LIST", 0,
         "7: Invalid 1tstA.ss2 with only 5 Columns!", 1},
        {"PSIPRED line missing", "sed -i '$d' q/PSIPRED-SS/1tstA.ss2", "-s 1 LIST", 0,
         "ERROR: SS and PSP size not match:30 vs. 29", 1},
        {"eight-state line of another width", "sed -i '6s/$/ 0.5/' q/q8_output/1tsta", "-s 2 LIST", 0,
         "1tstA: row 5 has 29 fields, row 0 has 28", 1},
        {"HMM missing", "rm q/HMM/1tstA.hhm", "-H 1 LIST", 0, "Can't open file: q/HMM/1tstA.hhm (No such file or directory)", 1},
        {"profile a directory", "rm " + psp + " && mkdir " + psp, "LIST", 0, "Can't open file: " + psp + " (a directory)", 1},
        {"HMM state missing", "head -n -4 q/HMM/1tstA.hhm > h && echo // >> h && mv h q/HMM/1tstA.hhm", "-H 1 LIST",
         0, "##length of PSP(30) != length of the HMM(29)", 1},
        {"Neff not a number", "sed -i '21s/1000/n\\/a/' q/HMM/1tstA.hhm", "-H 1 LIST", 0,
         "q/HMM/1tstA.hhm:21: Neff field \"n/a\" is not a number", 1},
        {"residue without a property line", "sed -i -E '6s/^(.{6})./\\1X/' " + psp, "-c 1 LIST", 0,
         "1tstA: no line of p.p2.c.k.mat for residue \"X\" at row 2", 1},
        {"torsion label missing", "sed -i '3s/ [^ ]*$//' q/TRN/1tstA.tor", "-l 1 LIST", 0,
         "Bad TRN file: q/TRN/1tstA.tor at line #2: no label in column 14", 1},
        {"torsion line cut short", "sed -i '4s/ -60.*$//' q/TRN/1tstA.tor", "-l 0 LIST", 0,
         "Bad TRN file: q/TRN/1tstA.tor at line #3", 1},
        {"torsion file missing", "rm q/TRN/1tstA.tor", "-l 0 LIST", 0, "Can't open file: q/TRN/1tstA.tor (No such file or directory)", 1},
        // A NUL byte is damage, wherever it is, and never reaches a pretag.
        {"NUL in the PSIPRED file", "sed -i '5s/ /\\x00/' q/PSIPRED-SS/1tstA.ss2", "-s 1 LIST", 0,
         "q/PSIPRED-SS/1tstA.ss2:5: a NUL byte, which no text file holds", 1},
        {"NUL in the eight-state file", "sed -i '3s/ /\\x00/' q/q8_output/1tsta", "-s 2 LIST", 0,
         "q/q8_output/1tsta:3: a NUL byte, which no text file holds", 1},
        {"NUL in the profile", "sed -i '8s/ /\\x00/' " + psp, "LIST", 0,
         "q/PSP/1tstA.psp:8: a NUL byte, which no text file holds", 1},
        {"NUL in the HMM", "sed -i '21s/ /\\x00/' q/HMM/1tstA.hhm", "-H 1 LIST", 0,
         "q/HMM/1tstA.hhm:21: a NUL byte, which no text file holds", 1},
        {"NUL in the torsion file", "sed -i '4s/ /\\x00/' q/TRN/1tstA.tor", "-l 0 LIST", 0,
         "q/TRN/1tstA.tor:4: a NUL byte, which no text file holds", 1},
        {"NUL in a list name", "printf '2drp1\\n1t\\000stA\\n' > nul.txt", "-f nul.txt", 0,
         "nul.txt:2: \"1t\\x00stA\" is not a protein name: a NUL byte, which no text file holds; passed over", 1},
        {"NUL in the property matrix", "sed -i '2s/ /\\x00/' p.p2.c.k.mat", "-c 1 LIST", 1,
         "p.p2.c.k.mat:2: a NUL byte, which no text file holds", -1},
        {"NUL in the cluster matrix", "sed -i '4s/ /\\x00/' cl/matrix.txt", "-M ../cl/matrix.txt -C ../cl/centres.txt", 1,
         "q/../cl/matrix.txt:4: a NUL byte, which no text file holds", -1},
        // "Bad TRN file: q/TRN/1tstA.tor.trn" names no file that exists.
        {"torsion line of one field", "sed -i '4s/ .*$//' q/TRN/1tstA.tor", "-l 0 LIST", 0,
         "q/TRN/1tstA.tor:4: a torsion line of one field; it holds at least 5", 1},
        {"29 labels", "sed -i '$d' q/TRN/1tstA.tor", "-l 0 LIST", 0,
         "q/TRN/1tstA.tor: 29 labels; at least 30 are needed", 1},
        {"a label more than rows", "tail -n 1 q/TRN/1tstA.tor >> q/TRN/1tstA.tor", "-l 0 LIST", 0,
         "##length of PSP(30) != length of the TRN(31)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuennelWork work;
        // Placed beside q because the program puts the data folder in front of the -M and -C
        // names: "../cl/matrix.txt" becomes "q/../cl/matrix.txt", the form the messages show. The
        // setup commands edit this copy, so it has to exist before they run.
        work.shell("cp -r '" + kFixture + "/cluster' cl");
        // An empty setup is skipped because the shell would reject a command line that ends in
        // "&&".
        if (!c.setup.empty()) work.shell(c.setup);
        std::string options = c.options;
        const std::string::size_type at = options.find("LIST");
        // Cases that supply their own list, or none, do not contain the word and keep their
        // options unchanged.
        if (at != std::string::npos) options.replace(at, 4, "-f '" + kList + "'");
        const Work::Result r = work.quennel("-d q " + options);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(hasLine(r.err, c.line)) << r.err;
        // When the run ends early, the total is not printed and no protein may have been written.
        // The check looks for res.L2 and not res.L1 because one case makes res.L1 itself, as a
        // folder standing in the way.
        if (c.written < 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(work.files("q/Quennel").empty());
            EXPECT_TRUE(work.files("q/Merge").empty());
            EXPECT_FALSE(work.exists("res.L2"));
        } else {
            EXPECT_EQ(r.out, "Total sequence added: " + std::to_string(c.written) + "\n");
            // 1tstA is the protein the cases damage, so its pretag must be missing even when 2drp1
            // was merged in the same run.
            EXPECT_FALSE(work.exists("q/Quennel/1tstA.pretag"));
        }
        // No temporary file is left behind.
        for (const char* folder : {".", "q/Quennel", "q/Merge"})
            for (const std::string& name : work.files(folder))
                EXPECT_EQ(name.find("tessarin-output"), std::string::npos) << folder << "/" << name;
    }
}

// A list name becomes part of a protein's file names, and a dropped protein
// has its pretag file removed: names that would reach outside the data
// folder's folders are passed over, and the file "../../victim" named
// (q/Quennel/../../victim.pretag) survives, as does everything else outside
// q/Quennel.
TEST(QuennelRun, ListNamesNeverReachOutsideTheDataFolder) {
    QuennelWork work;
    // Everything, list.txt included, is dated back one minute, so that whatever the run writes is
    // newer than list.txt. Without this, a file written within the same clock step as the setup
    // could be missed by the -newer search further down.
    work.shell("echo victim > victim.pretag && printf '1tstA\\n../../victim\\n.\\n..\\n2drp1\\n' > list.txt && "
               "find . -exec touch -h -d '1 minute ago' {} +");
    const Work::Result r = work.quennel("-d q -f list.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : {"list.txt:2: \"../../victim\"", "list.txt:3: \".\"", "list.txt:4: \"..\""})
        EXPECT_TRUE(hasLine(r.err, line + std::string(" is not a protein name: names hold no '/' and are not \".\" or "
                                                      "\"..\"; passed over")))
            << line << "\n" << r.err;
    EXPECT_EQ(r.out, "Total sequence added: 2\n");
    EXPECT_EQ(slurp(work.path + "/victim.pretag"), "victim\n");
    EXPECT_EQ(work.files("q/Quennel"), (std::set<std::string>{"1tstA.pretag", "2drp1.pretag"}));
    // Nothing else written or created, temporary files included.
    work.shell("find . -type f -newer list.txt ! -path './q/Quennel/*' ! -name 'std*.txt' ! -name new.txt > new.txt");
    // The search leaves out the pretag folder, the captured output and new.txt itself, which the
    // shell creates before find starts. It looks at regular files only, so a folder whose time
    // changed does not count.
    EXPECT_EQ(slurp(work.path + "/new.txt"), "");
}

// A pretag file name holds at most 255 characters: a name of 248 (248 +
// ".pretag" = 255) is merged, one of 249 is passed over in pretag mode and
// the names after it go on. Labelled mode writes no pretag, so the 249 is
// merged there, and a name too long for its inputs says why they did not open.
TEST(QuennelRun, ANameTooLongForItsPretagIsPassedOver) {
    QuennelWork work;
    const std::string fits(248, 'a'), tooLong(249, 'b'), farTooLong(300, 'c');
    // The shell splits each pattern at its slash: PSP/.psp gives the folder PSP and the ending
    // .psp, so 1tstA.psp is copied to PSP/ under the long name. The name of 249 still fits with a
    // four-character ending (253). The one of 300 gets no files, since no ending would bring it
    // within 255.
    for (const std::string& name : {fits, tooLong})
        work.shell("for f in PSP/.psp PSIPRED-SS/.ss2 HMM/.hhm TRN/.tor; do cp q/${f%/*}/1tstA${f#*/} q/${f%/*}/" +
                   name + "${f#*/}; done");
    // The two names that are too long come first, so the proteins behind them are merged only if
    // the run goes on after each refusal.
    work.shell("printf '" + tooLong + "\\n" + farTooLong + "\\n" + fits + "\\n2drp1\\n' > list.txt");

    Work::Result r = work.quennel("-d q -f list.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "q/Quennel/" + tooLong +
                                   ".pretag: a file name of 256 characters, longer than the folder takes (255); "
                                   "passed over"))
        << r.err;
    EXPECT_EQ(r.out, "Total sequence added: 2\n");
    EXPECT_EQ(work.files("q/Quennel"), (std::set<std::string>{fits + ".pretag", "2drp1.pretag"}));

    // The same folder and list in labelled mode: the name of 249 is now merged along with the 248
    // and 2drp1, which gives 3. The name of 300 fails when its torsion file is opened, and the
    // system's own reason is printed.
    r = work.quennel("-d q -l 0 -f list.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hasLine(r.err, "Can't open file: q/TRN/" + farTooLong + ".tor (File name too long)")) << r.err;
    EXPECT_EQ(r.out, "Total sequence added: 3\n");
}

TEST(QuennelRun, PretagLoadsInTheGatedSamplerAndFolds) {
    QuennelWork work;
    // The model's rows are 24 numbers wide: three PSIPRED probabilities, Neff, 20 percentages.
    ASSERT_EQ(work.quennel("-d q -s 1 -H 1 -f '" + kList + "'").status, 0);
    const std::string model = kFixture + "/model/";
    const std::string pretag = work.path + "/q/Quennel/2drp1.pretag";
    {
        bCNFSampler s;
        // Loading depends on the width of the pretag's rows, so the options of the run above have
        // to produce exactly the 24 columns this model was made for.
        s.Initialize4Sampler(model + "cnf.weights", model + "cnf_label.dat", pretag, 2);
        ASSERT_EQ(s.seq_length, 34);
        // Every row as written, then the bias column.
        const std::vector<std::string> rows = lines(slurp(pretag));
        for (int r = 0; r < 34; ++r) {
            // The first line of a pretag is not a residue row, so residue r stands on line r + 1.
            std::istringstream row(rows[static_cast<std::size_t>(r) + 1]);
            std::vector<double> expected;
            for (double v; row >> v;) expected.push_back(v);
            // The sampler adds a constant 1 after the columns read, so 25 values are compared.
            // Both sides are parsed from the same text, which is why exact equality can be asked
            // for.
            expected.push_back(1.0);
            EXPECT_EQ(s.seq4sampling.obs_feature[static_cast<std::size_t>(r)], expected) << r;
        }
    }
    // Property fields make rows wider than the model reads: refused.
    ASSERT_EQ(work.quennel("-d q -s 1 -H 1 -c 1 -f '" + kList + "'").status, 0);
    try {
        bCNFSampler s;
        s.Initialize4Sampler(model + "cnf.weights", model + "cnf_label.dat", pretag, 2);
        ADD_FAILURE() << "a pretag of 40 columns loaded into a model of 24";
    } catch (const FatalError& e) {
        // The -c 1 option widens each row from 24 to 40 numbers, so 34 residues give 34 x 40 =
        // 1360 values where the model expects 34 x 24 = 816. The loader refuses the file instead
        // of reading rows out of step.
        EXPECT_EQ(std::string(e.what()), pretag + ": expected 816 numbers (34 residues x 24 columns), found 1360");
    }

    // tessarin folds 2drp1 from the pretag quennel wrote.
    ASSERT_EQ(work.quennel("-d q -s 1 -H 1 -f '" + kList + "'").status, 0);
    // The run just above was needed because the refused 40-column pretag still stood in q/Quennel;
    // it has been replaced by one of 24 columns before the fold reads it.
    std::string conf = slurp(std::string(TESSARIN_TEST_DATA) + "/fold/gated-thetatau/tessarin.conf");
    for (const auto& key : {std::make_pair(std::string("crfModelDir = "), std::string("data/quennel/model")),
                            std::make_pair(std::string("PretagPath = "), std::string("q/Quennel"))}) {
        const std::string::size_type at = conf.find(key.first);
        ASSERT_NE(at, std::string::npos) << key.first;
        // Replaces the value from behind the key up to the end of its line and leaves the rest of
        // the configuration alone. The assertion before it matters: a key that is not found would
        // give a position outside the text.
        conf.replace(at + key.first.size(), conf.find('\n', at) - at - key.first.size(), key.second);
    }
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before tessarin opens it.
    std::ofstream(work.path + "/run.conf") << conf;
    const Work::Result r = work.run(TESSARIN_PROGRAM, "-r 7 -f run.conf -o out 2drp1");
    // A failed fold can print a great deal, so only the last 2000 characters are shown. The size
    // test keeps the subtraction from wrapping round when the text is shorter.
    EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
    // The 34 is the number of residues read, the same as seq_length above, which shows that
    // tessarin took its input from the pretag just written.
    EXPECT_TRUE(hasLine(r.err, "LoadSamplerData(q/Quennel/2drp1.pretag): 34")) << r.err.substr(0, 3000);
    EXPECT_FALSE(work.decoys().empty());
}
