// What the damage tests take for a refusal, fed the wait statuses of real
// processes: only an exit with status 1 (or 255 where the program ends with
// -1) that leaves the output folder empty and prints a new line naming the
// file refuses it.
#include "fold/DamagedRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using damagedrun::Ending;
using damagedrun::names;
using damagedrun::refusalFault;

// The wait status of a shell that runs command.
int statusOf(const std::string& command) { return std::system(command.c_str()); }

// The output of an undamaged run, passed to refusalFault as the baseline. It already names the
// file, so a mention counts only on a line this text lacks. It ends with a line break so that the
// tests can append whole lines.
const std::string kPlain = "Dope-Back Loading file config/dope-CB-back-other.par\n";
const std::string kFile = "config/dope-CB-back-other.par";
// The baseline plus one new line naming the file. This meets the output condition, so a row using
// it can be faulted only for its status or its folder entries.
const std::string kSaid = kPlain + "config/dope-CB-back-other.par: 3 records where 900 belong\n";

TEST(Refusal, OnlyAnExitWithOneOrTheProgramsMinusOne) {
    struct Case {
        const char* what;
        int raw;
        bool minusOneAllowed;
        const char* fault;  // "" for a refusal
    };
    // Each command runs while the table is built. A shell that kills itself with $$ yields a wait
    // status carrying the signal, whereas "exit 139" (128 + 11) is an ordinary exit and must be
    // reported as a status, not as signal 11. The timeout command exits with 124 when it stops its
    // child.
    const Case cases[] = {
        {"SIGSEGV", statusOf("kill -SEGV $$"), false, "killed by signal 11 (Segmentation fault)"},
        {"SIGSEGV, -1 allowed", statusOf("kill -SEGV $$"), true, "killed by signal 11 (Segmentation fault)"},
        {"SIGKILL", statusOf("kill -KILL $$"), false, "killed by signal 9 (Killed)"},
        {"the time limit", statusOf("timeout 0.1 sleep 5"), true, "status 124: the time limit ended it"},
        {"success", statusOf("exit 0"), false, "status 0 where a refusal ends with 1"},
        {"status 1", statusOf("exit 1"), false, ""},
        {"status 1, -1 allowed", statusOf("exit 1"), true, ""},
        {"status 255", statusOf("exit 255"), false, "status 255 where a refusal ends with 1"},
        {"status 255, -1 allowed", statusOf("exit 255"), true, ""},
        {"usage status 2", statusOf("exit 2"), true, "status 2 where a refusal ends with 1 or 255"},
        {"a shell's status for a signal", statusOf("exit 139"), false, "status 139 where a refusal ends with 1"},
    };
    for (const Case& c : cases) {
        // Output and folder stay acceptable throughout, so the fault text depends on the status
        // and the -1 permission alone.
        const Ending run{c.raw, kSaid, {}};
        // The raw value in the message is the undecoded wait status: on Linux an exit with 1 shows
        // as 256.
        EXPECT_EQ(refusalFault(run, kPlain, kFile, c.minusOneAllowed), c.fault) << c.what << ": raw " << c.raw;
    }
}

TEST(Refusal, NothingLeftInTheOutputFolderAndANewLineNamingTheFile) {
    const int one = statusOf("exit 1");
    const int segv = statusOf("kill -SEGV $$");
    struct Case {
        const char* what;
        int raw;
        std::string output;
        std::vector<std::string> entries;
        std::string fault;
    };
    // Entries carry their folder but are reported by base name, and a line may name the file
    // without its folder. Each faulty row breaks one condition, except the last, which breaks all
    // three and fixes their order: status, entries, naming, joined by "; ".
    const Case cases[] = {
        {"the file named", one, kPlain + "Error: dope-CB-back-other.par: cut short\n", {}, ""},
        {"a decoy", one, kSaid, {"out/2sdf123.pdb"}, "left 1 entries in the output folder (2sdf123.pdb)"},
        {"a temporary file", one, kSaid, {"out/.tessarin-decoy-ab12"},
         "left 1 entries in the output folder (.tessarin-decoy-ab12)"},
        // The reader's announcement alone, which every run prints.
        {"the announcement only", one, kPlain, {}, "no line names dope-CB-back-other.par that the plain run lacks"},
        {"other files named", one,
         kPlain + "config/dope-CB-back-other.par.bak: empty\nx/2dope-CB-back-other.par: empty\n", {},
         "no line names dope-CB-back-other.par that the plain run lacks"},
        {"every fault at once", segv, kPlain, {"out/a.pdb", "out/b.pdb"},
         "killed by signal 11 (Segmentation fault); left 2 entries in the output folder (a.pdb, b.pdb); no line "
         "names dope-CB-back-other.par that the plain run lacks"},
    };
    // The permission for 255 is left at its default; no row depends on it, since status 1 and a
    // signal are judged alike either way.
    for (const Case& c : cases)
        EXPECT_EQ(refusalFault(Ending{c.raw, c.output, c.entries}, kPlain, kFile), c.fault) << c.what;
}

// The characters around a match decide. A slash, quote, space or colon bounds the name, while a
// letter, digit, underscore or tilde extends it. A dot bounds it only at the end of a sentence:
// "probT.txt." matches, "probT.txt.bak" does not.
TEST(Refusal, NamesAreWholePathComponents) {
    const std::pair<const char*, bool> lines[] = {
        {"probT.txt: empty", true},
        {"run/probT.txt: empty", true},
        {"cannot read \"probT.txt\" (No such file)", true},
        {"a line naming probT.txt.", true},
        {"2probT.txt: empty", false},
        {"probT.txt.bak: empty", false},
        {"probT.txt~ is a backup", false},
        {"my_probT.txt", false},
        {"probT.txt2", false},
    };
    for (const auto& [line, named] : lines) EXPECT_EQ(names(line, "probT.txt"), named) << line;
    // A name holding a slash matches as the tail of a longer path.
    EXPECT_TRUE(names("m/config/sidechain.comm: empty", "config/sidechain.comm"));
    EXPECT_FALSE(names("anything", ""));
}

}  // namespace
