// The settings reader of the potentials: every reader variant on one table
// of lines, the echo, and a file that cannot be opened.
#include "common/PotentialSettings.h"

#include "common/FatalError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

namespace {

struct Fields {
    double cutoff = 15.0;
    bool bonded = false;
    std::string file;
    double penalty = 0.5;
    int minChain = 1;

    SettingsKeys keys() {
        SettingsKeys k;
        k.real("Distance cutoff", cutoff)
            .flag("Add bonded atoms", bonded)
            .text("Parameter file", file)
            .real("PENALTY COEFFICIENT", penalty)
            .integer("Minimum chain distance", minChain);
        return k;
    }
};

struct Dialect {
    const char* name;
    const SettingsDialect* dialect;
};
const Dialect kDialects[] = {{"echoed", &kEchoedSettings},
                             {"quiet", &kQuietSettings},
                             {"raw line", &kRawLineSettings},
                             {"unstripped", &kUnstrippedSettings}};

TEST(PotentialSettings, ReaderVariants) {
    struct Case {
        const char* text;
        const char* only;  // one dialect's name, or null for all four
        double cutoff;
        bool bonded;
        const char* file;
        double penalty;
        int minChain;
        bool warns = false;  // a number read in part: one warning (below)
    };
    const Case cases[] = {
        {"Distance cutoff = 12.5\n", nullptr, 0, false, "", 0.5, 1},  // cutoff filled below per dialect
        {"distance cutoff = 12.5\n", nullptr, 15.0, false, "", 0.5, 1},
        {"Distance cutoff=12.5", nullptr, 12.5, false, "", 0.5, 1},  // last line without a line feed
        {"Distance cutoff\t= 12.5\n", nullptr, 15.0, false, "", 0.5, 1},
        {"Add bonded atoms=yes\n", nullptr, 15.0, true, "", 0.5, 1},
        {"Add bonded atoms=Yes\n", nullptr, 15.0, false, "", 0.5, 1},
        // CR LF line ends read like LF ones.
        {"Add bonded atoms=yes\r\nDistance cutoff=9\r\n", nullptr, 9.0, true, "", 0.5, 1},
        {"Parameter file=a=b\n", nullptr, 15.0, false, "a", 0.5, 1},
        {"PENALTY COEFFICIENT=\n", nullptr, 15.0, false, "", 0.5, 1},
        {"=PENALTY COEFFICIENT==2\n", nullptr, 15.0, false, "", 2.0, 1},
        {"Minimum chain distance=30abc\n", nullptr, 15.0, false, "", 0.5, 30, true},
        {"Minimum chain distance=abc\n", nullptr, 15.0, false, "", 0.5, 0, true},
        {"Minimum chain distance=99999999999\n", nullptr, 15.0, false, "", 0.5, 2147483647, true},
        {"Distance cutoff=3\nDistance cutoff=4\n", nullptr, 4.0, false, "", 0.5, 1},
        {"", nullptr, 15.0, false, "", 0.5, 1},
        {"# Distance cutoff=3\n\n   \n", nullptr, 15.0, false, "", 0.5, 1},
        {"  # Distance cutoff=3\n", nullptr, 15.0, false, "", 0.5, 1},
        {"no equals sign\n=\n==\n", nullptr, 15.0, false, "", 0.5, 1},
        // Blanks around "=": stripped by all but the unstripped readers, whose
        // numbers still read after leading blanks while texts and flags keep them.
        {"Add bonded atoms = yes\nParameter file = f.par \n", "echoed", 15.0, true, "f.par", 0.5, 1},
        {"Add bonded atoms = yes\nParameter file = f.par \n", "raw line", 15.0, true, "f.par", 0.5, 1},
        {"Add bonded atoms= yes\nParameter file= f.par\nMinimum chain distance= 7\n", "unstripped", 15.0, false,
         " f.par", 0.5, 7},
        {"Minimum chain distance = 7\n", "unstripped", 15.0, false, "", 0.5, 1},
    };
    for (const Case& c : cases)
        for (const Dialect& d : kDialects) {
            if (c.only && std::string(c.only) != d.name) continue;
            Fields f;
            std::istringstream in(c.text);
            std::ostringstream log;
            readPotentialSettings(in, f.keys(), *d.dialect, log);
            const std::string what = std::string(d.name) + ": " + c.text;
            double cutoff = c.cutoff;
            if (cutoff == 0) cutoff = d.dialect == &kUnstrippedSettings ? 15.0 : 12.5;
            EXPECT_EQ(f.cutoff, cutoff) << what;
            EXPECT_EQ(f.bonded, c.bonded) << what;
            EXPECT_EQ(f.file, c.file) << what;
            EXPECT_EQ(f.penalty, c.penalty) << what;
            EXPECT_EQ(f.minChain, c.minChain) << what;
            if (d.dialect != &kEchoedSettings) {
                EXPECT_EQ(log.str().find("settings:1: warning: Minimum chain distance = "), c.warns ? 0 : std::string::npos)
                    << what;
                if (!c.warns) {
                    EXPECT_EQ(log.str(), "") << what;
                }
            }
        }
}

// strtod reads "nan" and "inf": such a coefficient or cut-off would make
// every energy of the potential NaN or infinite, so it ends the run naming
// the file, line and key, in every dialect.
TEST(PotentialSettings, ARealThatIsNotFiniteIsFatal) {
    for (const char* value : {"nan", "inf", "-inf", "-nan", "infinity"})
        for (const Dialect& d : kDialects) {
            Fields f;
            std::istringstream in(std::string("# settings\nMinimum chain distance=3\nDistance cutoff=") + value + "\n");
            std::ostringstream log;
            try {
                readPotentialSettings(in, f.keys(), *d.dialect, log, "x.cfg");
                ADD_FAILURE() << d.name << " " << value << ": accepted";
            } catch (const FatalError& e) {
                EXPECT_EQ(e.what(), "x.cfg:3: Distance cutoff: \"" + std::string(value) + "\" is not a finite number");
                EXPECT_EQ(e.status(), 1);
            }
            EXPECT_EQ(f.minChain, 3) << d.name;
        }
    // Integers cannot hold either: strtol reads no digits and gives 0.
    Fields f;
    std::istringstream in("Minimum chain distance=nan\n");
    std::ostringstream log;
    readPotentialSettings(in, f.keys(), kQuietSettings, log);
    EXPECT_EQ(f.minChain, 0);
}

TEST(PotentialSettings, EchoOfEverySettingLine) {
    Fields f;
    std::istringstream in("# comment\n  Distance cutoff = 12.5  \nunknown key = 3\nno setting\n\n");
    std::ostringstream log;
    readPotentialSettings(in, f.keys(), kEchoedSettings, log);
    EXPECT_EQ(log.str(), "Distance cutoff=12.5\nunknown key=3\n");
}

// A file that opens but holds none of its keys (empty, comments, random
// bytes) leaves every default as the missing file does, and, as the missing
// file, says nothing. A last line without a line end is read like any other
// (a file edited by hand often ends so).
TEST(PotentialSettings, FileWithoutItsKeysReadsAsTheMissingOne) {
    std::string random(4096, '\0');
    unsigned x = 12345;
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    // Without NUL bytes: a file holding one is not opened at all.
    for (char& c : random) c = c == '\0' ? '\x01' : c;
    char pattern[] = "/tmp/tessarin-settings-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr) << "cannot make a folder in /tmp: " << std::strerror(errno);
    const std::string dir = made;
    const std::string path = dir + "/x.cfg";
    for (const Dialect& d : kDialects) {
        Fields missing;
        std::ostringstream missingLog;
        EXPECT_FALSE(readPotentialSettingsFile(dir + "/absent.cfg", missing.keys(), *d.dialect, missingLog));
        EXPECT_EQ(missingLog.str(), "");
        EXPECT_EQ(missing.cutoff, 15.0);
        EXPECT_EQ(missing.penalty, 0.5);
        for (const std::string& text : {std::string(), std::string("# settings of nothing\n\n"), random,
                                        std::string("Distance cut")}) {
            std::ofstream(path, std::ios::binary) << text;
            Fields f;
            std::ostringstream log;
            EXPECT_TRUE(readPotentialSettingsFile(path, f.keys(), *d.dialect, log));
            const std::string what = std::string(d.name) + ": " + text.substr(0, 20);
            EXPECT_EQ(f.cutoff, missing.cutoff) << what;
            EXPECT_EQ(f.bonded, missing.bonded) << what;
            EXPECT_EQ(f.file, missing.file) << what;
            EXPECT_EQ(f.penalty, missing.penalty) << what;
            EXPECT_EQ(f.minChain, missing.minChain) << what;
            if (d.dialect == &kEchoedSettings) {
                EXPECT_EQ(log.str().find("warning"), std::string::npos) << what;
            } else {
                EXPECT_EQ(log.str(), "") << what;
            }
        }
        std::ofstream(path, std::ios::binary) << "PENALTY COEFFICIENT=0.75\nDistance cutoff=1";
        Fields f;
        std::ostringstream log;
        EXPECT_TRUE(readPotentialSettingsFile(path, f.keys(), *d.dialect, log));
        EXPECT_EQ(f.penalty, 0.75) << d.name;
        EXPECT_EQ(f.cutoff, 1.0) << d.name;
    }
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// DopeBack's reader leaves a last line without a line end unprocessed; when
// that line is a setting, one warning names the file, the line and the key.
TEST(PotentialSettings, DopeBackLeavesAnUnendedLastLine) {
    const struct {
        const char* text;
        double cutoff;
        double penalty;
        const char* warning;
    } cases[] = {
        {"PENALTY COEFFICIENT=0.75\nDistance cutoff=1", 15.0, 0.75,
         "b.cfg:2: warning: no line end after the last line: its setting \"Distance cutoff\" is not read\n"},
        {"PENALTY COEFFICIENT=0.75\nDistance cutoff=1\n", 1.0, 0.75, ""},
        {"PENALTY COEFFICIENT=0.75\n# end", 15.0, 0.75, ""},
    };
    for (const auto& c : cases) {
        Fields f;
        std::istringstream in(c.text);
        std::ostringstream log;
        readPotentialSettings(in, f.keys(), kDopeBackSettings, log, "b.cfg");
        EXPECT_EQ(f.cutoff, c.cutoff) << c.text;
        EXPECT_EQ(f.penalty, c.penalty) << c.text;
        EXPECT_EQ(log.str(), c.warning) << c.text;
    }
}

// A number that is not all of its value reads as the leading number the C
// library gives, with one warning naming the place, the key and the value;
// blanks around it are no damage.
TEST(PotentialSettings, ANumberReadInPartIsSaid) {
    const struct {
        const char* line;
        int minChain;
        double cutoff;
        const char* warning;  // after "s.cfg:1: warning: ", or "" for none
    } cases[] = {
        {"Minimum chain distance=30abc", 30, 15.0, "Minimum chain distance = \"30abc\" is not wholly a number; it reads as 30"},
        {"Minimum chain distance=nan", 0, 15.0, "Minimum chain distance = \"nan\" is not wholly a number; it reads as 0"},
        {"Minimum chain distance=1e308", 1, 15.0, "Minimum chain distance = \"1e308\" is not wholly a number; it reads as 1"},
        {"Minimum chain distance=-99999999999", INT_MIN, 15.0,
         "Minimum chain distance = \"-99999999999\" is not wholly a number; it reads as -2147483648"},
        {"Distance cutoff=1,5", 1, 1.0, "Distance cutoff = \"1,5\" is not wholly a number; it reads as 1"},
        {"Distance cutoff=abc", 1, 0.0, "Distance cutoff = \"abc\" is not wholly a number; it reads as 0"},
        {"Distance cutoff=\t1e300\r", 1, 1e300, ""},
        {"Minimum chain distance=\t-7 ", -7, 15.0, ""},
        {"Minimum chain distance=15.0", 15, 15.0, ""},
        {"Minimum chain distance=12.5", 12, 15.0, "Minimum chain distance = \"12.5\" is not wholly a number; it reads as 12"},
    };
    for (const auto& c : cases) {
        Fields f;
        std::istringstream in(std::string(c.line) + "\n");
        std::ostringstream log;
        readPotentialSettings(in, f.keys(), kQuietSettings, log, "s.cfg");
        EXPECT_EQ(f.minChain, c.minChain) << c.line;
        EXPECT_EQ(f.cutoff, c.cutoff) << c.line;
        EXPECT_EQ(log.str(), *c.warning ? "s.cfg:1: warning: " + std::string(c.warning) + "\n" : "") << c.line;
    }
}

}  // namespace
